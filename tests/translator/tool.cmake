# The tests of the translator tool and the differential tests: they run the "N64Vexil" executable, the
# MIPS cross compiler and binutils, qemu-user and the host C compiler.
target_link_libraries(translator_tests PRIVATE zanth_translator_tool zanth_platform)
add_dependencies(translator_tests N64Vexil)
find_program(ZANTH_MIPS_NM mips-linux-gnu-nm)
find_program(ZANTH_MIPS_OBJCOPY mips-linux-gnu-objcopy)
find_program(ZANTH_MIPS_OBJDUMP_TOOL mips-linux-gnu-objdump)
find_program(ZANTH_QEMU_MIPS qemu-mips)
find_program(ZANTH_QEMU_MIPSN32 qemu-mipsn32)
target_compile_definitions(translator_tests PRIVATE
  ZANTH_N64VEXIL="$<TARGET_FILE:N64Vexil>"
  ZANTH_MIPS_GCC_PATH="${ZANTH_MIPS_GCC}"
  ZANTH_MIPS_NM_PATH="${ZANTH_MIPS_NM}"
  ZANTH_MIPS_OBJCOPY_PATH="${ZANTH_MIPS_OBJCOPY}"
  ZANTH_MIPS_READELF_PATH="${ZANTH_MIPS_READELF}"
  ZANTH_MIPS_OBJDUMP_PATH="${ZANTH_MIPS_OBJDUMP_TOOL}"
  ZANTH_QEMU_MIPS_PATH="${ZANTH_QEMU_MIPS}"
  ZANTH_QEMU_MIPSN32_PATH="${ZANTH_QEMU_MIPSN32}"
  ZANTH_HOST_CC="${CMAKE_C_COMPILER}")
# The runtime's decoder setting reaches this decoder.
target_link_libraries(translator_tests PRIVATE zanth_runtime)
