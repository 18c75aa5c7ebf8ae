# A process killed with SIGKILL in the middle of a burst of saves leaves every save file either old
# or new: a small driver writes saves without pause, a script kills it at random moments and checks.
add_executable(save_burst ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/save_burst.cpp)
zanth_target_defaults(save_burst)
target_link_libraries(save_burst PRIVATE zanth_runtime)
add_dependencies(runtime_tests save_burst)
add_test(NAME runtime_save_survives_kill
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/save_kill.sh $<TARGET_FILE:save_burst>
                 ${CMAKE_CURRENT_BINARY_DIR}/save_kill)
set_tests_properties(runtime_save_survives_kill PROPERTIES LABELS runtime_tests TIMEOUT 120)
