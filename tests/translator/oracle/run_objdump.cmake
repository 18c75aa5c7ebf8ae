# Disassembles the decoder blob with the MIPS objdump into a listing; without objdump the listing says so
# and the test that reads it skips.
if(NOT OBJDUMP OR NOT EXISTS "${OBJDUMP}")
  file(WRITE "${OUT}" "objdump missing\n")
  return()
endif()
execute_process(
  COMMAND "${OBJDUMP}" -m mips:4300 -D -b binary -EB --adjust-vma=${VMA} "${BLOB}"
  OUTPUT_FILE "${OUT}.tmp"
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${BLOB}: ${_result}")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
