# The document engine's update benchmark runs on the tests' settings fixture and menu-shaped models.
target_sources(zanth_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/ui_doc/menu_models.cpp)
target_include_directories(zanth_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/ui_doc)
target_link_libraries(zanth_bench PRIVATE zanth_ui_doc)
target_compile_definitions(zanth_bench PRIVATE ZANTH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
