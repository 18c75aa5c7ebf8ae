# The translated-code benchmark builds its programs with the MIPS cross compiler, N64Vexil and the host C
# compiler, and runs one under qemu-user.
add_dependencies(zanth_bench N64Vexil)
find_program(ZANTH_BENCH_MIPS_GCC mips-linux-gnu-gcc)
find_program(ZANTH_BENCH_MIPS_NM mips-linux-gnu-nm)
find_program(ZANTH_BENCH_MIPS_OBJCOPY mips-linux-gnu-objcopy)
find_program(ZANTH_BENCH_QEMU_MIPS qemu-mips)
target_compile_definitions(zanth_bench PRIVATE
  ZANTH_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  ZANTH_BINARY_DIR="${PROJECT_BINARY_DIR}"
  ZANTH_N64VEXIL="$<TARGET_FILE:N64Vexil>"
  ZANTH_MIPS_GCC_PATH="${ZANTH_BENCH_MIPS_GCC}"
  ZANTH_MIPS_NM_PATH="${ZANTH_BENCH_MIPS_NM}"
  ZANTH_MIPS_OBJCOPY_PATH="${ZANTH_BENCH_MIPS_OBJCOPY}"
  ZANTH_QEMU_MIPS_PATH="${ZANTH_BENCH_QEMU_MIPS}"
  ZANTH_QEMU_MIPSN32_PATH="${ZANTH_BENCH_QEMU_MIPS}"
  ZANTH_HOST_CC="${CMAKE_C_COMPILER}")
target_include_directories(zanth_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/translator)
