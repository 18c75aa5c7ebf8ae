# The demo's chunk unpacker, compiled for the host as well, so that the tests run the
# same C against hand-made containers, the chunk encoder's and the demo ROMs' chunks.
add_library(demo_erz_native STATIC
  ${PROJECT_SOURCE_DIR}/resources/demo/boot/erz_unpack.c
  ${PROJECT_SOURCE_DIR}/resources/demo/boot/erz_method1.c
  ${PROJECT_SOURCE_DIR}/resources/demo/boot/erz_method2.c)
target_include_directories(demo_erz_native PRIVATE ${PROJECT_SOURCE_DIR}/resources/demo/include)
target_compile_options(demo_erz_native PRIVATE -Wall -Wextra -Wshadow)
if(ZANTH_WERROR)
  target_compile_options(demo_erz_native PRIVATE -Werror)
endif()
target_link_libraries(demo_tests PRIVATE demo_erz_native)
