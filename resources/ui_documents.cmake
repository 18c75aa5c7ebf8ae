# The menus' documents and style sheet in the resources folder (build/bin/resources/ui).
set(_ui_out ${PROJECT_BINARY_DIR}/bin/resources/ui)
set(_ui_document_outputs)
foreach(_file settings.rml hint.rml notice.rml menu.rcss)
  add_custom_command(OUTPUT ${_ui_out}/${_file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/ui/${_file} ${_ui_out}/${_file}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/ui/${_file}
    COMMENT "Placing resources/ui/${_file}" VERBATIM)
  list(APPEND _ui_document_outputs ${_ui_out}/${_file})
endforeach()
add_custom_target(ui_documents ALL DEPENDS ${_ui_document_outputs})
