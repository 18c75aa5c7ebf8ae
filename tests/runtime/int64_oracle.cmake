# The MIPS C library's own 64-bit routines as the reference for the host's helpers: a freestanding MIPS
# program prints their results for an operand table, run under user-mode emulation at build time; the
# runtime tests compare the host's helpers line by line.
find_program(ZANTH_MIPS_GCC mips-linux-gnu-gcc)
find_program(ZANTH_QEMU_MIPS qemu-mips)
if(ZANTH_MIPS_GCC AND ZANTH_QEMU_MIPS)
  set(_oracle_program ${CMAKE_CURRENT_BINARY_DIR}/int64_oracle.mips)
  set(_oracle_output ${CMAKE_CURRENT_BINARY_DIR}/int64_oracle.txt)
  set(_fixtures ${CMAKE_CURRENT_SOURCE_DIR}/fixtures)
  # Plain MIPS32 objects without position-independent calls: the program sets up no global pointer.
  add_custom_command(
    OUTPUT ${_oracle_program}
    COMMAND ${ZANTH_MIPS_GCC} -O1 -static -nostdlib -ffreestanding -fno-pic -mno-abicalls -I${_fixtures}
            -o ${_oracle_program} ${_fixtures}/int64_oracle.c -lgcc -Wl,--no-warn-mismatch
    DEPENDS ${_fixtures}/int64_oracle.c ${_fixtures}/int64_oracle_operands.h
    VERBATIM)
  add_custom_command(
    OUTPUT ${_oracle_output}
    COMMAND ${CMAKE_COMMAND} -DTOOL=${ZANTH_QEMU_MIPS} -DARGS=${_oracle_program} -DOUTPUT=${_oracle_output}
            -P ${PROJECT_SOURCE_DIR}/cmake/run_to_file.cmake
    DEPENDS ${_oracle_program} ${PROJECT_SOURCE_DIR}/cmake/run_to_file.cmake
    VERBATIM)
  add_custom_target(runtime_int64_oracle DEPENDS ${_oracle_output})
  add_dependencies(runtime_tests runtime_int64_oracle)
  target_compile_definitions(runtime_tests PRIVATE ZANTH_INT64_ORACLE="${_oracle_output}")
else()
  message(WARNING "mips-linux-gnu-gcc or qemu-mips not found (tools/setup.sh installs them): "
                  "the 64-bit helpers are not compared with the MIPS library")
endif()
