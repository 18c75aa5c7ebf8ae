# Read by the leak checker of sanitizer builds (the window tests start SDL); an unused function otherwise.
target_sources(lumara_app_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/sdl_leak_suppressions.cpp)
