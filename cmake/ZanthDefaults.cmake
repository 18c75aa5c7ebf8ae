# Compiler settings every target of the project shares.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# lld links the build's many test programs several times faster than the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" ZANTH_HAVE_LLD)
if(ZANTH_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

set(ZANTH_SANITIZE_FLAGS "")
if(ZANTH_SANITIZE STREQUAL "address")
  set(ZANTH_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(ZANTH_SANITIZE STREQUAL "thread")
  set(ZANTH_SANITIZE_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT ZANTH_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZANTH_SANITIZE must be empty, 'address' or 'thread'")
endif()
if(ZANTH_SANITIZE_FLAGS)
  add_compile_options(${ZANTH_SANITIZE_FLAGS})
  add_link_options(${ZANTH_SANITIZE_FLAGS})
endif()

# A sanitizer build of the Debug configuration optimises the project's code a little: its tests run
# several times faster than at -O0 and the sanitizers find as much. The test programs' own code is
# built at -O0 in every build (see zanth_test_code_defaults).
if(ZANTH_SANITIZE_FLAGS AND CMAKE_BUILD_TYPE STREQUAL "Debug")
  # The instrumentation leaves GCC's flow analysis guessing: it warns of values "maybe used
  # uninitialized" that are not (the plain build checks that warning without the instrumentation).
  add_compile_options(-O1 -Wno-maybe-uninitialized)
endif()

# What the code of a test program (not the project's libraries it links) compiles with: -O0 halves its
# compile time, the larger part of a build with tests, and the work a test measures or waits for runs in
# the optimised libraries and programs it starts.
function(zanth_test_code_defaults target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# Adds what every executable of the build needs: the suppressions of races and leaks inside system
# libraries and the runtimes' default options in the sanitizer builds (the runtimes read them from the
# executable itself).
function(zanth_executable_extras target)
  if(ZANTH_SANITIZE STREQUAL "thread")
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/thread_sanitizer_suppressions.cpp
                                     ${PROJECT_SOURCE_DIR}/cmake/thread_sanitizer_options.cpp)
  elseif(ZANTH_SANITIZE STREQUAL "address")
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/leak_sanitizer_suppressions.cpp
                                     ${PROJECT_SOURCE_DIR}/cmake/address_sanitizer_options.cpp)
  endif()
endfunction()

# Applies the project's warning set to one target.
function(zanth_target_defaults target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Wformat=2 -Wimplicit-fallthrough -Wno-missing-field-initializers)
  if(ZANTH_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Declares a subsystem library from the sources of one folder (not recursive), less
# the files named after EXCLUDE. Extra rules of the folder go in *.cmake files beside
# its CMakeLists.txt.
function(zanth_subsystem_library target folder)
  cmake_parse_arguments(PARSE_ARGV 2 _arg "" "" "EXCLUDE")
  file(GLOB _sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.c)
  foreach(_excluded IN LISTS _arg_EXCLUDE)
    list(REMOVE_ITEM _sources ${folder}/${_excluded})
  endforeach()
  if(NOT _sources)
    # A subsystem whose code has not landed yet still gives its dependants a target.
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${_empty} "")
    set(_sources ${_empty})
  endif()
  add_library(${target} STATIC ${_sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  zanth_target_defaults(${target})
endfunction()

# Pulls in the *.cmake fragments of the current folder, sorted by name.
macro(zanth_include_fragments)
  file(GLOB _fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _fragments)
  foreach(_fragment IN LISTS _fragments)
    include(${_fragment})
  endforeach()
endmacro()

# Builds the libFuzzer program `name` with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# apart from the project's compiler, from SOURCES, rebuilt when DEPENDS change, linked with the
# LINK flags; sets `name`_PATH in the caller to the program. Nothing is built (and the variable is
# empty) without clang or in a sanitizer build: the fuzzer brings its own sanitizers.
function(zanth_libfuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "" "SOURCES;DEPENDS;LINK")
  set(${name}_PATH "" PARENT_SCOPE)
  if(NOT ZANTH_SANITIZE STREQUAL "")
    return()
  endif()
  find_program(ZANTH_CLANGXX NAMES clang++ clang++-14)
  if(NOT ZANTH_CLANGXX)
    message(STATUS "clang++ not found: ${name} is skipped")
    return()
  endif()
  set(_fuzzer ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_custom_command(
    OUTPUT ${_fuzzer}
    COMMAND ${ZANTH_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
            -I${PROJECT_SOURCE_DIR} ${_arg_SOURCES} ${_arg_LINK} -o ${_fuzzer}
    DEPENDS ${_arg_SOURCES} ${_arg_DEPENDS}
    COMMENT "Building ${name} with clang"
    VERBATIM)
  add_custom_target(${name}_build ALL DEPENDS ${_fuzzer})
  set(${name}_PATH ${_fuzzer} PARENT_SCOPE)
endfunction()

# Registers a libFuzzer program's two runs in a folder of their own: `name`_short, which every plain
# build's ctest replays (SHORT says how long, e.g. -runs=20000, with its -max_len), and `name`, ten
# minutes growing a corpus there, for the nightly job (LONG holds its -max_len). Both take OPTIONS and
# start from the SEEDS folders; LABEL is the suite's label.
function(zanth_fuzz_runs name)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "FUZZER;LABEL;SHORT_TIMEOUT" "SHORT;LONG;OPTIONS;SEEDS")
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}-run)
  file(MAKE_DIRECTORY ${_dir}/corpus)
  add_test(NAME ${name}_short
    COMMAND ${_arg_FUZZER} ${_arg_SHORT} ${_arg_OPTIONS} -artifact_prefix=${_dir}/ ${_arg_SEEDS}
    WORKING_DIRECTORY ${_dir})
  set_tests_properties(${name}_short PROPERTIES LABELS "${_arg_LABEL};fuzz" TIMEOUT ${_arg_SHORT_TIMEOUT})
  add_test(NAME ${name}
    COMMAND ${_arg_FUZZER} -max_total_time=600 ${_arg_LONG} ${_arg_OPTIONS} -artifact_prefix=${_dir}/ ${_dir}/corpus
            ${_arg_SEEDS}
    WORKING_DIRECTORY ${_dir})
  set_tests_properties(${name} PROPERTIES LABELS "${_arg_LABEL};fuzz;nightly" TIMEOUT 900)
endfunction()
