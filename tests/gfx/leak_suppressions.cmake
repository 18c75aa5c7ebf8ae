# Read by the leak checker of sanitizer builds (the renderer context's tests set up the renderer, which
# opens its own SDL window); an unused function otherwise.
target_sources(gfx_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/sdl_leak_suppressions.cpp)
