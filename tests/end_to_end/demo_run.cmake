# The runs start the real program on the demo ROMs; it builds the demo's game library with the
# installed resources folder.
add_dependencies(end_to_end_tests zanth resources_folder ui_documents ui_fonts demo_roms)
target_include_directories(end_to_end_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/resources/demo/include)
target_compile_definitions(end_to_end_tests PRIVATE ZANTH_PROGRAM="$<TARGET_FILE:zanth>")
# The game's list builder, built for the host: the frame list's length the game reports.
target_link_libraries(end_to_end_tests PRIVATE demo_gfx_native)
