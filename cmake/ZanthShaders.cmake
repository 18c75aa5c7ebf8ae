# The build's shader step: GLSL compiled to SPIR-V by glslangValidator, optionally stripped of its
# debug information by spirv-opt, every module checked by spirv-val, and the bytes embedded in the
# program.
#
#   zanth_spirv_modules(<target>
#       SOURCES <file>...            GLSL sources; the stage comes from the extension (.vert, .frag,
#                                    .comp, .geom, .rgen, .rmiss, .rchit, ...)
#       [VARIANTS <variant>...]      more modules from one source with macros of their own, each
#                                    "<file>:<suffix>:<name[=value]>[,<name[=value]>...]"; the module
#                                    is named after "<file>.<suffix>" ("copy.frag:4:SAMPLES=4" ->
#                                    copyFrag4)
#       [STRIP_DEBUG]                strip names and lines from the modules (spirv-opt --strip-debug)
#       [OPTIMIZE]                   optimise the modules as well (spirv-opt -O): a driver that compiles
#                                    fewer instructions makes their pipelines sooner; implies STRIP_DEBUG
#       [ENTRY_POINTS <ext>=<name>...] the entry point of the modules of that extension, in place of
#                                    main (the source keeps its main: "comp=CSMain")
#       NAMESPACE <namespace>        C++ namespace of the arrays
#       [INCLUDE_PREFIX <folder>]    headers are included as "<folder>/<file>.h" (default: <target>)
#       [TARGET_ENV <env>]           glslang and spirv-val target environment (default: vulkan1.2)
#       [INCLUDE_DIRS <dir>...]      #include search path of the sources
#       [DEFINES <name[=value]>...]  macros defined for every source
#       [VALIDATE_OPTIONS <opt>...]  extra spirv-val options (such as --scalar-block-layout)
#       [LOWER <program target>])    readies specialisable modules for the run-time specialisation
#                                    optimiser: the program (spirv_lower) rewrites each module in
#                                    place after stripping and before spirv-val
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
  cmake_parse_arguments(PARSE_ARGV 1 _arg "STRIP_DEBUG;OPTIMIZE" "NAMESPACE;INCLUDE_PREFIX;TARGET_ENV;LOWER"
                        "SOURCES;VARIANTS;INCLUDE_DIRS;DEFINES;VALIDATE_OPTIONS;ENTRY_POINTS")
  if((NOT _arg_SOURCES AND NOT _arg_VARIANTS) OR NOT _arg_NAMESPACE)
    message(FATAL_ERROR "zanth_spirv_modules(${target}): SOURCES or VARIANTS, and NAMESPACE are required")
  endif()
  if(NOT _arg_INCLUDE_PREFIX)
    set(_arg_INCLUDE_PREFIX ${target})
  endif()
  if(NOT _arg_TARGET_ENV)
    set(_arg_TARGET_ENV vulkan1.2)
  endif()
  find_program(ZANTH_GLSLANG_VALIDATOR glslangValidator REQUIRED)
  find_program(ZANTH_SPIRV_VAL spirv-val REQUIRED)
  set(_spirv_opt "")
  if(_arg_STRIP_DEBUG OR _arg_OPTIMIZE)
    find_program(ZANTH_SPIRV_OPT spirv-opt REQUIRED)
    set(_spirv_opt ${ZANTH_SPIRV_OPT})
  endif()

  set(_lower "")
  set(_lower_target "")
  if(_arg_LOWER)
    set(_lower $<TARGET_FILE:${_arg_LOWER}>)
    set(_lower_target ${_arg_LOWER})
  endif()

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

  # Every module as "<source>:<output file stem>:<its own macros, comma-separated>".
  set(_modules "")
  foreach(_source IN LISTS _arg_SOURCES)
    get_filename_component(_source ${_source} ABSOLUTE)
    get_filename_component(_file ${_source} NAME)
    list(APPEND _modules "${_source}:${_file}:")
  endforeach()
  foreach(_variant IN LISTS _arg_VARIANTS)
    string(REPLACE ":" ";" _parts "${_variant}")
    list(LENGTH _parts _count)
    if(NOT _count EQUAL 3)
      message(FATAL_ERROR "zanth_spirv_modules(${target}): the variant ${_variant} is not <file>:<suffix>:<macros>")
    endif()
    list(GET _parts 0 _source)
    list(GET _parts 1 _suffix)
    list(GET _parts 2 _macros)
    get_filename_component(_source ${_source} ABSOLUTE)
    get_filename_component(_file ${_source} NAME)
    list(APPEND _modules "${_source}:${_file}.${_suffix}:${_macros}")
  endforeach()

  set(_sources "")
  set(_names "")
  foreach(_module IN LISTS _modules)
    string(REPLACE ":" ";" _parts "${_module}")
    list(GET _parts 0 _source)
    list(GET _parts 1 _file)
    list(GET _parts 2 _macros)
    set(_module_options "${_compile_options}")
    get_filename_component(_extension ${_source} LAST_EXT)
    string(SUBSTRING "${_extension}" 1 -1 _extension)
    foreach(_entry IN LISTS _arg_ENTRY_POINTS)
      if(_entry MATCHES "^${_extension}=(.+)$")
        set(_entry_options "-e|${CMAKE_MATCH_1}|--source-entrypoint|main")
        if(_module_options STREQUAL "")
          set(_module_options "${_entry_options}")
        else()
          string(APPEND _module_options "|${_entry_options}")
        endif()
      endif()
    endforeach()
    if(_macros)
      string(REPLACE "," ";" _macros "${_macros}")
      foreach(_macro IN LISTS _macros)
        if(_module_options STREQUAL "")
          set(_module_options "-D${_macro}")
        else()
          string(APPEND _module_options "|-D${_macro}")
        endif()
      endforeach()
    endif()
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
              -DSPIRV_OPT=${_spirv_opt} -DOPTIMIZE=${_arg_OPTIMIZE} -DLOWER=${_lower}
              -DSOURCE=${_source} -DSPV=${_spv} -DHEADER=${_header} -DCPP=${_cpp}
              -DDEPFILE=${_spv}.d -DNAME=${_name} -DNAMESPACE=${_arg_NAMESPACE}
              -DINCLUDE=${_arg_INCLUDE_PREFIX}/${_file}.h -DTARGET_ENV=${_arg_TARGET_ENV}
              "-DCOMPILE_OPTIONS=${_module_options}" "-DVALIDATE_OPTIONS=${_validate_options}"
              -P ${ZANTH_SPIRV_MODULE_SCRIPT}
      DEPENDS ${_source} ${ZANTH_SPIRV_MODULE_SCRIPT} ${_lower_target}
      DEPFILE ${_spv}.d
      COMMENT "Compiling and checking the SPIR-V module ${_file}"
      VERBATIM)
    list(APPEND _sources ${_cpp})
  endforeach()

  add_library(${target} STATIC ${_sources})
  target_include_directories(${target} PUBLIC ${_include_root})
endfunction()
