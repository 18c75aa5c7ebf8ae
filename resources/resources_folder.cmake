# The resources folder beside the program (build/bin/resources), where the first-run build finds
# what it needs: the class recipes ("classes/<class>/"), the game-library sources ("sdk/") and the
# translator tools ("tools/", built there by their own targets). The recipes' symbol files are
# written from the demo's linked ELFs, so they always match the ROMs built beside them.
include(${PROJECT_SOURCE_DIR}/tools/rspvexil/rspvexil.cmake)

set(ZANTH_RESOURCES_OUT ${PROJECT_BINARY_DIR}/bin/resources)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(ZANTH_MIPS_READELF mips-linux-gnu-readelf REQUIRED)

set(_resource_outputs)
file(GLOB_RECURSE _sdk_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_LIST_DIR}
     ${CMAKE_CURRENT_LIST_DIR}/sdk/*)
file(GLOB _class_files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${CMAKE_CURRENT_LIST_DIR}
     ${CMAKE_CURRENT_LIST_DIR}/classes/*/*)
foreach(_file IN LISTS _sdk_files _class_files)
  add_custom_command(OUTPUT ${ZANTH_RESOURCES_OUT}/${_file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/${_file} ${ZANTH_RESOURCES_OUT}/${_file}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${_file}
    COMMENT "Placing resources/${_file}" VERBATIM)
  list(APPEND _resource_outputs ${ZANTH_RESOURCES_OUT}/${_file})
endforeach()

foreach(_class us11 us10)
  set(_syms ${ZANTH_RESOURCES_OUT}/classes/${_class}/zanth1.host.syms.toml)
  add_custom_command(OUTPUT ${_syms}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZANTH_RESOURCES_OUT}/classes/${_class}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/classes/gen_host_syms.py ${ZANTH_MIPS_READELF}
            ${ZANTH_DEMO_OUT}/demo-${_class}.elf ${CMAKE_CURRENT_LIST_DIR}/demo/layout.txt
            ${_class} ${_syms}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/classes/gen_host_syms.py ${ZANTH_DEMO_OUT}/demo-${_class}.elf
            ${CMAKE_CURRENT_LIST_DIR}/demo/layout.txt
    COMMENT "Writing the ${_class} recipe's symbols" VERBATIM)
  list(APPEND _resource_outputs ${_syms})
endforeach()

add_custom_target(resources_folder ALL DEPENDS ${_resource_outputs} N64Vexil RSPVexil)
