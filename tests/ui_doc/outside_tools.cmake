# Outside judges of the drawing half: ImageMagick reads the rendered PNGs back, Python reads
# the fonts' own metrics; the fonts come from the resources folder the build fills.
find_program(ZANTH_CONVERT convert)
# Debian's own interpreter starts fastest; any other serves.
find_program(ZANTH_TEST_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT ZANTH_TEST_PYTHON)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(ZANTH_TEST_PYTHON ${Python3_EXECUTABLE})
endif()
add_dependencies(ui_doc_tests ui_fonts)
target_compile_definitions(ui_doc_tests PRIVATE
  ZANTH_CONVERT="${ZANTH_CONVERT}"
  ZANTH_PYTHON="${ZANTH_TEST_PYTHON}"
  ZANTH_UI_FONTS_DIR="${PROJECT_BINARY_DIR}/bin/resources/ui/fonts")
