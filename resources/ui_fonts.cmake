# The menu's fonts in the resources folder (build/bin/resources/ui/fonts): Debian's
# fonts-lato under the names the menu loads, with the package's licence beside them.
# The emoji and prompt faces have no Debian package and stay absent.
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
add_custom_target(ui_fonts ALL DEPENDS ${_font_outputs})
