# The shared headers compiled as C, the way the game library's generated sources use them.
add_library(runtime_c_fixture STATIC ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/context_from_c.c)
target_link_libraries(runtime_c_fixture PRIVATE zanth_sdk)
# Full debug information, with every type the shared headers declare, whatever the build's own level:
# the layout check below reads the register file's type from it.
target_compile_options(runtime_c_fixture PRIVATE -Wall -Wextra -Wpedantic -g -fno-eliminate-unused-debug-types)
if(ZANTH_WERROR)
  target_compile_options(runtime_c_fixture PRIVATE -Werror)
endif()
target_link_libraries(runtime_tests PRIVATE runtime_c_fixture)

# The debugger's view of the register file in a built binary: field offsets and total size.
find_program(ZANTH_GDB gdb)
if(ZANTH_GDB)
  add_test(NAME runtime_context_layout_in_gdb
           COMMAND ${CMAKE_COMMAND} -DGDB=${ZANTH_GDB} -DBINARY=$<TARGET_FILE:runtime_tests>
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check_context_layout.cmake)
  set_tests_properties(runtime_context_layout_in_gdb PROPERTIES LABELS runtime_tests)
else()
  message(WARNING "gdb not found (tools/setup.sh installs it): the register-file layout check in gdb is left out")
endif()
