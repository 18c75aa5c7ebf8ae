# The mod packer over a MIPS object built from a fixture with the cross compiler.
include(${PROJECT_SOURCE_DIR}/tools/mod_pack/mod_pack.cmake)
find_program(ZANTH_MIPS_GCC mips-linux-gnu-gcc REQUIRED)
find_program(ZANTH_MIPS_OBJDUMP mips-linux-gnu-objdump REQUIRED)
set(_packed_object ${CMAKE_CURRENT_BINARY_DIR}/packed_mod.o)
add_custom_command(OUTPUT ${_packed_object}
    COMMAND ${ZANTH_MIPS_GCC} -c -O2 -march=vr4300 -mabi=32 -mno-abicalls -fno-pic -G0
            -o ${_packed_object} ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/packed_mod.c
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/packed_mod.c
    COMMENT "Compiling the packed mod fixture for MIPS")
add_custom_target(mods_packed_object DEPENDS ${_packed_object})
add_dependencies(mods_tests mods_packed_object)
target_link_libraries(mods_tests PRIVATE zanth_mod_pack)
target_compile_definitions(mods_tests PRIVATE
    ZANTH_PACKED_OBJECT="${_packed_object}"
    ZANTH_PACKED_SIDECAR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/packed_mod.json"
    ZANTH_MIPS_OBJDUMP="${ZANTH_MIPS_OBJDUMP}")
