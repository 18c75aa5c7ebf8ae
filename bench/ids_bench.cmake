# The transform scan and matching benchmark builds its display lists with the gfx tests' assembler.
target_sources(zanth_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/gfx/kit/display_list_kit.cpp)
