# The demo's fixture mods (resources/demo/mods): the MIPS side of "demo_probe" assembled by the cross
# compiler and packed by mod_pack, and its offline library built for the host in two interface
# versions, which the tests zip into packages; "demo_hooks" and "demo_listener" compiled by the cross
# compiler, packed by mod_pack and zipped with their manifests into packages that load translated.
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

set(_packages)
foreach(_mod demo_hooks demo_listener)
    set(_out ${CMAKE_CURRENT_BINARY_DIR}/demo_mods/${_mod})
    add_custom_command(OUTPUT ${_out}.o
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/demo_mods
        COMMAND ${ZANTH_MIPS_GCC} -c -march=vr4300 -mabi=32 -mno-abicalls -fno-pic -G0 -O2 -ffreestanding
                -std=c11 -Wall -Wextra -Werror -I${PROJECT_SOURCE_DIR}/resources/demo/include
                -o ${_out}.o ${_demo_mods}/${_mod}.c
        DEPENDS ${_demo_mods}/${_mod}.c ${PROJECT_SOURCE_DIR}/resources/demo/include/demo/results.h
        COMMENT "Compiling the ${_mod} mod")
    add_custom_command(OUTPUT ${_out}.nrm
        COMMAND mod_pack ${_out}.o ${_demo_mods}/${_mod}.json ${_out}
        COMMAND ${CMAKE_COMMAND} -E copy ${_demo_mods}/${_mod}.mod.json ${_out}/mod.json
        COMMAND ${CMAKE_COMMAND} -E rm -f ${_out}.nrm
        COMMAND ${CMAKE_COMMAND} -E chdir ${_out}
                ${CMAKE_COMMAND} -E tar cf ${_out}.nrm --format=zip mod.json mod_syms.bin mod_binary.bin
        DEPENDS mod_pack ${_out}.o ${_demo_mods}/${_mod}.json ${_demo_mods}/${_mod}.mod.json
        COMMENT "Packing the ${_mod} mod")
    list(APPEND _packages ${_out}.nrm)
endforeach()
add_custom_target(demo_hook_mods DEPENDS ${_packages})
add_dependencies(end_to_end_tests demo_hook_mods)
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
    ZANTH_DEMO_MODS="${CMAKE_CURRENT_BINARY_DIR}/demo_mods"
    ZANTH_DEMO_PROBE_V1="$<TARGET_FILE:demo_probe_native_v1>"
    ZANTH_DEMO_PROBE_V2="$<TARGET_FILE:demo_probe_native_v2>")
target_link_libraries(end_to_end_tests PRIVATE zanth_mods)
