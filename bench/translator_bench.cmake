# The translated-code benchmark builds its programs with the MIPS cross compiler, N64Vexil and the host C
# compiler, and runs one under qemu-user.
zanth_mips_sample_tools(zanth_bench)
target_compile_definitions(zanth_bench PRIVATE
  ZANTH_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  ZANTH_BINARY_DIR="${PROJECT_BINARY_DIR}")
