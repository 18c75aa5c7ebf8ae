# The game-library test translates and compiles the demo with the installed resources folder (recipes,
# sdk, translator tools, compiler links) and renders audio against the demo's command header.
add_dependencies(demo_tests resources_folder)
target_include_directories(demo_tests PRIVATE ${PROJECT_SOURCE_DIR}/resources/demo/include)
target_link_libraries(demo_tests PRIVATE zanth_platform zanth_runtime)
