# The process-level tests run the program itself; the library tests load a small library.
add_dependencies(host_tests zanth)
add_library(host_test_answer_library MODULE ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/answer_library.cpp)
add_dependencies(host_tests host_test_answer_library)
target_compile_definitions(host_tests PRIVATE
  ZANTH_PROGRAM="$<TARGET_FILE:zanth>"
  ZANTH_TEST_LIBRARY="$<TARGET_FILE:host_test_answer_library>")
