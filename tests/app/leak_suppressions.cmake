# Read by the leak checker of sanitizer builds; an unused function otherwise.
target_sources(app_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/leak_suppressions.cpp)
