# The specialisation benchmark reads the raster pixel module that the build compiles and lowers from
# the shader tests' GLSL program.
set(_pixel_module ${CMAKE_CURRENT_BINARY_DIR}/modules/raster_pixel.spv)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/modules)
zanth_specialisable_spirv_module(${PROJECT_SOURCE_DIR}/tests/lumara_shaders/fixtures/raster_pixel.frag ${_pixel_module})
add_custom_target(zanth_bench_spirv_modules DEPENDS ${_pixel_module})
add_dependencies(zanth_bench zanth_bench_spirv_modules)
target_link_libraries(zanth_bench PRIVATE zanth_lumara_shaders PkgConfig::XXHASH)
target_compile_definitions(zanth_bench PRIVATE ZANTH_BENCH_PIXEL_MODULE="${_pixel_module}")
