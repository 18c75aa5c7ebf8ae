# Fixture ROMs for the process-level ROM check tests, and a build of the program whose
# built-in edition table lists them (the data file is swapped, as a release does).
add_executable(fixture_rom_maker ${CMAKE_CURRENT_SOURCE_DIR}/fixture_rom_maker.cpp ${PROJECT_SOURCE_DIR}/firstrun/sha1.cpp)
zanth_target_defaults(fixture_rom_maker)
target_include_directories(fixture_rom_maker PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(fixture_rom_maker PRIVATE PkgConfig::XXHASH)

set(ZANTH_CHECK_ROM_FIXTURES ${CMAKE_CURRENT_BINARY_DIR}/check_rom_fixtures)
add_custom_command(
  OUTPUT ${ZANTH_CHECK_ROM_FIXTURES}/editions.tsv ${ZANTH_CHECK_ROM_FIXTURES}/fixture-us11.z64
         ${ZANTH_CHECK_ROM_FIXTURES}/fixture-eu11.z64 ${ZANTH_CHECK_ROM_FIXTURES}/fixture-us10.z64
  COMMAND fixture_rom_maker ${ZANTH_CHECK_ROM_FIXTURES}
  DEPENDS fixture_rom_maker
  COMMENT "Writing the ROM check fixtures")
add_custom_command(
  OUTPUT ${ZANTH_CHECK_ROM_FIXTURES}/edition_table.cpp
  COMMAND ${CMAKE_COMMAND} -DDATA=${ZANTH_CHECK_ROM_FIXTURES}/editions.tsv
          -DOUTPUT=${ZANTH_CHECK_ROM_FIXTURES}/edition_table.cpp -DNAMESPACE=zanth -DFUNCTION=editions
          -P ${ZANTH_EDITION_TABLE_SCRIPT}
  DEPENDS ${ZANTH_CHECK_ROM_FIXTURES}/editions.tsv ${ZANTH_EDITION_TABLE_SCRIPT}
  COMMENT "Generating the fixture edition table")

# The fixture table defines zanth::editions() in the program's own objects, so the
# linker never takes the built-in table's object from the firstrun library.
add_executable(zanth_fixture_editions ${PROJECT_SOURCE_DIR}/host/app/main.cpp
                                      ${ZANTH_CHECK_ROM_FIXTURES}/edition_table.cpp)
zanth_target_defaults(zanth_fixture_editions)
target_link_libraries(zanth_fixture_editions PRIVATE zanth_host)
set_target_properties(zanth_fixture_editions PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
add_dependencies(firstrun_tests zanth_fixture_editions zanth)
target_compile_definitions(firstrun_tests PRIVATE ZANTH_CHECK_ROM_FIXTURES="${ZANTH_CHECK_ROM_FIXTURES}")
