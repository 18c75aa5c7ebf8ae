# Fixture ROMs with real chunk tables for the process-level --blob-hash tests, and a
# build of the program whose built-in edition table lists them.
include(${CMAKE_CURRENT_LIST_DIR}/fixture_editions_program.cmake)

set(_blob_maker_sources erz_pack.cpp erz_pack_method1.cpp erz_pack_method2.cpp erz_match_finder.cpp erz_crc.cpp
                        sha1.cpp)
list(TRANSFORM _blob_maker_sources PREPEND ${PROJECT_SOURCE_DIR}/gamedata/)
set(ZANTH_BLOB_FIXTURES ${CMAKE_CURRENT_BINARY_DIR}/blob_fixtures)
zanth_fixture_editions_program(
  MAKER blob_rom_maker
  PROGRAM zanth_blob_editions
  FOLDER ${ZANTH_BLOB_FIXTURES}
  WHAT "--blob-hash"
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/blob_rom_maker.cpp ${_blob_maker_sources}
  ROMS blob-us11.z64 blob-eu11.z64 blob-us10.z64)
target_compile_definitions(firstrun_tests PRIVATE ZANTH_BLOB_FIXTURES="${ZANTH_BLOB_FIXTURES}")
