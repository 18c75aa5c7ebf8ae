# A libFuzzer target over the low-mip cache's record parser, built with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) apart from the project's compiler. Every plain build replays a short run;
# the long run belongs to the nightly job (label "nightly"). Without clang the fuzzing is skipped.
zanth_libfuzzer(low_mip_cache_fuzzer
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/low_mip_cache_fuzz_target.cpp
          ${PROJECT_SOURCE_DIR}/lumara/textures/low_mip_cache_records.cpp
          ${PROJECT_SOURCE_DIR}/lumara/textures/dxgi_formats.cpp
          ${PROJECT_SOURCE_DIR}/ferrin/render_format.cpp
  DEPENDS ${PROJECT_SOURCE_DIR}/lumara/textures/low_mip_cache_records.h
          ${PROJECT_SOURCE_DIR}/lumara/textures/dxgi_formats.h
          ${PROJECT_SOURCE_DIR}/ferrin/render_format.h
          ${PROJECT_SOURCE_DIR}/ferrin/d3d12/dxgi_formats.h)
if(NOT low_mip_cache_fuzzer_PATH)
  return()
endif()
set(_fuzz_options -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10)
set(_fuzz_dir ${CMAKE_CURRENT_BINARY_DIR}/low-mip-cache-fuzz-run)
file(MAKE_DIRECTORY ${_fuzz_dir}/corpus)
add_test(NAME lumara_textures_low_mip_cache_fuzz_short
  COMMAND ${low_mip_cache_fuzzer_PATH} -runs=20000 -max_len=8192 ${_fuzz_options} -artifact_prefix=${_fuzz_dir}/
  WORKING_DIRECTORY ${_fuzz_dir})
set_tests_properties(lumara_textures_low_mip_cache_fuzz_short PROPERTIES LABELS "lumara_textures_tests;fuzz" TIMEOUT 120)
add_test(NAME lumara_textures_low_mip_cache_fuzz
  COMMAND ${low_mip_cache_fuzzer_PATH} -max_total_time=600 -max_len=65536 ${_fuzz_options}
          -artifact_prefix=${_fuzz_dir}/ ${_fuzz_dir}/corpus
  WORKING_DIRECTORY ${_fuzz_dir})
set_tests_properties(lumara_textures_low_mip_cache_fuzz PROPERTIES LABELS "lumara_textures_tests;fuzz;nightly" TIMEOUT 900)
