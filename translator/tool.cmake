# The translator tool the game-library build runs: a library of its recipe reader and source writer
# (shared with the tests) and the "N64Vexil" executable in the build's resources/tools folder.
file(GLOB _tool_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tool/*.cpp)
list(REMOVE_ITEM _tool_sources ${CMAKE_CURRENT_SOURCE_DIR}/tool/main.cpp)
add_library(zanth_translator_tool STATIC ${_tool_sources})
target_link_libraries(zanth_translator_tool PUBLIC zanth_translator zanth_sdk)
zanth_target_defaults(zanth_translator_tool)

add_executable(N64Vexil ${CMAKE_CURRENT_SOURCE_DIR}/tool/main.cpp)
target_link_libraries(N64Vexil PRIVATE zanth_translator_tool)
zanth_target_defaults(N64Vexil)
set_target_properties(N64Vexil PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin/resources/tools)
