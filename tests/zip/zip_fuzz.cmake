# A short fuzz run of the zip reader under ASan and UBSan, seeded with archives of every kind it
# reads. libFuzzer needs clang, so the fuzzer is built by a command of its own whatever the
# project's compiler is. It brings its own sanitizers, so only the plain build runs it.
if(NOT ZANTH_SANITIZE STREQUAL "")
  return()
endif()
find_program(ZANTH_CLANGXX NAMES clang++ clang++-14)
if(NOT ZANTH_CLANGXX)
  message(STATUS "clang++ not found: the zip reader fuzzer is skipped")
  return()
endif()
file(GLOB _zip_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/zip/*.cpp)
file(GLOB _zip_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/zip/*.h)
set(_fuzzer ${CMAKE_CURRENT_BINARY_DIR}/zip_fuzzer)
add_custom_command(
  OUTPUT ${_fuzzer}
  COMMAND ${ZANTH_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
          -I${PROJECT_SOURCE_DIR} ${_zip_sources} ${CMAKE_CURRENT_SOURCE_DIR}/zip_fuzz_target.cpp -lz -lzstd
          -o ${_fuzzer}
  DEPENDS ${_zip_sources} ${_zip_headers} ${CMAKE_CURRENT_SOURCE_DIR}/zip_fuzz_target.cpp
  COMMENT "Building the zip reader fuzzer with clang"
  VERBATIM)
add_custom_target(zip_fuzzer_build ALL DEPENDS ${_fuzzer})
add_test(NAME zip_fuzz_short
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/zip_fuzz_run.sh ${_fuzzer} ${PROJECT_SOURCE_DIR}
          ${CMAKE_CURRENT_BINARY_DIR}/zip_fuzz_work 20)
set_tests_properties(zip_fuzz_short PROPERTIES TIMEOUT 180 LABELS "zip_tests;fuzz")
