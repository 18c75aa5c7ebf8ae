# The build's shader step: GLSL compiled to SPIR-V by glslangValidator, every module checked by
# spirv-val, and the bytes embedded in the program.
#
#   zanth_spirv_modules(<target>
#       SOURCES <file>...            GLSL sources; the stage comes from the extension (.vert, .frag,
#                                    .comp, .geom, .rgen, .rmiss, .rchit, ...)
#       NAMESPACE <namespace>        C++ namespace of the arrays
#       [INCLUDE_PREFIX <folder>]    headers are included as "<folder>/<file>.h" (default: <target>)
#       [TARGET_ENV <env>]           glslang and spirv-val target environment (default: vulkan1.2)
#       [INCLUDE_DIRS <dir>...]      #include search path of the sources
#       [DEFINES <name[=value]>...]  macros defined for every source
#       [VALIDATE_OPTIONS <opt>...]) extra spirv-val options (such as --scalar-block-layout)
#
# Makes the static library <target>. Each module gets a header that declares its bytes as
# `alignas(4) extern const std::uint8_t <name>[<size>]`, where <name> is the file name in camel
# case ("full_screen.vert" -> fullScreenVert). A source that does not compile, or a module that
# spirv-val rejects, fails the build and leaves none of its outputs behind. Edits to included files
# rebuild the modules that include them.
include_guard(GLOBAL)

set(ZANTH_SPIRV_MODULE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/spirv_module.cmake)

# The C++ name of a module: the file name's words in camel case.
function(zanth_spirv_module_name file out)
  get_filename_component(_name ${file} NAME)
  string(REGEX REPLACE "[^A-Za-z0-9]+" ";" _words "${_name}")
  set(_result "")
  foreach(_word IN LISTS _words)
    if(_word STREQUAL "")
      continue()
    endif()
    if(_result STREQUAL "")
      string(SUBSTRING ${_word} 0 1 _first)
      string(TOLOWER ${_first} _first)
    else()
      string(SUBSTRING ${_word} 0 1 _first)
      string(TOUPPER ${_first} _first)
    endif()
    string(SUBSTRING ${_word} 1 -1 _rest)
    string(APPEND _result ${_first}${_rest})
  endforeach()
  if(_result MATCHES "^[0-9]")
    set(_result "spirv${_result}")
  endif()
  set(${out} ${_result} PARENT_SCOPE)
endfunction()

function(zanth_spirv_modules target)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "NAMESPACE;INCLUDE_PREFIX;TARGET_ENV"
                        "SOURCES;INCLUDE_DIRS;DEFINES;VALIDATE_OPTIONS")
  if(NOT _arg_SOURCES OR NOT _arg_NAMESPACE)
    message(FATAL_ERROR "zanth_spirv_modules(${target}): SOURCES and NAMESPACE are required")
  endif()
  if(NOT _arg_INCLUDE_PREFIX)
    set(_arg_INCLUDE_PREFIX ${target})
  endif()
  if(NOT _arg_TARGET_ENV)
    set(_arg_TARGET_ENV vulkan1.2)
  endif()
  find_program(ZANTH_GLSLANG_VALIDATOR glslangValidator REQUIRED)
  find_program(ZANTH_SPIRV_VAL spirv-val REQUIRED)

  set(_include_root ${CMAKE_CURRENT_BINARY_DIR}/${target}_include)
  set(_out_dir ${_include_root}/${_arg_INCLUDE_PREFIX})
  set(_compile_options "")
  foreach(_dir IN LISTS _arg_INCLUDE_DIRS)
    get_filename_component(_dir ${_dir} ABSOLUTE)
    list(APPEND _compile_options -I${_dir})
  endforeach()
  foreach(_define IN LISTS _arg_DEFINES)
    list(APPEND _compile_options -D${_define})
  endforeach()
  # The script takes its lists |-separated.
  string(REPLACE ";" "|" _compile_options "${_compile_options}")
  string(REPLACE ";" "|" _validate_options "${_arg_VALIDATE_OPTIONS}")

  set(_sources "")
  set(_names "")
  foreach(_source IN LISTS _arg_SOURCES)
    get_filename_component(_source ${_source} ABSOLUTE)
    get_filename_component(_file ${_source} NAME)
    zanth_spirv_module_name(${_file} _name)
    if(_name IN_LIST _names)
      message(FATAL_ERROR "zanth_spirv_modules(${target}): two sources are named ${_name}")
    endif()
    list(APPEND _names ${_name})
    set(_spv ${_out_dir}/${_file}.spv)
    set(_header ${_out_dir}/${_file}.h)
    set(_cpp ${_out_dir}/${_file}.cpp)
    add_custom_command(
      OUTPUT ${_spv} ${_header} ${_cpp}
      COMMAND ${CMAKE_COMMAND} -DGLSLANG=${ZANTH_GLSLANG_VALIDATOR} -DSPIRV_VAL=${ZANTH_SPIRV_VAL}
              -DSOURCE=${_source} -DSPV=${_spv} -DHEADER=${_header} -DCPP=${_cpp}
              -DDEPFILE=${_spv}.d -DNAME=${_name} -DNAMESPACE=${_arg_NAMESPACE}
              -DINCLUDE=${_arg_INCLUDE_PREFIX}/${_file}.h -DTARGET_ENV=${_arg_TARGET_ENV}
              "-DCOMPILE_OPTIONS=${_compile_options}" "-DVALIDATE_OPTIONS=${_validate_options}"
              -P ${ZANTH_SPIRV_MODULE_SCRIPT}
      DEPENDS ${_source} ${ZANTH_SPIRV_MODULE_SCRIPT}
      DEPFILE ${_spv}.d
      COMMENT "Compiling and checking the SPIR-V module ${_file}"
      VERBATIM)
    list(APPEND _sources ${_cpp})
  endforeach()

  add_library(${target} STATIC ${_sources})
  target_include_directories(${target} PUBLIC ${_include_root})
endfunction()
