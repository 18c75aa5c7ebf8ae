# The document engine's benchmarks run on the tests' settings fixture, menu-shaped models,
# the menu's fonts and the tests' CPU rasteriser.
target_sources(zanth_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/ui_doc/menu_models.cpp
               ${PROJECT_SOURCE_DIR}/tests/ui_doc/soft_renderer.cpp)
target_include_directories(zanth_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/ui_doc)
target_link_libraries(zanth_bench PRIVATE zanth_ui_doc)
add_dependencies(zanth_bench ui_fonts)
target_compile_definitions(zanth_bench PRIVATE ZANTH_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                           ZANTH_UI_FONTS_DIR="${PROJECT_BINARY_DIR}/bin/resources/ui/fonts")
