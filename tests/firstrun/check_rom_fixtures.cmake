# Fixture ROMs for the process-level ROM check tests, and a build of the program whose
# built-in edition table lists them.
include(${CMAKE_CURRENT_LIST_DIR}/fixture_editions_program.cmake)

set(ZANTH_CHECK_ROM_FIXTURES ${CMAKE_CURRENT_BINARY_DIR}/check_rom_fixtures)
zanth_fixture_editions_program(
  MAKER fixture_rom_maker
  PROGRAM zanth_fixture_editions
  FOLDER ${ZANTH_CHECK_ROM_FIXTURES}
  WHAT "ROM check"
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fixture_rom_maker.cpp ${PROJECT_SOURCE_DIR}/gamedata/sha1.cpp
  ROMS fixture-us11.z64 fixture-eu11.z64 fixture-us10.z64)
# The ROM check tests also run the program with the project's own table.
add_dependencies(firstrun_tests zanth)
target_compile_definitions(firstrun_tests PRIVATE ZANTH_CHECK_ROM_FIXTURES="${ZANTH_CHECK_ROM_FIXTURES}")
