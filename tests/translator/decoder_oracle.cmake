# The decoder is checked against GNU objdump: a generated blob of instruction words is disassembled at
# build time and the test compares both decodings.
find_program(ZANTH_MIPS_OBJDUMP mips-linux-gnu-objdump)
add_executable(translator_decoder_blob ${CMAKE_CURRENT_SOURCE_DIR}/oracle/decoder_blob.cpp)
zanth_target_defaults(translator_decoder_blob)
set(_blob ${CMAKE_CURRENT_BINARY_DIR}/decoder_blob.bin)
set(_listing ${CMAKE_CURRENT_BINARY_DIR}/decoder_blob.objdump.txt)
set(_vma 0x80001000)
add_custom_command(
  OUTPUT ${_blob} ${_listing}
  COMMAND translator_decoder_blob ${_blob}
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${ZANTH_MIPS_OBJDUMP} -DBLOB=${_blob} -DOUT=${_listing} -DVMA=${_vma}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/oracle/run_objdump.cmake
  DEPENDS translator_decoder_blob ${CMAKE_CURRENT_SOURCE_DIR}/oracle/run_objdump.cmake
  VERBATIM)
add_custom_target(translator_decoder_oracle DEPENDS ${_blob} ${_listing})
add_dependencies(translator_tests translator_decoder_oracle)
target_compile_definitions(translator_tests PRIVATE
  ZANTH_DECODER_BLOB="${_blob}" ZANTH_DECODER_LISTING="${_listing}" ZANTH_DECODER_VMA=${_vma})
