# A libFuzzer target over the SPIR-V parser and the specialisation optimiser, built with clang
# (AddressSanitizer and UndefinedBehaviorSanitizer) apart from the project's compiler and seeded with
# the suite's modules. Every plain build replays the seeds once; the long run belongs to the nightly
# job (label "nightly", which the gating test run leaves out). Without clang the fuzzing is skipped.
zanth_libfuzzer(spirv_fuzzer
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/spirv_fuzz_target.cpp
          ${PROJECT_SOURCE_DIR}/lumara/shaders/spirv_grammar.cpp
          ${PROJECT_SOURCE_DIR}/lumara/shaders/spirv_shader.cpp
          ${PROJECT_SOURCE_DIR}/lumara/shaders/spirv_optimizer.cpp
          ${ZANTH_SPIRV_OPCODE_NAMES}
  DEPENDS zanth_lumara_shaders
          ${PROJECT_SOURCE_DIR}/lumara/shaders/spirv_grammar.h
          ${PROJECT_SOURCE_DIR}/lumara/shaders/spirv_shader.h
          ${PROJECT_SOURCE_DIR}/lumara/shaders/spirv_optimizer.h)
if(NOT spirv_fuzzer_PATH)
  return()
endif()
add_dependencies(spirv_fuzzer_build lumara_shaders_fixtures)
set(_fuzzer ${spirv_fuzzer_PATH})

# The parser's failure lines would flood the run: standard error is closed (-close_fd_mask=2).
set(_fuzz_options -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 -close_fd_mask=2)
set(_fuzz_dir ${CMAKE_CURRENT_BINARY_DIR}/spirv-fuzz-run)
file(MAKE_DIRECTORY ${_fuzz_dir}/corpus)
add_test(NAME lumara_shaders_spirv_fuzz_seeds
  COMMAND ${_fuzzer} -runs=0 ${_fuzz_options} -artifact_prefix=${_fuzz_dir}/ ${ZANTH_SPIRV_FIXTURE_DIR}
  WORKING_DIRECTORY ${_fuzz_dir})
set_tests_properties(lumara_shaders_spirv_fuzz_seeds PROPERTIES LABELS "lumara_shaders_tests;fuzz" TIMEOUT 120)
add_test(NAME lumara_shaders_spirv_fuzz
  COMMAND ${_fuzzer} -max_total_time=600 -max_len=65536 ${_fuzz_options} -artifact_prefix=${_fuzz_dir}/
          ${_fuzz_dir}/corpus ${ZANTH_SPIRV_FIXTURE_DIR}
  WORKING_DIRECTORY ${_fuzz_dir})
set_tests_properties(lumara_shaders_spirv_fuzz PROPERTIES LABELS "lumara_shaders_tests;fuzz;nightly" TIMEOUT 900)
