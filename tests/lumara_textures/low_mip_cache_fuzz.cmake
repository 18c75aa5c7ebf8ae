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
zanth_fuzz_runs(lumara_textures_low_mip_cache_fuzz FUZZER ${low_mip_cache_fuzzer_PATH} LABEL lumara_textures_tests
  SHORT -runs=20000 -max_len=8192 SHORT_TIMEOUT 120 LONG -max_len=65536
  OPTIONS -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10)
