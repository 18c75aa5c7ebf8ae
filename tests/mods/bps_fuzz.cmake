# A libFuzzer target for the BPS applier, built with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) apart from the project's compiler, and a short bounded run as a test
# that also fails on any single allocation beyond the result's limit. It brings its own sanitizers,
# so only the plain build runs it; without clang it is skipped.
if(NOT ZANTH_SANITIZE STREQUAL "")
  return()
endif()
find_program(ZANTH_CLANGXX NAMES clang++ clang++-14)
if(NOT ZANTH_CLANGXX)
  message(STATUS "clang++ not found: the BPS fuzzer is skipped")
  return()
endif()
set(_fuzzer ${CMAKE_CURRENT_BINARY_DIR}/bps_fuzzer)
set(_fuzzer_sources
  ${CMAKE_CURRENT_SOURCE_DIR}/bps_fuzz_target.cpp
  ${PROJECT_SOURCE_DIR}/mods/bps_patch.cpp
  ${PROJECT_SOURCE_DIR}/zip/crc32.cpp)
add_custom_command(
  OUTPUT ${_fuzzer}
  COMMAND ${ZANTH_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
          -I${PROJECT_SOURCE_DIR} ${_fuzzer_sources} -lz -o ${_fuzzer}
  DEPENDS ${_fuzzer_sources} ${PROJECT_SOURCE_DIR}/mods/bps_patch.h ${PROJECT_SOURCE_DIR}/zip/crc32.h
  COMMENT "Building the BPS fuzzer with clang"
  VERBATIM)
add_custom_target(mods_bps_fuzzer ALL DEPENDS ${_fuzzer})
set(_fuzz_dir ${CMAKE_CURRENT_BINARY_DIR}/bps-fuzz-run)
file(MAKE_DIRECTORY ${_fuzz_dir}/corpus)
# 256 MiB is the most a patch may ask to reserve; anything past 300 MiB in one allocation fails.
add_test(NAME mods_bps_fuzz
  COMMAND ${_fuzzer} -max_total_time=20 -max_len=4096 -rss_limit_mb=1024 -malloc_limit_mb=300
          -dict=${CMAKE_CURRENT_SOURCE_DIR}/bps_fuzz.dict -artifact_prefix=${_fuzz_dir}/ ${_fuzz_dir}/corpus
  WORKING_DIRECTORY ${_fuzz_dir})
set_tests_properties(mods_bps_fuzz PROPERTIES LABELS "mods_tests;fuzz" TIMEOUT 120)
