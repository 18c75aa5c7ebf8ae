# Compiles the relocation sample with the MIPS cross compiler and lists its relocations with readelf;
# without the tools the listing says so and the test that reads it skips.
if(NOT GCC OR NOT EXISTS "${GCC}" OR NOT READELF OR NOT EXISTS "${READELF}")
  file(WRITE "${OUT}" "mips tools missing\n")
  return()
endif()
execute_process(
  COMMAND "${GCC}" -c -O1 -march=vr4300 -mabi=32 -mno-abicalls -fno-pic -G0 -fno-inline -o "${OBJECT}" "${SOURCE}"
  RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "compiling ${SOURCE} failed: ${_result}")
endif()
execute_process(COMMAND "${READELF}" -rW "${OBJECT}" OUTPUT_FILE "${OUT}.tmp" RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${OBJECT}: ${_result}")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
