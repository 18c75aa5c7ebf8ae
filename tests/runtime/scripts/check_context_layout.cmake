# Runs gdb's ptype/o on a built binary and checks every field offset of the guest register file and its
# size. Usage: cmake -DGDB=... -DBINARY=... -P check_context_layout.cmake
execute_process(COMMAND ${GDB} -batch -ex "ptype/o struct vexil_context" ${BINARY}
                OUTPUT_VARIABLE layout ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gdb failed (${result}): ${errors}")
endif()

set(expected "")
foreach(i RANGE 31)
  math(EXPR offset "${i} * 8")
  list(APPEND expected "r${i}=${offset}")
  math(EXPR offset "256 + ${i} * 8")
  list(APPEND expected "f${i}=${offset}")
endforeach()
# hi 0x200, lo 0x208, f_odd 0x210, status 0x218, fr_mode 0x21C.
list(APPEND expected "hi=512" "lo=520" "f_odd=528" "status=536" "fr_mode=540")

set(failures "")
foreach(entry IN LISTS expected)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 field)
  list(GET parts 1 offset)
  if(NOT layout MATCHES "/\\* +${offset} +\\| +[0-9]+ \\*/ +[a-z_0-9]+ \\*?${field};")
    string(APPEND failures "  ${field} is not at offset ${offset}\n")
  endif()
endforeach()
if(NOT layout MATCHES "total size \\(bytes\\): +544 \\*/")
  string(APPEND failures "  the total size is not 544 bytes\n")
endif()
if(failures)
  message(FATAL_ERROR "vexil_context as gdb sees it:\n${layout}\nMismatches:\n${failures}")
endif()
message(STATUS "vexil_context: every offset and the size of 544 bytes match")
