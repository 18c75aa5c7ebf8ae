# Runs one tool and stores its standard output in a file, for build steps that keep a
# tool's output (cmake -P; TOOL, ARGS as a |-separated list, OUTPUT). The file appears
# only when the tool succeeds.
string(REPLACE "|" ";" _args "${ARGS}")
execute_process(COMMAND ${TOOL} ${_args} OUTPUT_FILE ${OUTPUT}.tmp RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "${TOOL} ${_args} failed (${_rc})")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
