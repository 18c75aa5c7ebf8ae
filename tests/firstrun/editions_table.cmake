# The edition-table generator is run by the tests on data files of their own.
target_compile_definitions(firstrun_tests PRIVATE ZANTH_CMAKE_COMMAND="${CMAKE_COMMAND}"
                                                  ZANTH_EDITION_TABLE_SCRIPT="${ZANTH_EDITION_TABLE_SCRIPT}")
