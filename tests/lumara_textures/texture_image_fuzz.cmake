# A libFuzzer target over the texture cache's image loader (PNG and DDS, as a texture pack gives
# them) on the recording render device, built with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) apart from the project's compiler. Every plain build replays a short
# run; the long run belongs to the nightly job (label "nightly"). Without clang the fuzzing is skipped.
file(GLOB _recording_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/recording_*.cpp)
file(GLOB _recording_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/recording_*.h)
zanth_libfuzzer(texture_image_fuzzer
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/texture_image_fuzz_target.cpp
          ${PROJECT_SOURCE_DIR}/lumara/textures/texture_loading.cpp
          ${PROJECT_SOURCE_DIR}/lumara/textures/texture.cpp
          ${PROJECT_SOURCE_DIR}/lumara/textures/png_chunks.cpp
          ${PROJECT_SOURCE_DIR}/lumara/textures/dds_header.cpp
          ${PROJECT_SOURCE_DIR}/lumara/textures/dxgi_formats.cpp
          ${PROJECT_SOURCE_DIR}/ferrin/render_format.cpp
          ${_recording_sources}
  DEPENDS ${PROJECT_SOURCE_DIR}/lumara/textures/texture.h
          ${PROJECT_SOURCE_DIR}/lumara/textures/texture_cache.h
          ${PROJECT_SOURCE_DIR}/lumara/textures/png_chunks.h
          ${PROJECT_SOURCE_DIR}/lumara/textures/dds_header.h
          ${PROJECT_SOURCE_DIR}/lumara/textures/dxgi_formats.h
          ${_recording_headers}
  LINK -I/usr/include/stb -lstb)
if(NOT texture_image_fuzzer_PATH)
  return()
endif()
# Seeded with the loaders' own images (PNG and every DDS kind), which the loader tests write.
set(_seeds ${CMAKE_CURRENT_BINARY_DIR}/vulkan/texture_loading)
file(MAKE_DIRECTORY ${_seeds})
zanth_fuzz_runs(lumara_textures_texture_image_fuzz FUZZER ${texture_image_fuzzer_PATH} LABEL lumara_textures_tests
  SHORT -runs=20000 -max_len=8192 SHORT_TIMEOUT 120 LONG -max_len=65536
  OPTIONS -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 SEEDS ${_seeds})
