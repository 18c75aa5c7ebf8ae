# The demo's frame, built by the game's own list builder compiled for the host and identified by the
# project's signature file, walked to its hand-off.
target_link_libraries(zanth_bench PRIVATE demo_gfx_native)
set(_demo_bench_signatures ${PROJECT_SOURCE_DIR}/resources/gbi/signatures.tsv)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/demo_bench_signatures.cpp
  COMMAND ${CMAKE_COMMAND} -DDATA=${_demo_bench_signatures}
          -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/demo_bench_signatures.cpp -DNAMESPACE=zanth_bench
          -DFUNCTION=demo_signatures -P ${ZANTH_GBI_SIGNATURES_SCRIPT}
  DEPENDS ${_demo_bench_signatures} ${ZANTH_GBI_SIGNATURES_SCRIPT}
  COMMENT "Generating the demo's microcode database for the benchmarks")
target_sources(zanth_bench PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/demo_bench_signatures.cpp)
