# Small C game libraries that play the library's side of the loader interface, one per case the loader
# must tell apart. Built with hidden visibility like a real game library, so only what the header
# marks for export reaches the dynamic symbol table.
set(ZANTH_GAME_LIBRARY_FIXTURES ${CMAKE_CURRENT_BINARY_DIR}/game_libraries)
set(_game_library_variants
    "good\;"
    "no_export\;FIXTURE_EXPORT=0"
    "null_descriptor\;FIXTURE_NULL_RESULT=1"
    "size_80\;FIXTURE_SIZE=80"
    "abi_6\;FIXTURE_ABI=6"
    "null_class\;FIXTURE_CLASS=NULL"
    "prefix_class\;FIXTURE_CLASS=\"us1\""
    "other_class\;FIXTURE_CLASS=\"us10\""
    "null_sections\;FIXTURE_NULL_SECTIONS=1"
    "null_entry\;FIXTURE_NULL_ENTRY=1"
    "null_ranges\;FIXTURE_RANGES=1"
    "empty_ranges\;FIXTURE_RANGES=2"
    "null_slot\;FIXTURE_NULL_SLOT=1")
foreach(_variant IN LISTS _game_library_variants)
  list(GET _variant 0 _name)
  list(SUBLIST _variant 1 -1 _definitions)
  set(_target game_library_${_name})
  add_library(${_target} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/game_library_fixture.c)
  target_link_libraries(${_target} PRIVATE zanth_sdk)
  target_compile_definitions(${_target} PRIVATE ${_definitions})
  target_compile_options(${_target} PRIVATE -Wall -Wextra -Wpedantic)
  if(ZANTH_WERROR)
    target_compile_options(${_target} PRIVATE -Werror)
  endif()
  set_target_properties(${_target} PROPERTIES C_VISIBILITY_PRESET hidden PREFIX "" OUTPUT_NAME ${_name}
                                              LIBRARY_OUTPUT_DIRECTORY ${ZANTH_GAME_LIBRARY_FIXTURES})
  add_dependencies(firstrun_tests ${_target})
endforeach()
target_compile_definitions(firstrun_tests PRIVATE ZANTH_GAME_LIBRARY_FIXTURES="${ZANTH_GAME_LIBRARY_FIXTURES}")
