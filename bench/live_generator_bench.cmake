# The live generator benchmark runs the workload sample through the live test driver of
# tests/translator_liveops, beside the C path of the translated-code benchmark.
target_sources(zanth_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/translator_liveops/live_sample_driver.cpp
               ${PROJECT_SOURCE_DIR}/tests/translator_liveops/mips_elf.cpp)
target_include_directories(zanth_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/translator_liveops)
target_link_libraries(zanth_bench PRIVATE zanth_translator_live zanth_runtime)
