# The symbol file's relocations are checked against readelf: an object compiled by the MIPS cross
# compiler is turned into a module, written, read back, and its relocations compared with readelf -rW.
find_program(ZANTH_MIPS_GCC mips-linux-gnu-gcc)
find_program(ZANTH_MIPS_READELF mips-linux-gnu-readelf)
set(_source ${CMAKE_CURRENT_SOURCE_DIR}/oracle/reloc_sample.c)
set(_object ${CMAKE_CURRENT_BINARY_DIR}/reloc_sample.o)
set(_relocs ${CMAKE_CURRENT_BINARY_DIR}/reloc_sample.readelf.txt)
add_custom_command(
  OUTPUT ${_relocs}
  COMMAND ${CMAKE_COMMAND} -DGCC=${ZANTH_MIPS_GCC} -DREADELF=${ZANTH_MIPS_READELF} -DSOURCE=${_source}
          -DOBJECT=${_object} -DOUT=${_relocs} -P ${CMAKE_CURRENT_SOURCE_DIR}/oracle/run_readelf.cmake
  DEPENDS ${_source} ${CMAKE_CURRENT_SOURCE_DIR}/oracle/run_readelf.cmake
  VERBATIM)
add_custom_target(translator_reloc_oracle DEPENDS ${_relocs})
add_dependencies(translator_tests translator_reloc_oracle)
target_compile_definitions(translator_tests PRIVATE ZANTH_RELOC_OBJECT="${_object}" ZANTH_RELOC_LISTING="${_relocs}")
