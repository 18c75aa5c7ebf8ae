# A second program that takes the settings-folder lock, for the tests with two processes.
add_executable(zanth_lock_probe ${CMAKE_CURRENT_SOURCE_DIR}/lock_probe_main.cpp)
zanth_target_defaults(zanth_lock_probe)
target_link_libraries(zanth_lock_probe PRIVATE zanth_firstrun zanth_runtime)
add_dependencies(firstrun_tests zanth_lock_probe)
target_compile_definitions(firstrun_tests PRIVATE ZANTH_LOCK_PROBE="$<TARGET_FILE:zanth_lock_probe>")
