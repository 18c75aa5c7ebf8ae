# A libFuzzer target for the mod symbol file reader and a short bounded run as a test. Without clang
# the fuzzing is skipped.
zanth_libfuzzer(mod_symbols_fuzzer
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/mod_symbols_fuzzer.cpp
          ${PROJECT_SOURCE_DIR}/translator/mod_symbol_reader.cpp
          ${PROJECT_SOURCE_DIR}/translator/symbol_file_messages.cpp
          ${PROJECT_SOURCE_DIR}/translator/context.cpp
  DEPENDS ${PROJECT_SOURCE_DIR}/translator/mod_symbols.h ${PROJECT_SOURCE_DIR}/translator/context.h
          ${PROJECT_SOURCE_DIR}/translator/symbol_file_messages.h)
if(NOT mod_symbols_fuzzer_PATH)
  return()
endif()
set(_fuzz_dir ${CMAKE_CURRENT_BINARY_DIR}/fuzz-run)
file(MAKE_DIRECTORY ${_fuzz_dir})
add_test(NAME translator_mod_symbols_fuzz
  COMMAND ${mod_symbols_fuzzer_PATH} -max_total_time=20 -max_len=2048 -rss_limit_mb=1024 -malloc_limit_mb=256
          -dict=${CMAKE_CURRENT_SOURCE_DIR}/fuzz/mod_symbols.dict -artifact_prefix=${_fuzz_dir}/
  WORKING_DIRECTORY ${_fuzz_dir})
set_tests_properties(translator_mod_symbols_fuzz PROPERTIES LABELS "translator_tests;fuzz" TIMEOUT 120)
