# A short bounded fuzz run of the zip reader, seeded with archives of every kind it reads.
file(GLOB _zip_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/zip/*.cpp)
file(GLOB _zip_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/zip/*.h)
zanth_libfuzzer(zip_fuzzer
  SOURCES ${_zip_sources} ${CMAKE_CURRENT_SOURCE_DIR}/zip_fuzz_target.cpp
  DEPENDS ${_zip_headers}
  LINK -lz -lzstd)
if(zip_fuzzer_PATH)
  add_test(NAME zip_fuzz_short
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/zip_fuzz_run.sh ${zip_fuzzer_PATH} ${PROJECT_SOURCE_DIR}
            ${CMAKE_CURRENT_BINARY_DIR}/zip_fuzz_work 20)
  set_tests_properties(zip_fuzz_short PROPERTIES TIMEOUT 180 LABELS "zip_tests;fuzz")
endif()
