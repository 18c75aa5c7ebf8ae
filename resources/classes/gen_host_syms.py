#!/usr/bin/env python3
"""Writes a class's translator symbol file (zanth1.host.syms.toml) from the demo game's linked ELF.

Usage: gen_host_syms.py READELF ELF LAYOUT CLASS OUTPUT

The boot segment (ROM 0x1000) is one section. The main image (at the class's main-image ROM offset from
layout.txt) is described as one section per run of code, as a game's own symbol files give a section per
source file: functions less than 256 bytes apart share a section, the layout's padding separates them.
The code blob holds both at those offsets. Every sized function symbol (data kept among the code is not)
is listed. The file is written under a temporary name and renamed.

At start the boot window (ROM 0x1000 onwards, a megabyte) is loaded at 0x80000400, which puts the main
image's sections below their home; the host then unloads what lies inside the main image's range and
loads the main image at home. A section that straddles the start of that range cannot be unloaded, so
the script refuses a layout that makes one."""
import os
import subprocess
import sys

BOOT_ROM = 0x1000
BOOT_VRAM = 0x80000400
# Functions closer than this share a section.
RUN_GAP = 0x100


def main_rom_offset(layout_path, code_class):
    with open(layout_path, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if len(fields) == 6 and fields[0] == "layout" and fields[1] == code_class:
                return int(fields[4], 16)
    sys.exit(f"{layout_path}: no layout line for {code_class}")


def elf_sections(readelf, elf):
    sections = {}
    text = subprocess.run([readelf, "-SW", elf], check=True, capture_output=True, text=True).stdout
    for line in text.splitlines():
        fields = line.replace("[ ", "[").split()
        if len(fields) > 6 and fields[1] in (".boot", ".main"):
            sections[fields[1]] = (int(fields[3], 16), int(fields[5], 16))
    if set(sections) != {".boot", ".main"}:
        sys.exit(f"{elf}: needs the sections .boot and .main")
    return sections


def functions(readelf, elf):
    text = subprocess.run([readelf, "-sW", elf], check=True, capture_output=True, text=True).stdout
    found = []
    for line in text.splitlines():
        fields = line.split()
        # Num: Value Size Type Bind Vis Ndx Name
        if len(fields) == 8 and fields[3] == "FUNC" and fields[6] != "UND":
            size = int(fields[2], 0)
            if size > 0:
                found.append((int(fields[1], 16) & 0xFFFFFFFF, size, fields[7]))
    return sorted(found)


def code_runs(functions_in_image):
    """[start, end) of each run of code, in address order."""
    runs = []
    for address, size, _ in functions_in_image:
        if runs and address - runs[-1][1] < RUN_GAP:
            runs[-1][1] = max(runs[-1][1], address + size)
        else:
            runs.append([address, address + size])
    return runs


def check_boot_unload(runs, main_vram, main_size, main_rom):
    """Fails when a run, as the boot window places it, straddles the edge of the main image's range."""
    shift = main_vram - (BOOT_VRAM + main_rom - BOOT_ROM)
    main_end = main_vram + main_size
    for start, end in runs:
        low, high = start - shift, end - shift
        meets = low < main_end and main_vram < high
        inside = main_vram <= low and high <= main_end
        if meets and not inside:
            sys.exit(f"the code at 0x{start:08X}..0x{end:08X} lies at 0x{low:08X}..0x{high:08X} after the boot, "
                     f"across the main image's start 0x{main_vram:08X}: move it or split the run")


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    readelf, elf, layout, code_class, output = sys.argv[1:]
    sections = elf_sections(readelf, elf)
    roms = {".boot": BOOT_ROM, ".main": main_rom_offset(layout, code_class)}
    lines = [f"# Symbols of the demo game linked at the {code_class} layout; generated from {os.path.basename(elf)}.", ""]
    found = functions(readelf, elf)
    main_vram, main_size = sections[".main"]
    runs = code_runs([f for f in found if main_vram <= f[0] < main_vram + main_size])
    check_boot_unload(runs, main_vram, main_size, roms[".main"])
    boot_vram, boot_size = sections[".boot"]
    described = [("boot", BOOT_ROM, boot_vram, boot_size)]
    described += [(f"main_{i:02d}", roms[".main"] + start - main_vram, start, end - start)
                  for i, (start, end) in enumerate(runs)]
    for name, rom, vram, size in described:
        lines += ["[[section]]", f'name = "{name}"', f"rom = 0x{rom:X}", f"vram = 0x{vram:08X}",
                  f"size = 0x{size:X}", ""]
    for address, size, name in found:
        lines += ["[[function]]", f'name = "{name}"', f"vram = 0x{address:08X}", f"size = 0x{size:X}", ""]
    temporary = output + ".tmp"
    with open(temporary, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines))
    os.replace(temporary, output)


if __name__ == "__main__":
    main()
