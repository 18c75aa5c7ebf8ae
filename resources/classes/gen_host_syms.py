#!/usr/bin/env python3
"""Writes a class's translator symbol file (zanth1.host.syms.toml) from the demo game's linked ELF.

Usage: gen_host_syms.py READELF ELF LAYOUT CLASS OUTPUT

The two sections are the boot segment (ROM 0x1000) and the main image (at the class's main-image ROM
offset from layout.txt); the code blob holds both at those offsets. Every sized function symbol (data
kept among the code is not) is listed. The file is written under a temporary name and renamed."""
import os
import subprocess
import sys

BOOT_ROM = 0x1000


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


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    readelf, elf, layout, code_class, output = sys.argv[1:]
    sections = elf_sections(readelf, elf)
    roms = {".boot": BOOT_ROM, ".main": main_rom_offset(layout, code_class)}
    lines = [f"# Symbols of the demo game linked at the {code_class} layout; generated from {os.path.basename(elf)}.", ""]
    for name in (".boot", ".main"):
        vram, size = sections[name]
        lines += ["[[section]]", f'name = "{name[1:]}"', f"rom = 0x{roms[name]:X}", f"vram = 0x{vram:08X}",
                  f"size = 0x{size:X}", ""]
    for address, size, name in functions(readelf, elf):
        lines += ["[[function]]", f'name = "{name}"', f"vram = 0x{address:08X}", f"size = 0x{size:X}", ""]
    temporary = output + ".tmp"
    with open(temporary, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines))
    os.replace(temporary, output)


if __name__ == "__main__":
    main()
