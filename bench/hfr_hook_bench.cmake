# The per-command hook benchmark runs the gfx tests' renderer kit over their guest memory.
target_sources(zanth_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/gfx/kit/hook_kit.cpp)
