# Debian's xmllint (libxml2-utils) is the outside judge of well-formedness.
find_program(ZANTH_XMLLINT xmllint)
target_compile_definitions(ui_doc_tests PRIVATE ZANTH_XMLLINT="${ZANTH_XMLLINT}")
