# spirv_lower: the build step that readies a specialisable SPIR-V module for the run-time
# specialisation optimiser (lowering of OpSpecConstantOp, then the optimiser's own parse as a check).
# The lowering is a library of its own so that tests can drive it directly.
add_library(zanth_spirv_lower STATIC ${CMAKE_CURRENT_LIST_DIR}/spec_constant_lowering.cpp)
target_include_directories(zanth_spirv_lower PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zanth_spirv_lower PUBLIC zanth_lumara_shaders)
zanth_target_defaults(zanth_spirv_lower)

add_executable(spirv_lower ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(spirv_lower PRIVATE zanth_spirv_lower)
zanth_target_defaults(spirv_lower)
zanth_executable_extras(spirv_lower)

# Adds the build command that lowers the module `input` (a .spv file) into `output`. A module the
# optimiser cannot take fails the build with the parser's message.
function(zanth_lower_spirv_module input output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND spirv_lower ${input} ${output}
    DEPENDS spirv_lower ${input}
    COMMENT "Lowering the specialisation-constant operations of ${input}"
    VERBATIM)
endfunction()
