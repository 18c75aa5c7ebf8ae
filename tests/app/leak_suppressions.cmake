# Read by the leak checker of sanitizer builds; an unused function otherwise.
target_sources(app_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/sdl_leak_suppressions.cpp)
