# The menu host's test of the resources folder the build fills reads its fonts and documents.
add_dependencies(ui_tests ui_fonts ui_documents)
