# What builds and runs the sample programs of tests/translator/differential (tests/translator/mips_samples.h):
# the MIPS cross compiler and binutils, qemu-user, N64Vexil and the host C compiler, handed to a target as
# the definitions the helpers read. A tool that is missing is defined empty and the helpers skip.
function(zanth_mips_sample_tools target)
  find_program(ZANTH_MIPS_GCC mips-linux-gnu-gcc)
  find_program(ZANTH_MIPS_NM mips-linux-gnu-nm)
  find_program(ZANTH_MIPS_OBJCOPY mips-linux-gnu-objcopy)
  find_program(ZANTH_QEMU_MIPS qemu-mips)
  find_program(ZANTH_QEMU_MIPSN32 qemu-mipsn32)
  add_dependencies(${target} N64Vexil)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/translator)
  target_compile_definitions(${target} PRIVATE
    ZANTH_N64VEXIL="$<TARGET_FILE:N64Vexil>"
    ZANTH_MIPS_GCC_PATH="${ZANTH_MIPS_GCC}"
    ZANTH_MIPS_NM_PATH="${ZANTH_MIPS_NM}"
    ZANTH_MIPS_OBJCOPY_PATH="${ZANTH_MIPS_OBJCOPY}"
    ZANTH_QEMU_MIPS_PATH="${ZANTH_QEMU_MIPS}"
    ZANTH_QEMU_MIPSN32_PATH="${ZANTH_QEMU_MIPSN32}"
    ZANTH_HOST_CC="${CMAKE_C_COMPILER}")
endfunction()
