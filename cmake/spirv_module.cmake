# One module of the shader step (cmake -P; see ZanthShaders.cmake): compiles SOURCE to SPV with
# glslangValidator (writing DEPFILE), strips its debug information with SPIRV_OPT when that is given
# (and optimises it first when OPTIMIZE is on), rewrites it with the program LOWER when that is given,
# checks SPV with spirv-val, then writes HEADER and CPP, which embed the module's bytes as
# NAMESPACE::NAME. TARGET_ENV is the environment of the tools; COMPILE_OPTIONS and VALIDATE_OPTIONS
# are |-separated lists. On any failure nothing is left behind.
string(REPLACE "|" ";" _compile_options "${COMPILE_OPTIONS}")
string(REPLACE "|" ";" _validate_options "${VALIDATE_OPTIONS}")
set(_outputs ${SPV} ${HEADER} ${CPP} ${DEPFILE})

function(fail what output)
  file(REMOVE ${_outputs} ${HEADER}.tmp ${CPP}.tmp)
  message(FATAL_ERROR "${what}\n${output}")
endfunction()

get_filename_component(_out_dir ${SPV} DIRECTORY)
file(MAKE_DIRECTORY ${_out_dir})

execute_process(
  COMMAND ${GLSLANG} --target-env ${TARGET_ENV} ${_compile_options} --depfile ${DEPFILE} -o ${SPV} ${SOURCE}
  OUTPUT_VARIABLE _output ERROR_VARIABLE _output RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  fail("glslangValidator could not compile ${SOURCE}" "${_output}")
endif()

if(SPIRV_OPT)
  set(_passes --strip-debug)
  set(_done "strip")
  if(OPTIMIZE)
    set(_passes -O --strip-debug)
    set(_done "optimise and strip")
  endif()
  execute_process(
    COMMAND ${SPIRV_OPT} ${_passes} --target-env=${TARGET_ENV} ${SPV} -o ${SPV}
    OUTPUT_VARIABLE _output ERROR_VARIABLE _output RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    fail("spirv-opt could not ${_done} the module compiled from ${SOURCE}" "${_output}")
  endif()
endif()

if(LOWER)
  execute_process(
    COMMAND ${LOWER} ${SPV} ${SPV}
    OUTPUT_VARIABLE _output ERROR_VARIABLE _output RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    fail("${LOWER} could not ready the module compiled from ${SOURCE} for specialisation" "${_output}")
  endif()
endif()

execute_process(
  COMMAND ${SPIRV_VAL} --target-env ${TARGET_ENV} ${_validate_options} ${SPV}
  OUTPUT_VARIABLE _output ERROR_VARIABLE _output RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  fail("spirv-val rejected the module compiled from ${SOURCE}" "${_output}")
endif()

file(READ ${SPV} _hex HEX)
string(LENGTH "${_hex}" _digits)
math(EXPR _size "${_digits} / 2")
math(EXPR _partial_word "${_size} % 4")
if(_size EQUAL 0 OR NOT _partial_word EQUAL 0)
  fail("the module compiled from ${SOURCE} is not a whole number of 32-bit words" "")
endif()
# Sixteen bytes a line.
set(_byte "[0-9a-f][0-9a-f]")
string(REPEAT "${_byte}" 16 _line)
string(REGEX REPLACE "${_line}" "\\0\n" _lines "${_hex}")
string(REGEX REPLACE "${_byte}" "0x\\0," _lines "${_lines}")
string(STRIP "${_lines}" _lines)
string(REPLACE "\n" "\n    " _lines "${_lines}")

get_filename_component(_source_name ${SOURCE} NAME)
set(_declaration "alignas(4) extern const std::uint8_t ${NAME}[${_size}]")
file(WRITE ${HEADER}.tmp
     "// SPIR-V of ${_source_name}, compiled by glslangValidator and checked by spirv-val at build time.\n"
     "#pragma once\n\n#include <cstdint>\n\nnamespace ${NAMESPACE} {\n\n${_declaration};\n\n} // namespace ${NAMESPACE}\n")
file(WRITE ${CPP}.tmp
     "// Generated from ${_source_name}.\n#include \"${INCLUDE}\"\n\nnamespace ${NAMESPACE} {\n\n"
     "${_declaration} = {\n    ${_lines}\n};\n\n} // namespace ${NAMESPACE}\n")
file(RENAME ${HEADER}.tmp ${HEADER})
file(RENAME ${CPP}.tmp ${CPP})
