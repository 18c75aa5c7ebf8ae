# The demo's game library, built once by the build instead of once per test: "--build-game" into a
# settings folder of its own, which the tests copy where the first build is not what they check. It is
# built again whenever the program, the translator tools, the demo ROM or the resources change.
set(_library_settings ${CMAKE_CURRENT_BINARY_DIR}/demo-library)
set(_library_rom ${PROJECT_BINARY_DIR}/demo/demo-us-1.1.z64)
file(GLOB_RECURSE _library_resources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/sdk/*
     ${PROJECT_SOURCE_DIR}/resources/classes/*)
add_custom_command(OUTPUT ${_library_settings}/game/zanth1_game_us11.so
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_library_settings}
  COMMAND ${CMAKE_COMMAND} -E env --unset=ZANTH_UI SDL_AUDIODRIVER=dummy
          $<TARGET_FILE:zanth> --config ${_library_settings} --build-game --no-ui --rom ${_library_rom}
  DEPENDS zanth N64Vexil RSPVexil ${_library_rom} ${_library_resources}
  COMMENT "Building the demo's game library for the end-to-end tests"
  VERBATIM)
add_custom_target(demo_library DEPENDS ${_library_settings}/game/zanth1_game_us11.so)
add_dependencies(demo_library resources_folder demo_roms)
add_dependencies(end_to_end_tests demo_library)
target_compile_definitions(end_to_end_tests PRIVATE ZANTH_DEMO_LIBRARY_SETTINGS="${_library_settings}")
