# A libFuzzer target for the mod symbol file reader, built with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) apart from the project's compiler, and a short bounded run as a test.
# Without clang the fuzzing is skipped.
find_program(ZANTH_CLANGXX NAMES clang++ clang++-14)
if(NOT ZANTH_CLANGXX)
  message(STATUS "clang++ not found: the symbol-file fuzzer is skipped")
  return()
endif()
set(_fuzzer ${CMAKE_CURRENT_BINARY_DIR}/mod_symbols_fuzzer)
set(_fuzzer_sources
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/mod_symbols_fuzzer.cpp
  ${PROJECT_SOURCE_DIR}/translator/mod_symbol_reader.cpp
  ${PROJECT_SOURCE_DIR}/translator/context.cpp)
add_custom_command(
  OUTPUT ${_fuzzer}
  COMMAND ${ZANTH_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
          -I${PROJECT_SOURCE_DIR} ${_fuzzer_sources} -o ${_fuzzer}
  DEPENDS ${_fuzzer_sources} ${PROJECT_SOURCE_DIR}/translator/mod_symbols.h ${PROJECT_SOURCE_DIR}/translator/context.h
  VERBATIM)
add_custom_target(translator_mod_symbols_fuzzer ALL DEPENDS ${_fuzzer})
set(_fuzz_dir ${CMAKE_CURRENT_BINARY_DIR}/fuzz-run)
file(MAKE_DIRECTORY ${_fuzz_dir})
add_test(NAME translator_mod_symbols_fuzz
  COMMAND ${_fuzzer} -max_total_time=20 -max_len=2048 -rss_limit_mb=1024 -malloc_limit_mb=256
          -dict=${CMAKE_CURRENT_SOURCE_DIR}/fuzz/mod_symbols.dict -artifact_prefix=${_fuzz_dir}/
  WORKING_DIRECTORY ${_fuzz_dir})
set_tests_properties(translator_mod_symbols_fuzz PROPERTIES LABELS "translator_tests;fuzz" TIMEOUT 120)
