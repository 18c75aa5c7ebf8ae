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
            -DOUTPUT=${_out}/demo-${_class}.objdump.txt -P ${_demo}/run_to_file.cmake
    COMMAND ${CMAKE_COMMAND} -DTOOL=${ZANTH_MIPS_NM} "-DARGS=${_elf}"
            -DOUTPUT=${_out}/demo-${_class}.nm.txt -P ${_demo}/run_to_file.cmake
    DEPENDS ${_ld} ${_demo_objects} ${_demo}/run_to_file.cmake
    COMMENT "Linking the demo game at the ${_class} layout"
    VERBATIM)
  list(APPEND ZANTH_DEMO_ELFS ${_elf})
endforeach()
add_custom_target(demo_elfs ALL DEPENDS ${ZANTH_DEMO_ELFS})

# The three editions of the demo: file stem, code class, header name, game code,
# revision. Rows 1 and 3 share the header name; row 2 has its own.
set(ZANTH_DEMO_ROWS
  "demo-us11-usa|us11|ZANTHDEMO SKYRUN USA|NZDE|1"
  "demo-us11-eur|us11|ZANTHDEMO SKYRUN EUR|NZDP|0"
  "demo-us10-usa|us10|ZANTHDEMO SKYRUN USA|NZDE|0")
set(ZANTH_DEMO_ROM_SIZE 12582912)

if(TARGET romkit)
  set(_roms)
  foreach(_row IN LISTS ZANTH_DEMO_ROWS)
    string(REPLACE "|" ";" _f "${_row}")
    list(GET _f 0 _stem)
    list(GET _f 1 _class)
    list(GET _f 2 _name)
    list(GET _f 3 _code)
    list(GET _f 4 _rev)
    add_custom_command(OUTPUT ${_out}/${_stem}.z64 ${_out}/${_stem}.v64 ${_out}/${_stem}.n64
      COMMAND romkit --boot ${_out}/demo-${_class}.boot.bin --main ${_out}/demo-${_class}.main.bin
              --boot-entry 0x80000400 --main-rom ${ZANTH_DEMO_${_class}_MAIN_ROM}
              --main-size ${ZANTH_DEMO_${_class}_MAIN_SIZE} --chunk-table ${ZANTH_DEMO_${_class}_CHUNK_TABLE}
              --name ${_name} --game-code ${_code} --revision ${_rev} --rom-size ${ZANTH_DEMO_ROM_SIZE}
              --out ${_out}/${_stem}.z64 --v64 ${_out}/${_stem}.v64 --n64 ${_out}/${_stem}.n64
      DEPENDS romkit ${_out}/demo-${_class}.boot.bin ${_out}/demo-${_class}.main.bin
      COMMENT "Assembling the demo ROM ${_stem}"
      VERBATIM)
    list(APPEND _roms ${_out}/${_stem}.z64)
  endforeach()
  add_custom_target(demo_roms ALL DEPENDS ${_roms})
endif()
