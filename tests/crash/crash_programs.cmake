# Helper programs of the crash tests: a small game library (plain C, shared) and a driver that
# installs the crash handler, registers the library's functions as game functions and crashes in
# the way its command line asks.

add_library(zanth_crash_game SHARED ${CMAKE_CURRENT_SOURCE_DIR}/programs/crash_game.c)
# The project's warning set holds C++-only flags; the same checks for C.
target_compile_options(zanth_crash_game PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wformat=2)
if(ZANTH_WERROR)
  target_compile_options(zanth_crash_game PRIVATE -Werror)
endif()
# Built like a game library: without sanitizers (which would turn the planned faults into their own
# reports), unoptimised so every function keeps its own frame and its faulting access.
target_compile_options(zanth_crash_game PRIVATE -O0 -fno-sanitize=all)
target_link_options(zanth_crash_game PRIVATE -fno-sanitize=all)

add_executable(zanth_crash_driver ${CMAKE_CURRENT_SOURCE_DIR}/programs/crash_driver.cpp)
zanth_target_defaults(zanth_crash_driver)
target_include_directories(zanth_crash_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/programs)
target_link_libraries(zanth_crash_driver PRIVATE zanth_app zanth_crash_game)

add_dependencies(crash_tests zanth_crash_driver)
target_compile_definitions(crash_tests PRIVATE ZANTH_CRASH_DRIVER="$<TARGET_FILE:zanth_crash_driver>")
target_include_directories(crash_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/programs)
