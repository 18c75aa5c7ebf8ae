# The cheats' game writes run on the graphics hooks' kit: guest memory and an address table of its own.
target_sources(input_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/gfx/kit/hook_kit.cpp)
