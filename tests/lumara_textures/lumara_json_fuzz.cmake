# A libFuzzer target over the two readers of "lumara.json" (the renderer's user configuration and a
# texture pack's replacement database), built with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) apart from the project's compiler. Every plain build replays a short
# run; the long run belongs to the nightly job (label "nightly"). Without clang the fuzzing is skipped.
zanth_libfuzzer(lumara_json_fuzzer
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/lumara_json_fuzz_target.cpp
          ${PROJECT_SOURCE_DIR}/lumara/app/user_configuration.cpp
          ${PROJECT_SOURCE_DIR}/lumara/app/user_configuration_json.cpp
          ${PROJECT_SOURCE_DIR}/lumara/textures/replacement_database.cpp
  DEPENDS ${PROJECT_SOURCE_DIR}/lumara/app/user_configuration.h
          ${PROJECT_SOURCE_DIR}/lumara/app/json_numbers.h
          ${PROJECT_SOURCE_DIR}/lumara/textures/replacement_database.h)
if(NOT lumara_json_fuzzer_PATH)
  return()
endif()
# The readers warn on standard error for every odd number: closed for the target, the fuzzer keeps
# its own reports.
set(_fuzz_options -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 -close_fd_mask=2)
set(_fuzz_dir ${CMAKE_CURRENT_BINARY_DIR}/lumara-json-fuzz-run)
file(MAKE_DIRECTORY ${_fuzz_dir}/corpus)
add_test(NAME lumara_textures_lumara_json_fuzz_short
  COMMAND ${lumara_json_fuzzer_PATH} -runs=20000 -max_len=4096 ${_fuzz_options} -artifact_prefix=${_fuzz_dir}/
  WORKING_DIRECTORY ${_fuzz_dir})
set_tests_properties(lumara_textures_lumara_json_fuzz_short PROPERTIES LABELS "lumara_textures_tests;fuzz" TIMEOUT 120)
add_test(NAME lumara_textures_lumara_json_fuzz
  COMMAND ${lumara_json_fuzzer_PATH} -max_total_time=600 -max_len=16384 ${_fuzz_options}
          -artifact_prefix=${_fuzz_dir}/ ${_fuzz_dir}/corpus
  WORKING_DIRECTORY ${_fuzz_dir})
set_tests_properties(lumara_textures_lumara_json_fuzz PROPERTIES LABELS "lumara_textures_tests;fuzz;nightly" TIMEOUT 900)
