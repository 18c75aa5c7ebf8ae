# Outside judges of the drawing half: ImageMagick reads the rendered PNGs back, Python reads
# the fonts' own metrics; the fonts come from the resources folder the build fills.
find_program(ZANTH_CONVERT convert)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_dependencies(ui_doc_tests ui_fonts)
target_compile_definitions(ui_doc_tests PRIVATE
  ZANTH_CONVERT="${ZANTH_CONVERT}"
  ZANTH_PYTHON="${Python3_EXECUTABLE}"
  ZANTH_UI_FONTS_DIR="${PROJECT_BINARY_DIR}/bin/resources/ui/fonts")
