# The reload checks read the controls file in a fresh process: a small program that loads it
# and prints the table; the start-up check runs the program itself.
add_executable(input_controls_probe ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/controls_probe.cpp)
zanth_target_defaults(input_controls_probe)
zanth_executable_extras(input_controls_probe)
target_link_libraries(input_controls_probe PRIVATE zanth_input)
add_dependencies(input_tests input_controls_probe zanth)
target_compile_definitions(input_tests PRIVATE
  ZANTH_CONTROLS_PROBE="$<TARGET_FILE:input_controls_probe>"
  ZANTH_PROGRAM="$<TARGET_FILE:zanth>")
# The backup checks need a process whose run has made no edit yet: a small program that runs the
# edits it is given on a settings folder.
add_executable(input_edit_runner ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/edit_runner.cpp)
zanth_target_defaults(input_edit_runner)
zanth_executable_extras(input_edit_runner)
target_link_libraries(input_edit_runner PRIVATE zanth_input)
add_dependencies(input_tests input_edit_runner)
target_compile_definitions(input_tests PRIVATE ZANTH_EDIT_RUNNER="$<TARGET_FILE:input_edit_runner>")
