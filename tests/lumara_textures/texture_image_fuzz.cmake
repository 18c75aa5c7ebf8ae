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
set(_fuzz_options -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10)
set(_fuzz_dir ${CMAKE_CURRENT_BINARY_DIR}/texture-image-fuzz-run)
file(MAKE_DIRECTORY ${_fuzz_dir}/corpus)
# Seeded with the loaders' own images (PNG and every DDS kind), which the loader tests write.
set(_seeds ${CMAKE_CURRENT_BINARY_DIR}/vulkan/texture_loading)
file(MAKE_DIRECTORY ${_seeds})
add_test(NAME lumara_textures_texture_image_fuzz_short
  COMMAND ${texture_image_fuzzer_PATH} -runs=20000 -max_len=8192 ${_fuzz_options} -artifact_prefix=${_fuzz_dir}/
          ${_seeds}
  WORKING_DIRECTORY ${_fuzz_dir})
set_tests_properties(lumara_textures_texture_image_fuzz_short PROPERTIES LABELS "lumara_textures_tests;fuzz" TIMEOUT 120)
add_test(NAME lumara_textures_texture_image_fuzz
  COMMAND ${texture_image_fuzzer_PATH} -max_total_time=600 -max_len=65536 ${_fuzz_options}
          -artifact_prefix=${_fuzz_dir}/ ${_fuzz_dir}/corpus ${_seeds}
  WORKING_DIRECTORY ${_fuzz_dir})
set_tests_properties(lumara_textures_texture_image_fuzz PROPERTIES LABELS "lumara_textures_tests;fuzz;nightly" TIMEOUT 900)
