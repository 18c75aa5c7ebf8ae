# A stand-in first-run step that drives the first-run window, for the window tests.
add_executable(zanth_ui_driver ${CMAKE_CURRENT_SOURCE_DIR}/ui_driver_main.cpp)
zanth_target_defaults(zanth_ui_driver)
target_link_libraries(zanth_ui_driver PRIVATE zanth_firstrun zanth_runtime)
add_dependencies(firstrun_tests zanth_ui_driver)
target_compile_definitions(firstrun_tests PRIVATE ZANTH_UI_DRIVER="$<TARGET_FILE:zanth_ui_driver>")
