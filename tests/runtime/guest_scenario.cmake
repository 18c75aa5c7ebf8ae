# The guest scenario vehicle shared by the console-OS tests.
target_sources(runtime_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/guest_scenario.cpp)
