# mod_pack: makes a code mod's symbol and section files from a MIPS relocatable object and a JSON
# sidecar, for the demo's fixture mods and the tests. Its logic is a library that tests drive.
include_guard(GLOBAL)
add_library(zanth_mod_pack STATIC ${CMAKE_CURRENT_LIST_DIR}/elf_object.cpp ${CMAKE_CURRENT_LIST_DIR}/mod_pack.cpp)
target_include_directories(zanth_mod_pack PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zanth_mod_pack PUBLIC zanth_translator nlohmann_json::nlohmann_json)
zanth_target_defaults(zanth_mod_pack)

add_executable(mod_pack ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(mod_pack PRIVATE zanth_mod_pack)
zanth_target_defaults(mod_pack)
