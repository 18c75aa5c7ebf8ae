# The audio-microcode translator the game-library build runs, "RSPVexil" in the build's
# resources/tools folder. It is a stand-in that serves the demo game's own audio command format.
add_executable(RSPVexil ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/asp_source.cpp)
target_include_directories(RSPVexil PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(RSPVexil PRIVATE zanth_translator_tool)
zanth_target_defaults(RSPVexil)
set_target_properties(RSPVexil PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin/resources/tools)
