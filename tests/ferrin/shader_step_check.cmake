# The build's shader step on its own (cmake -P): a module that compiles and validates is embedded
# byte for byte; a source that does not compile, and a module that spirv-val rejects, fail with
# the tool's words and leave no output behind; module names are the file names in camel case.
# A stripped module keeps no names. Takes SOURCE_DIR (the project), FIXTURES (good.comp, broken.frag),
# WORK, GLSLANG, SPIRV_VAL and SPIRV_OPT.
include(${SOURCE_DIR}/cmake/ZanthShaders.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# Runs the module script on `source` with extra validator options (and, with a third argument, the
# debug information stripped); sets `result` and `output`.
function(run_module source validate_options)
  get_filename_component(_name ${source} NAME)
  set(_spirv_opt "")
  if(ARGC GREATER 2)
    set(_spirv_opt ${SPIRV_OPT})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DGLSLANG=${GLSLANG} -DSPIRV_VAL=${SPIRV_VAL} -DSPIRV_OPT=${_spirv_opt}
            -DSOURCE=${FIXTURES}/${source}
            -DSPV=${WORK}/${_name}.spv -DHEADER=${WORK}/${_name}.h -DCPP=${WORK}/${_name}.cpp
            -DDEPFILE=${WORK}/${_name}.spv.d -DNAME=module -DNAMESPACE=check -DINCLUDE=${_name}.h
            -DTARGET_ENV=vulkan1.2 -DCOMPILE_OPTIONS= -DVALIDATE_OPTIONS=${validate_options}
            -P ${SOURCE_DIR}/cmake/spirv_module.cmake
    RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
  set(result ${_result} PARENT_SCOPE)
  set(output "${_output}" PARENT_SCOPE)
endfunction()

function(expect_nothing_left name)
  foreach(_suffix .spv .h .cpp .spv.d .h.tmp .cpp.tmp)
    if(EXISTS ${WORK}/${name}${_suffix})
      message(FATAL_ERROR "${name}${_suffix} was left behind")
    endif()
  endforeach()
endfunction()

run_module(good.comp "")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "good.comp failed: ${output}")
endif()
file(READ ${WORK}/good.comp.spv _hex HEX)
string(LENGTH "${_hex}" _digits)
math(EXPR _size "${_digits} / 2")
file(READ ${WORK}/good.comp.h _header)
if(NOT _header MATCHES "alignas\\(4\\) extern const std::uint8_t module\\[${_size}\\];")
  message(FATAL_ERROR "the header does not declare ${_size} bytes:\n${_header}")
endif()
file(READ ${WORK}/good.comp.cpp _cpp)
string(REGEX MATCHALL "0x[0-9a-f][0-9a-f]" _bytes "${_cpp}")
string(REPLACE "0x" "" _embedded "${_bytes}")
string(REPLACE ";" "" _embedded "${_embedded}")
if(NOT _embedded STREQUAL _hex)
  message(FATAL_ERROR "the embedded bytes differ from the module")
endif()
file(STRINGS ${WORK}/good.comp.spv _names REGEX "Values")
if(NOT _names)
  message(FATAL_ERROR "the module without stripping lost its names")
endif()

run_module(good.comp "" strip)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "good.comp failed when stripped: ${output}")
endif()
file(STRINGS ${WORK}/good.comp.spv _names REGEX "Values")
if(_names)
  message(FATAL_ERROR "the stripped module still names its block")
endif()

run_module(broken.frag "")
if(result EQUAL 0 OR NOT output MATCHES "glslangValidator could not compile")
  message(FATAL_ERROR "broken.frag was not refused: ${output}")
endif()
expect_nothing_left(broken.frag)

# A bound on ids that no real module keeps: the validator rejects the module.
file(REMOVE ${WORK}/good.comp.spv ${WORK}/good.comp.h ${WORK}/good.comp.cpp ${WORK}/good.comp.spv.d)
run_module(good.comp "--max-id-bound|8")
if(result EQUAL 0 OR NOT output MATCHES "spirv-val rejected")
  message(FATAL_ERROR "spirv-val did not reject the module: ${output}")
endif()
expect_nothing_left(good.comp)

foreach(_case "solid_color.vert;solidColorVert" "full-screen triangle.frag;fullScreenTriangleFrag"
              "2d_blit.comp;spirv2dBlitComp" "RayGen.rgen;rayGenRgen")
  list(GET _case 0 _file)
  list(GET _case 1 _expected)
  zanth_spirv_module_name(${_file} _name)
  if(NOT _name STREQUAL _expected)
    message(FATAL_ERROR "${_file} is named ${_name}, not ${_expected}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
