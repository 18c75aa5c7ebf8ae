# The suite's SPIR-V modules: the assembly files of modules/ assembled by spirv-as, and the GLSL
# fixtures compiled and lowered by the build's own step for specialisable modules. The tests also
# run spirv-as, spirv-val and spirv-dis themselves as outside checks.
find_program(ZANTH_SPIRV_AS spirv-as REQUIRED)
find_program(ZANTH_SPIRV_DIS spirv-dis REQUIRED)
set(ZANTH_SPIRV_FIXTURE_DIR ${CMAKE_CURRENT_BINARY_DIR}/modules)
file(MAKE_DIRECTORY ${ZANTH_SPIRV_FIXTURE_DIR})

file(GLOB _assembly CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/modules/*.spvasm)
set(_modules "")
foreach(_source IN LISTS _assembly)
  get_filename_component(_name ${_source} NAME_WE)
  set(_module ${ZANTH_SPIRV_FIXTURE_DIR}/${_name}.spv)
  add_custom_command(
    OUTPUT ${_module}
    COMMAND ${ZANTH_SPIRV_AS} --target-env spv1.3 -o ${_module} ${_source}
    DEPENDS ${_source}
    VERBATIM)
  list(APPEND _modules ${_module})
endforeach()
foreach(_name raster_pixel)
  set(_module ${ZANTH_SPIRV_FIXTURE_DIR}/${_name}.spv)
  zanth_specialisable_spirv_module(${CMAKE_CURRENT_SOURCE_DIR}/fixtures/${_name}.frag ${_module})
  list(APPEND _modules ${_module} ${_module}.glslang.spv)
endforeach()
set(ZANTH_SPIRV_FIXTURES "${_modules}" CACHE INTERNAL "SPIR-V modules of the shader tests")
add_custom_target(lumara_shaders_fixtures DEPENDS ${_modules})
add_dependencies(lumara_shaders_tests lumara_shaders_fixtures)
target_compile_definitions(lumara_shaders_tests PRIVATE
  ZANTH_SPIRV_FIXTURE_DIR="${ZANTH_SPIRV_FIXTURE_DIR}"
  ZANTH_SPIRV_AS="${ZANTH_SPIRV_AS}"
  ZANTH_SPIRV_VAL="${ZANTH_SPIRV_VAL}"
  ZANTH_SPIRV_DIS="${ZANTH_SPIRV_DIS}"
  ZANTH_GLSLANG="${ZANTH_GLSLANG}"
  ZANTH_SPIRV_LOWER="$<TARGET_FILE:spirv_lower>")
add_dependencies(lumara_shaders_tests spirv_lower)
