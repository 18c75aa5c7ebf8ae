# The menu's fonts in the resources folder (build/bin/resources/ui/fonts): Debian's
# fonts-lato and, as the emoji fallback face, fonts-symbola (monochrome), under the names the
# menu loads, with the packages' licences beside them; and the button-prompt face, built from
# the outlines in ui/prompt_font by fontTools (python3-fonttools).
set(ZANTH_UI_FONTS_OUT ${PROJECT_BINARY_DIR}/bin/resources/ui/fonts)
set(ZANTH_LATO_DIR /usr/share/fonts/truetype/lato CACHE PATH "Folder of Debian's fonts-lato files")
set(ZANTH_LATO_COPYRIGHT /usr/share/doc/fonts-lato/copyright CACHE FILEPATH "Licence of fonts-lato")

set(_font_outputs)
if(EXISTS ${ZANTH_LATO_DIR}/Lato-Regular.ttf)
  foreach(_style Regular Italic Bold BoldItalic)
    set(_out ${ZANTH_UI_FONTS_OUT}/LatoLatin-${_style}.ttf)
    add_custom_command(OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -E copy ${ZANTH_LATO_DIR}/Lato-${_style}.ttf ${_out}
      DEPENDS ${ZANTH_LATO_DIR}/Lato-${_style}.ttf
      COMMENT "Placing resources/ui/fonts/LatoLatin-${_style}.ttf" VERBATIM)
    list(APPEND _font_outputs ${_out})
  endforeach()
  if(EXISTS ${ZANTH_LATO_COPYRIGHT})
    add_custom_command(OUTPUT ${ZANTH_UI_FONTS_OUT}/LatoLatin-LICENSE.txt
      COMMAND ${CMAKE_COMMAND} -E copy ${ZANTH_LATO_COPYRIGHT} ${ZANTH_UI_FONTS_OUT}/LatoLatin-LICENSE.txt
      DEPENDS ${ZANTH_LATO_COPYRIGHT} VERBATIM)
    list(APPEND _font_outputs ${ZANTH_UI_FONTS_OUT}/LatoLatin-LICENSE.txt)
  endif()
else()
  message(WARNING "fonts-lato is not installed (tools/setup.sh installs it): the menu's fonts are left out")
endif()

set(ZANTH_SYMBOLA_FONT /usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf CACHE FILEPATH "Debian's fonts-symbola face")
set(ZANTH_SYMBOLA_COPYRIGHT /usr/share/doc/fonts-symbola/copyright CACHE FILEPATH "Licence of fonts-symbola")
if(EXISTS ${ZANTH_SYMBOLA_FONT} AND EXISTS ${ZANTH_SYMBOLA_COPYRIGHT})
  foreach(_pair "${ZANTH_SYMBOLA_FONT}|NotoEmoji-Regular.ttf" "${ZANTH_SYMBOLA_COPYRIGHT}|NotoEmoji-LICENSE.txt")
    string(REPLACE "|" ";" _pair ${_pair})
    list(GET _pair 0 _from)
    list(GET _pair 1 _name)
    add_custom_command(OUTPUT ${ZANTH_UI_FONTS_OUT}/${_name}
      COMMAND ${CMAKE_COMMAND} -E copy ${_from} ${ZANTH_UI_FONTS_OUT}/${_name}
      DEPENDS ${_from}
      COMMENT "Placing resources/ui/fonts/${_name}" VERBATIM)
    list(APPEND _font_outputs ${ZANTH_UI_FONTS_OUT}/${_name})
  endforeach()
else()
  message(WARNING "fonts-symbola is not installed (tools/setup.sh installs it): the menu's emoji face is left out")
endif()

# fontTools comes from Debian's python3-fonttools, which a Python of its own (a virtual
# environment, pyenv) may not see: the system's interpreter is tried after the build's.
set(_prompt_python)
foreach(_python ${Python3_EXECUTABLE} /usr/bin/python3)
  execute_process(COMMAND ${_python} -c "import fontTools" RESULT_VARIABLE _status OUTPUT_QUIET ERROR_QUIET)
  if(_status EQUAL 0)
    set(_prompt_python ${_python})
    break()
  endif()
endforeach()
set(_prompt_dir ${CMAKE_CURRENT_LIST_DIR}/ui/prompt_font)
if(_prompt_python)
  add_custom_command(OUTPUT ${ZANTH_UI_FONTS_OUT}/promptfont.ttf
    COMMAND ${_prompt_python} ${_prompt_dir}/make_prompt_font.py ${_prompt_dir}/glyphs.txt ${ZANTH_UI_FONTS_OUT}/promptfont.ttf
    DEPENDS ${_prompt_dir}/make_prompt_font.py ${_prompt_dir}/glyphs.txt
    COMMENT "Building resources/ui/fonts/promptfont.ttf" VERBATIM)
  list(APPEND _font_outputs ${ZANTH_UI_FONTS_OUT}/promptfont.ttf)
else()
  message(WARNING "python3-fonttools is not installed (tools/setup.sh installs it): the menu's prompt face is left out")
endif()
add_custom_target(ui_fonts ALL DEPENDS ${_font_outputs})
