# The demo game: our own MIPS sources, compiled for the console's processor and
# linked at the "us11" and "us10" code layouts, then assembled by romkit into the
# three demo ROMs (with their .v64 and .n64 forms) in <build>/demo.

find_program(ZANTH_MIPS_GCC mips-linux-gnu-gcc)
find_program(ZANTH_MIPS_LD mips-linux-gnu-ld)
find_program(ZANTH_MIPS_OBJCOPY mips-linux-gnu-objcopy)
find_program(ZANTH_MIPS_OBJDUMP mips-linux-gnu-objdump)
find_program(ZANTH_MIPS_NM mips-linux-gnu-nm)
find_package(Python3 COMPONENTS Interpreter REQUIRED)
foreach(_tool ZANTH_MIPS_GCC ZANTH_MIPS_LD ZANTH_MIPS_OBJCOPY ZANTH_MIPS_OBJDUMP ZANTH_MIPS_NM)
  if(NOT ${_tool})
    message(FATAL_ERROR "The demo game needs gcc-mips-linux-gnu and binutils-mips-linux-gnu (tools/setup.sh installs them).")
  endif()
endforeach()

include(${PROJECT_SOURCE_DIR}/tools/romkit/romkit.cmake)

set(ZANTH_DEMO_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ZANTH_DEMO_OUT ${PROJECT_BINARY_DIR}/demo)
set(_demo ${ZANTH_DEMO_DIR})
set(_out ${ZANTH_DEMO_OUT})
# Made at configure time: not every generator creates an output's folder before its command runs.
file(MAKE_DIRECTORY ${_out})

set(_mips_flags
  -march=vr4300 -mabi=32 -mno-abicalls -fno-pic -G0 -ffreestanding -nostdlib
  -Os -std=c11 -ffunction-sections -fdata-sections -fno-common -mno-check-zero-division
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
  -Wall -Wextra -Werror -I${_demo}/include)

file(GLOB _demo_headers CONFIGURE_DEPENDS ${_demo}/include/*.h ${_demo}/include/demo/*.h)
set(_demo_objects)
# The linker scripts pick the boot segment's objects by these folder names.
foreach(_part boot os game)
  file(GLOB _sources CONFIGURE_DEPENDS ${_demo}/${_part}/*.c ${_demo}/${_part}/*.S)
  foreach(_src IN LISTS _sources)
    get_filename_component(_name ${_src} NAME_WE)
    set(_obj ${_out}/obj/zdemo_${_part}/${_name}.o)
    add_custom_command(OUTPUT ${_obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_out}/obj/zdemo_${_part}
      COMMAND ${ZANTH_MIPS_GCC} ${_mips_flags} -c ${_src} -o ${_obj}
      DEPENDS ${_src} ${_demo_headers}
      COMMENT "Compiling demo ${_part}/${_name} for MIPS"
      VERBATIM)
    list(APPEND _demo_objects ${_obj})
  endforeach()
endforeach()

# The code layouts, as layout.txt gives them: class, main image address, size,
# ROM offset and chunk-table offset.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_demo}/layout.txt)
file(STRINGS ${_demo}/layout.txt _layout_lines REGEX "^layout ")
set(ZANTH_DEMO_ELFS)
foreach(_line IN LISTS _layout_lines)
  string(REGEX REPLACE " +" ";" _fields "${_line}")
  list(GET _fields 1 _class)
  list(GET _fields 2 _main_vram)
  list(GET _fields 3 _main_size)
  list(GET _fields 4 _main_rom)
  list(GET _fields 5 _chunk_table)
  set(ZANTH_DEMO_${_class}_MAIN_ROM ${_main_rom})
  set(ZANTH_DEMO_${_class}_MAIN_SIZE ${_main_size})
  set(ZANTH_DEMO_${_class}_CHUNK_TABLE ${_chunk_table})

  set(_ld ${_out}/demo-${_class}.ld)
  set(_elf ${_out}/demo-${_class}.elf)
  add_custom_command(OUTPUT ${_ld}
    COMMAND Python3::Interpreter ${_demo}/gen_linker_script.py ${_demo}/layout.txt ${_class} ${_ld}
    DEPENDS ${_demo}/gen_linker_script.py ${_demo}/layout.txt
    COMMENT "Writing the demo's ${_class} linker script"
    VERBATIM)
  add_custom_command(OUTPUT ${_elf} ${_out}/demo-${_class}.boot.bin ${_out}/demo-${_class}.main.bin
                            ${_out}/demo-${_class}.objdump.txt ${_out}/demo-${_class}.nm.txt
    COMMAND ${ZANTH_MIPS_LD} -T ${_ld} --orphan-handling=error --no-warn-rwx-segments
            -Map ${_out}/demo-${_class}.map -o ${_elf} ${_demo_objects}
    COMMAND ${ZANTH_MIPS_OBJCOPY} -O binary -j .boot ${_elf} ${_out}/demo-${_class}.boot.bin
    COMMAND ${ZANTH_MIPS_OBJCOPY} -O binary -j .main ${_elf} ${_out}/demo-${_class}.main.bin
    COMMAND ${CMAKE_COMMAND} -DTOOL=${ZANTH_MIPS_OBJDUMP} "-DARGS=-d|${_elf}"
            -DOUTPUT=${_out}/demo-${_class}.objdump.txt -P ${PROJECT_SOURCE_DIR}/cmake/run_to_file.cmake
    COMMAND ${CMAKE_COMMAND} -DTOOL=${ZANTH_MIPS_NM} "-DARGS=${_elf}"
            -DOUTPUT=${_out}/demo-${_class}.nm.txt -P ${PROJECT_SOURCE_DIR}/cmake/run_to_file.cmake
    DEPENDS ${_ld} ${_demo_objects} ${PROJECT_SOURCE_DIR}/cmake/run_to_file.cmake
    COMMENT "Linking the demo game at the ${_class} layout"
    VERBATIM)
  list(APPEND ZANTH_DEMO_ELFS ${_elf})
endforeach()
add_custom_target(demo_elfs ALL DEPENDS ${ZANTH_DEMO_ELFS})

# The demo's editions come from the project's own edition data (the default file,
# even when ZANTH_EDITIONS_FILE names another table): one ROM per row, named after the
# row's short id, with its header name, game code and revision. The row's code layout
# must be the one the demo is linked at.
set(ZANTH_DEMO_EDITIONS ${PROJECT_SOURCE_DIR}/resources/editions/editions.tsv)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZANTH_DEMO_EDITIONS})
file(STRINGS ${ZANTH_DEMO_EDITIONS} _edition_lines)
set(ZANTH_DEMO_ROMS)
foreach(_line IN LISTS _edition_lines)
  if(_line MATCHES "^#" OR _line MATCHES "^short_id\t" OR _line STREQUAL "")
    continue()
  endif()
  string(REPLACE "\t" ";" _f "${_line}")
  list(GET _f 0 _id)
  list(GET _f 3 _name)
  list(GET _f 5 _code)
  list(GET _f 6 _rev)
  list(GET _f 10 _rom_size)
  list(GET _f 11 _class)
  list(GET _f 14 _boot_entry)
  list(GET _f 16 _main_size)
  list(GET _f 17 _main_rom)
  list(GET _f 18 _chunk_table)
  foreach(_column main_size main_rom chunk_table)
    string(TOUPPER ${_column} _key)
    math(EXPR _a "${_${_column}}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR _b "${ZANTH_DEMO_${_class}_${_key}}" OUTPUT_FORMAT HEXADECIMAL)
    if(NOT _a STREQUAL _b)
      message(FATAL_ERROR "${ZANTH_DEMO_EDITIONS}: ${_id} gives ${_column} ${_a}, the demo's ${_class} layout (${_demo}/layout.txt) has ${_b}")
    endif()
  endforeach()
  set(_stem ${_out}/${_id})
    add_custom_command(OUTPUT ${_stem}.z64 ${_stem}.v64 ${_stem}.n64
      COMMAND romkit --boot ${_out}/demo-${_class}.boot.bin --main ${_out}/demo-${_class}.main.bin
              --boot-entry ${_boot_entry} --main-rom ${_main_rom} --main-size ${_main_size}
              --chunk-table ${_chunk_table} --name ${_name} --game-code ${_code} --revision ${_rev}
              --rom-size ${_rom_size} --out ${_stem}.z64 --v64 ${_stem}.v64 --n64 ${_stem}.n64
      DEPENDS romkit ${_out}/demo-${_class}.boot.bin ${_out}/demo-${_class}.main.bin
      COMMENT "Assembling the demo ROM ${_id}"
      VERBATIM)
  list(APPEND ZANTH_DEMO_ROMS ${_stem}.z64)
endforeach()
add_custom_target(demo_roms ALL DEPENDS ${ZANTH_DEMO_ROMS})

# The display-list builder built for the host as well: the tests build the game's lists
# and the older-encoding and two-dimensional parts with it, and demo_ucode_segments writes the microcode
# segments (in <build>/demo/ucode) whose digests the signature data holds.
add_library(demo_gfx_native STATIC ${_demo}/game/gfx_list.c ${_demo}/game/scene.c ${_demo}/host/f3dex_part.c ${_demo}/host/s2dex2_part.c)
target_include_directories(demo_gfx_native PUBLIC ${_demo}/include)
# The game's own sources are compiled one by one, as the console build compiles them.
set_target_properties(demo_gfx_native PROPERTIES UNITY_BUILD OFF)
target_compile_options(demo_gfx_native PRIVATE -Wall -Wextra -Wshadow)
add_executable(demo_ucode_segments ${_demo}/host/ucode_segments.c)
target_link_libraries(demo_ucode_segments PRIVATE demo_gfx_native)
target_compile_options(demo_ucode_segments PRIVATE -Wall -Wextra -Wshadow)
if(ZANTH_WERROR)
  target_compile_options(demo_gfx_native PRIVATE -Werror)
  target_compile_options(demo_ucode_segments PRIVATE -Werror)
endif()
set(ZANTH_DEMO_UCODE_SEGMENTS)
foreach(_segment f3dex2.text f3dex2.data f3dex.text f3dex.data s2dex2.text s2dex2.data)
  list(APPEND ZANTH_DEMO_UCODE_SEGMENTS ${_out}/ucode/${_segment}.bin)
endforeach()
add_custom_command(OUTPUT ${ZANTH_DEMO_UCODE_SEGMENTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_out}/ucode
  COMMAND demo_ucode_segments ${_out}/ucode
  DEPENDS demo_ucode_segments
  COMMENT "Writing the demo's microcode segments"
  VERBATIM)
add_custom_target(demo_ucode ALL DEPENDS ${ZANTH_DEMO_UCODE_SEGMENTS})
add_dependencies(demo_roms demo_ucode)
