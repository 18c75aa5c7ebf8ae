# A small game library in C of code class "us11", and the build of the program whose edition table
# lists the ROM check fixtures (tests/firstrun), for the end-to-end runs.
add_library(app_test_game MODULE ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/test_game.c)
target_link_libraries(app_test_game PRIVATE zanth_sdk)
add_dependencies(app_tests app_test_game zanth_fixture_editions)
target_compile_definitions(app_tests PRIVATE
  ZANTH_PROGRAM="$<TARGET_FILE:zanth_fixture_editions>"
  ZANTH_FIXTURE_ROMS="${PROJECT_BINARY_DIR}/tests/firstrun/check_rom_fixtures"
  ZANTH_TEST_GAME_LIBRARY="$<TARGET_FILE:app_test_game>")
