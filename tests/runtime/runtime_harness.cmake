# The runtime harness: a whole runtime with fake host callbacks and a small game, run by the runtime
# tests as a child process.
add_executable(runtime_harness ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/runtime_harness.cpp)
zanth_target_defaults(runtime_harness)
target_link_libraries(runtime_harness PRIVATE zanth_runtime zanth_mods)
add_dependencies(runtime_tests runtime_harness)
target_compile_definitions(runtime_tests PRIVATE ZANTH_RUNTIME_HARNESS="$<TARGET_FILE:runtime_harness>")
