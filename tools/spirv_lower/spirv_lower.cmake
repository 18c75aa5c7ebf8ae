# spirv_lower: the build step that readies a specialisable SPIR-V module for the run-time
# specialisation optimiser (lowering of OpSpecConstantOp, then the optimiser's own parse as a check).
# The lowering is a library of its own so that tests can drive it directly.
add_library(zanth_spirv_lower STATIC ${CMAKE_CURRENT_LIST_DIR}/spec_constant_lowering.cpp)
target_include_directories(zanth_spirv_lower PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zanth_spirv_lower PUBLIC zanth_lumara_shaders)
zanth_target_defaults(zanth_spirv_lower)

add_executable(spirv_lower ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(spirv_lower PRIVATE zanth_spirv_lower zanth_platform)
zanth_target_defaults(spirv_lower)
zanth_executable_extras(spirv_lower)

find_program(ZANTH_GLSLANG glslangValidator REQUIRED)
find_program(ZANTH_SPIRV_VAL spirv-val REQUIRED)

# Compiles the GLSL program `source` into the specialisable module `output`: glslang for Vulkan 1.1
# (kept beside it as `output`.glslang.spv), the lowering, and spirv-val. A failing step fails the build
# and leaves no output.
function(zanth_specialisable_spirv_module source output)
  set(_compiled ${output}.glslang.spv)
  add_custom_command(
    OUTPUT ${_compiled}
    COMMAND ${ZANTH_GLSLANG} -V --target-env vulkan1.1 -o ${_compiled} ${source}
    DEPENDS ${source}
    COMMENT "Compiling ${source}"
    VERBATIM)
  add_custom_command(
    OUTPUT ${output}
    COMMAND spirv_lower ${_compiled} ${output}.tmp
    COMMAND ${ZANTH_SPIRV_VAL} --target-env vulkan1.1 ${output}.tmp
    COMMAND ${CMAKE_COMMAND} -E rename ${output}.tmp ${output}
    DEPENDS spirv_lower ${_compiled}
    COMMENT "Lowering the specialisation-constant operations of ${_compiled}"
    VERBATIM)
endfunction()
