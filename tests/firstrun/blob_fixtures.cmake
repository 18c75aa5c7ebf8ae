# Fixture ROMs with real chunk tables for the process-level --blob-hash tests, and a
# build of the program whose built-in edition table lists them.
set(_blob_maker_sources erz_pack.cpp erz_pack_method1.cpp erz_pack_method2.cpp erz_match_finder.cpp erz_crc.cpp
                        sha1.cpp)
list(TRANSFORM _blob_maker_sources PREPEND ${PROJECT_SOURCE_DIR}/firstrun/)
add_executable(blob_rom_maker ${CMAKE_CURRENT_SOURCE_DIR}/blob_rom_maker.cpp ${_blob_maker_sources})
zanth_target_defaults(blob_rom_maker)
target_include_directories(blob_rom_maker PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(blob_rom_maker PRIVATE PkgConfig::XXHASH)

set(ZANTH_BLOB_FIXTURES ${CMAKE_CURRENT_BINARY_DIR}/blob_fixtures)
add_custom_command(
  OUTPUT ${ZANTH_BLOB_FIXTURES}/editions.tsv ${ZANTH_BLOB_FIXTURES}/blob-us11.z64
  COMMAND blob_rom_maker ${ZANTH_BLOB_FIXTURES}
  DEPENDS blob_rom_maker
  COMMENT "Writing the --blob-hash fixtures")
add_custom_command(
  OUTPUT ${ZANTH_BLOB_FIXTURES}/edition_table.cpp
  COMMAND ${CMAKE_COMMAND} -DDATA=${ZANTH_BLOB_FIXTURES}/editions.tsv
          -DOUTPUT=${ZANTH_BLOB_FIXTURES}/edition_table.cpp -DNAMESPACE=zanth -DFUNCTION=editions
          -P ${ZANTH_EDITION_TABLE_SCRIPT}
  DEPENDS ${ZANTH_BLOB_FIXTURES}/editions.tsv ${ZANTH_EDITION_TABLE_SCRIPT}
  COMMENT "Generating the --blob-hash fixture edition table")

# The fixture table defines zanth::editions() in the program's own objects, so the
# linker never takes the built-in table's object from the firstrun library.
add_executable(zanth_blob_editions ${PROJECT_SOURCE_DIR}/host/app/main.cpp ${ZANTH_BLOB_FIXTURES}/edition_table.cpp)
zanth_target_defaults(zanth_blob_editions)
target_link_libraries(zanth_blob_editions PRIVATE zanth_host)
set_target_properties(zanth_blob_editions PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
add_dependencies(firstrun_tests zanth_blob_editions)
target_compile_definitions(firstrun_tests PRIVATE ZANTH_BLOB_FIXTURES="${ZANTH_BLOB_FIXTURES}")
