# A short fuzz run of the chunk decoder under ASan and UBSan, seeded with the shared
# packed-chunk fixtures. libFuzzer needs clang, so the fuzzer is built by a command of
# its own whatever the project's compiler is. It brings its own sanitizers, so only
# the plain build runs it.
if(ZANTH_SANITIZE STREQUAL "")
  find_program(ZANTH_CLANGXX NAMES clang++ clang++-14)
  if(NOT DEFINED ZANTH_SHARED_TESTDATA_DIR)
    set(ZANTH_SHARED_TESTDATA_DIR "${PROJECT_SOURCE_DIR}/../shared/testdata")
  endif()
  if(ZANTH_CLANGXX)
    set(_erz_sources erz.cpp erz_crc.cpp erz_method1.cpp erz_method2.cpp)
    set(_erz_headers erz.h erz_detail.h erz_method1.h)
    list(TRANSFORM _erz_headers PREPEND ${PROJECT_SOURCE_DIR}/gamedata/)
    list(TRANSFORM _erz_sources PREPEND ${PROJECT_SOURCE_DIR}/gamedata/)
    set(_erz_fuzzer ${CMAKE_CURRENT_BINARY_DIR}/erz_fuzzer)
    add_custom_command(
      OUTPUT ${_erz_fuzzer}
      COMMAND ${ZANTH_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
              -fno-sanitize-recover=undefined -I${PROJECT_SOURCE_DIR} ${_erz_sources}
              ${CMAKE_CURRENT_SOURCE_DIR}/erz_fuzz_target.cpp -o ${_erz_fuzzer}
      DEPENDS ${_erz_sources} ${_erz_headers}
              ${CMAKE_CURRENT_SOURCE_DIR}/erz_fuzz_target.cpp
      COMMENT "Building the chunk decoder fuzzer with clang"
      VERBATIM)
    add_custom_target(erz_fuzzer_build ALL DEPENDS ${_erz_fuzzer})
    add_test(NAME erz_fuzz_short
             COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/erz_fuzz_run.sh ${_erz_fuzzer}
                     ${ZANTH_SHARED_TESTDATA_DIR}/packed-chunks ${CMAKE_CURRENT_BINARY_DIR}/erz_fuzz_work 25)
    set_tests_properties(erz_fuzz_short PROPERTIES TIMEOUT 180 LABELS "firstrun_tests;fuzz")
  else()
    add_test(NAME erz_fuzz_short COMMAND ${CMAKE_COMMAND} -E echo "clang++ not found: decoder fuzz run skipped")
    set_tests_properties(erz_fuzz_short PROPERTIES SKIP_REGULAR_EXPRESSION "fuzz run skipped" LABELS fuzz)
  endif()
endif()
