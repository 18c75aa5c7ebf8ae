# The guest thread benchmark drives guest threads with the runtime tests' scenario vehicle.
target_sources(zanth_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime/guest_scenario.cpp)
target_include_directories(zanth_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/runtime)
