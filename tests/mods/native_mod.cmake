# A native mod library that calls the host's exports through its import table.
add_library(mods_native_mod SHARED ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/native_mod.c)
target_link_libraries(mods_native_mod PRIVATE zanth_sdk)
set_target_properties(mods_native_mod PROPERTIES C_VISIBILITY_PRESET hidden POSITION_INDEPENDENT_CODE ON)
add_dependencies(mods_tests mods_native_mod)
target_link_libraries(mods_tests PRIVATE zanth_translator_live)
target_compile_definitions(mods_tests PRIVATE ZANTH_NATIVE_MOD="$<TARGET_FILE:mods_native_mod>"
                                              ZANTH_NM="${CMAKE_NM}")

# Variants of a native library with the full interface of an offline-translated mod.
foreach(variant v1 v2 unversioned no_sections)
    add_library(mods_code_handle_${variant} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/code_handle_lib.c)
    target_link_libraries(mods_code_handle_${variant} PRIVATE zanth_sdk)
    set_target_properties(mods_code_handle_${variant} PROPERTIES C_VISIBILITY_PRESET hidden
                                                                 POSITION_INDEPENDENT_CODE ON)
    add_dependencies(mods_tests mods_code_handle_${variant})
endforeach()
target_compile_definitions(mods_code_handle_v1 PRIVATE FIXTURE_API_VERSION=1)
target_compile_definitions(mods_code_handle_v2 PRIVATE FIXTURE_API_VERSION=2)
target_compile_definitions(mods_code_handle_no_sections PRIVATE FIXTURE_API_VERSION=1 FIXTURE_NO_SECTION_ADDRESSES)
target_compile_definitions(mods_tests PRIVATE
    ZANTH_CODE_HANDLE_V1="$<TARGET_FILE:mods_code_handle_v1>"
    ZANTH_CODE_HANDLE_V2="$<TARGET_FILE:mods_code_handle_v2>"
    ZANTH_CODE_HANDLE_UNVERSIONED="$<TARGET_FILE:mods_code_handle_unversioned>"
    ZANTH_CODE_HANDLE_NO_SECTIONS="$<TARGET_FILE:mods_code_handle_no_sections>")
