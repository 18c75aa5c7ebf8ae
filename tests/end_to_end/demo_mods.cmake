# The demo's fixture mods (resources/demo/mods): the MIPS side of "demo_probe" assembled by the cross
# compiler and packed by mod_pack, and its offline library built for the host in two interface
# versions. The tests zip the files into packages.
include(${PROJECT_SOURCE_DIR}/tools/mod_pack/mod_pack.cmake)
find_program(ZANTH_MIPS_GCC mips-linux-gnu-gcc REQUIRED)
set(_demo_mods ${PROJECT_SOURCE_DIR}/resources/demo/mods)
set(_probe_out ${CMAKE_CURRENT_BINARY_DIR}/demo_mods/demo_probe)
add_custom_command(OUTPUT ${_probe_out}.o
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/demo_mods
    COMMAND ${ZANTH_MIPS_GCC} -c -march=vr4300 -mabi=32 -mno-abicalls -fno-pic -G0
            -o ${_probe_out}.o ${_demo_mods}/demo_probe.S
    DEPENDS ${_demo_mods}/demo_probe.S
    COMMENT "Assembling the demo_probe mod")
add_custom_command(OUTPUT ${_probe_out}/mod_syms.bin ${_probe_out}/mod_binary.bin
    COMMAND mod_pack ${_probe_out}.o ${_demo_mods}/demo_probe.json ${_probe_out}
    DEPENDS mod_pack ${_probe_out}.o ${_demo_mods}/demo_probe.json
    COMMENT "Packing the demo_probe mod")
add_custom_target(demo_probe_files DEPENDS ${_probe_out}/mod_syms.bin ${_probe_out}/mod_binary.bin)
add_dependencies(end_to_end_tests demo_probe_files)
foreach(_version 1 2)
    add_library(demo_probe_native_v${_version} SHARED ${_demo_mods}/demo_probe_native.c)
    target_link_libraries(demo_probe_native_v${_version} PRIVATE zanth_sdk)
    target_compile_definitions(demo_probe_native_v${_version} PRIVATE DEMO_PROBE_API_VERSION=${_version})
    set_target_properties(demo_probe_native_v${_version} PROPERTIES C_VISIBILITY_PRESET hidden
                                                                    POSITION_INDEPENDENT_CODE ON)
    add_dependencies(end_to_end_tests demo_probe_native_v${_version})
endforeach()
target_compile_definitions(end_to_end_tests PRIVATE
    ZANTH_DEMO_PROBE_FILES="${_probe_out}"
    ZANTH_DEMO_PROBE_V1="$<TARGET_FILE:demo_probe_native_v1>"
    ZANTH_DEMO_PROBE_V2="$<TARGET_FILE:demo_probe_native_v2>")
target_link_libraries(end_to_end_tests PRIVATE zanth_mods)
