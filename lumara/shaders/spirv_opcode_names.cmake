# The standard opcode names of SPIR-V, read from the core grammar of the SPIR-V headers package and
# turned into `Lumara::spirvOpcodeName` at build time. The same file runs as a script (cmake -P) that
# writes the table.

# Writes `output`: a C++ file whose spirvOpcodeName returns the grammar's name for each opcode (the
# first name where aliases share a number) and "Unknown" for any other number.
function(zanth_write_spirv_opcode_names grammar output)
  file(READ "${grammar}" text)
  string(REGEX MATCHALL "\"opname\" *: *\"[A-Za-z0-9_]+\",[^}]*\"opcode\" *: *[0-9]+" entries "${text}")
  list(LENGTH entries entry_count)
  if(entry_count LESS 300)
    message(FATAL_ERROR "${grammar}: only ${entry_count} instructions found; is this the SPIR-V core grammar?")
  endif()
  set(seen "")
  set(cases "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^\"opname\" *: *\"([A-Za-z0-9_]+)\".*$" "\\1" name "${entry}")
    string(REGEX REPLACE "^.*\"opcode\" *: *([0-9]+)$" "\\1" number "${entry}")
    if(NOT ";${seen};" MATCHES ";${number};")
      list(APPEND seen ${number})
      string(APPEND cases "    case ${number}: return \"${name}\";\n")
    endif()
  endforeach()
  set(content "// Generated from ${grammar}; do not edit.\n#include \"lumara/shaders/spirv_grammar.h\"\n\n")
  string(APPEND content "namespace Lumara {\n\nconst char* spirvOpcodeName(uint32_t opcode) {\n    switch (opcode) {\n")
  string(APPEND content "${cases}    default: return \"Unknown\";\n    }\n}\n\n} // namespace Lumara\n")
  file(WRITE "${output}" "${content}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  zanth_write_spirv_opcode_names("${GRAMMAR}" "${OUTPUT}")
else()
  find_file(ZANTH_SPIRV_CORE_GRAMMAR spirv.core.grammar.json PATH_SUFFIXES spirv/unified1
            HINTS ${SPIRV-Headers_DIR}/../../../include REQUIRED)
  set(ZANTH_SPIRV_OPCODE_NAMES "${CMAKE_CURRENT_BINARY_DIR}/generated/spirv_opcode_names.cpp"
      CACHE INTERNAL "Generated table of SPIR-V opcode names")
  add_custom_command(
    OUTPUT "${ZANTH_SPIRV_OPCODE_NAMES}"
    COMMAND ${CMAKE_COMMAND} -DGRAMMAR=${ZANTH_SPIRV_CORE_GRAMMAR} -DOUTPUT=${ZANTH_SPIRV_OPCODE_NAMES}
            -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS "${ZANTH_SPIRV_CORE_GRAMMAR}" "${CMAKE_CURRENT_LIST_FILE}"
    COMMENT "Turning the SPIR-V core grammar into the opcode-name table"
    VERBATIM)
  target_sources(zanth_lumara_shaders PRIVATE "${ZANTH_SPIRV_OPCODE_NAMES}")
endif()
