# Fixture ROMs written at build time by a maker program, and a build of the program whose
# built-in edition table lists them (the data file is swapped, as a release does).
#   zanth_fixture_editions_program(MAKER target PROGRAM target FOLDER dir WHAT text
#                                  SOURCES maker-sources... ROMS file-names...)
# The maker writes the ROMS and "editions.tsv" into FOLDER; PROGRAM lands in bin/.
include_guard(GLOBAL)

function(zanth_fixture_editions_program)
  cmake_parse_arguments(arg "" "MAKER;PROGRAM;FOLDER;WHAT" "SOURCES;ROMS" ${ARGN})
  add_executable(${arg_MAKER} ${arg_SOURCES})
  zanth_target_defaults(${arg_MAKER})
  target_include_directories(${arg_MAKER} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${arg_MAKER} PRIVATE PkgConfig::XXHASH OpenSSL::Crypto)

  list(TRANSFORM arg_ROMS PREPEND ${arg_FOLDER}/)
  add_custom_command(
    OUTPUT ${arg_FOLDER}/editions.tsv ${arg_ROMS}
    COMMAND ${arg_MAKER} ${arg_FOLDER}
    DEPENDS ${arg_MAKER}
    COMMENT "Writing the ${arg_WHAT} fixtures")
  add_custom_command(
    OUTPUT ${arg_FOLDER}/edition_table.cpp
    COMMAND ${CMAKE_COMMAND} -DDATA=${arg_FOLDER}/editions.tsv -DOUTPUT=${arg_FOLDER}/edition_table.cpp
            -DNAMESPACE=zanth -DFUNCTION=editions -P ${ZANTH_EDITION_TABLE_SCRIPT}
    DEPENDS ${arg_FOLDER}/editions.tsv ${ZANTH_EDITION_TABLE_SCRIPT}
    COMMENT "Generating the ${arg_WHAT} fixture edition table")

  # The fixture table defines zanth::editions() in the program's own objects, so the
  # linker never takes the built-in table's object from the game-data library.
  add_executable(${arg_PROGRAM} ${PROJECT_SOURCE_DIR}/app/main.cpp ${arg_FOLDER}/edition_table.cpp)
  zanth_target_defaults(${arg_PROGRAM})
  target_link_libraries(${arg_PROGRAM} PRIVATE zanth_app)
  set_target_properties(${arg_PROGRAM} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  add_dependencies(firstrun_tests ${arg_PROGRAM})
endfunction()
