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
zanth_fuzz_runs(lumara_textures_lumara_json_fuzz FUZZER ${lumara_json_fuzzer_PATH} LABEL lumara_textures_tests
  SHORT -runs=20000 -max_len=4096 SHORT_TIMEOUT 120 LONG -max_len=16384
  OPTIONS -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 -close_fd_mask=2)
