# The tests of the translator tool and the differential tests: they run the "N64Vexil" executable, the
# MIPS cross compiler and binutils, qemu-user and the host C compiler.
target_link_libraries(translator_tests PRIVATE zanth_translator_tool zanth_platform)
zanth_mips_sample_tools(translator_tests)
find_program(ZANTH_MIPS_OBJDUMP_TOOL mips-linux-gnu-objdump)
target_compile_definitions(translator_tests PRIVATE
  ZANTH_MIPS_READELF_PATH="${ZANTH_MIPS_READELF}"
  ZANTH_MIPS_OBJDUMP_PATH="${ZANTH_MIPS_OBJDUMP_TOOL}")
# The runtime's decoder setting reaches this decoder.
target_link_libraries(translator_tests PRIVATE zanth_runtime)
