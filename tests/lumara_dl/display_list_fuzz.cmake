# A libFuzzer target over the display-list processor: random lists in guest memory under the game's
# three microcodes. The display-list side is compiled with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) apart from the project's compiler; the libraries below it come from the
# project's own archives. Every plain build replays a short run; the long run belongs to the nightly
# job (label "nightly"). Without clang the fuzzing is skipped.
file(GLOB _dl_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/lumara/dl/*.cpp)
file(GLOB _dl_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/lumara/dl/*.h)
set(_dl_libraries zanth_lumara_textures zanth_lumara_frame zanth_lumara_raster_modules zanth_lumara_presets
    zanth_lumara_app zanth_zip zanth_lumara_shaders zanth_lumara_shader_programs zanth_runtime zanth_gamedata
    zanth_host zanth_platform zanth_translator zanth_ferrin)
set(_dl_archives "")
foreach(_library IN LISTS _dl_libraries)
  list(APPEND _dl_archives $<TARGET_FILE:${_library}>)
endforeach()
zanth_libfuzzer(display_list_fuzzer
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/display_list_fuzz_target.cpp ${_dl_sources}
          ${PROJECT_BINARY_DIR}/lumara/dl/generated/gbi_signatures.cpp
  DEPENDS ${_dl_headers} ${_dl_libraries}
  LINK -I${PROJECT_SOURCE_DIR}/resources/sdk/include -I/usr/include/SDL2
       -Wl,--start-group ${_dl_archives} -Wl,--end-group
       -lxxhash -lstb -lpng -lz -lzstd -lfmt -lSDL2 -lX11 -lunwind -lcrypto -ldl -lpthread)
if(NOT display_list_fuzzer_PATH)
  return()
endif()
# Seeded with the lists that once crashed or exhausted the renderer.
set(_seeds ${CMAKE_CURRENT_BINARY_DIR}/display-list-seeds)
file(MAKE_DIRECTORY ${_seeds})
add_custom_command(OUTPUT ${_seeds}/textured_frame_start
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/display_list_seeds.py ${_seeds}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/display_list_seeds.py
  COMMENT "Writing the display-list fuzzer's seed lists" VERBATIM)
add_custom_target(display_list_fuzz_seeds ALL DEPENDS ${_seeds}/textured_frame_start)
# A dropped list says so on standard error: closed for the target, the fuzzer keeps its own reports.
zanth_fuzz_runs(lumara_dl_display_list_fuzz FUZZER ${display_list_fuzzer_PATH} LABEL lumara_dl_tests
  SHORT -max_total_time=20 -max_len=4096 SHORT_TIMEOUT 180 LONG -max_len=16384
  OPTIONS -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=30 -close_fd_mask=2 SEEDS ${_seeds})
