# A native mod library that calls the host's exports through its import table.
add_library(mods_native_mod SHARED ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/native_mod.c)
target_link_libraries(mods_native_mod PRIVATE zanth_sdk)
set_target_properties(mods_native_mod PROPERTIES C_VISIBILITY_PRESET hidden POSITION_INDEPENDENT_CODE ON)
add_dependencies(mods_tests mods_native_mod)
target_link_libraries(mods_tests PRIVATE zanth_translator_live)
target_compile_definitions(mods_tests PRIVATE ZANTH_NATIVE_MOD="$<TARGET_FILE:mods_native_mod>"
                                              ZANTH_NM="${CMAKE_NM}")
