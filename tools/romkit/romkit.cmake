# romkit: the demo ROM assembler, a host program that the build runs to make the demo
# ROMs. Its assembly logic is a library of its own so that tests can drive it with
# any chunk packer; the program packs with the project's chunk encoder.
add_library(zanth_romkit STATIC ${CMAKE_CURRENT_LIST_DIR}/rom_image.cpp)
target_include_directories(zanth_romkit PUBLIC ${PROJECT_SOURCE_DIR})
zanth_target_defaults(zanth_romkit)

add_executable(romkit ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(romkit PRIVATE zanth_romkit zanth_firstrun)
zanth_target_defaults(romkit)
