# A program whose writer is always busy, killed by the tests mid-write.
add_executable(mods_save_burst_child ${CMAKE_CURRENT_SOURCE_DIR}/save_burst_child_main.cpp)
zanth_target_defaults(mods_save_burst_child)
target_link_libraries(mods_save_burst_child PRIVATE zanth_mods)
add_dependencies(mods_tests mods_save_burst_child)
target_compile_definitions(mods_tests PRIVATE ZANTH_SAVE_BURST_CHILD="$<TARGET_FILE:mods_save_burst_child>")
