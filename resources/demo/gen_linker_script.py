#!/usr/bin/env python3
"""Writes the linker script of one code layout of the demo game.

Every routine and variable of layout.txt goes into its ".fixed.<symbol>" section at
its address; the linker fails when one does not fit before the next. The other code
and data fill the largest free stretch of their segment. Usage:
    gen_linker_script.py layout.txt CLASS OUTPUT
"""
import sys

BOOT_VRAM = 0x80000400
BOOT_ROM = 0x1000


def read_layout(path, code_class):
    layout = None
    fixed = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if words[0] == "layout":
                if words[1] == code_class:
                    layout = [int(w, 16) for w in words[2:6]]
                continue
            column = {"us11": 3, "us10": 4}.get(code_class)
            if column is None:
                raise SystemExit(f"unknown code class {code_class}")
            fixed.append((int(words[column], 16), words[2]))
    if layout is None:
        raise SystemExit(f"no layout line for {code_class}")
    return layout, sorted(fixed)


def free_slot(items, start, end):
    """Index after which the free content goes: the fixed item followed by the
    largest stretch up to the next one (-1: before the first item)."""
    bounds = [start] + [a for a, _ in items] + [end]
    gaps = [bounds[i + 1] - bounds[i] for i in range(len(bounds) - 1)]
    return gaps.index(max(gaps)) - 1


def emit_segment(out, name, vram, size, items, free, noload):
    kind = " (NOLOAD)" if noload else ""
    out.append(f"  .{name} 0x{vram:08X}{kind} : {{")
    out.append(f"    _{name}_start = ABSOLUTE(.);")
    # Without a size the segment is open-ended and the free content follows its last item.
    slot = len(items) - 1 if size is None else free_slot(items, vram, vram + size)
    if slot == -1:
        out.extend(f"    {line}" for line in free)
    for i, (addr, symbol) in enumerate(items):
        out.append(f"    . = 0x{addr - vram:X};")
        out.append(f"    KEEP(*(.fixed.{symbol}))")
        if i == slot:
            out.extend(f"    {line}" for line in free)
    if size is not None:
        out.append(f"    . = 0x{size:X};")
    out.append(f"    _{name}_end = ABSOLUTE(.);")
    out.append("  }")


def main():
    layout_path, code_class, output = sys.argv[1:4]
    (main_vram, main_size, main_rom, chunk_table), fixed = read_layout(layout_path, code_class)
    boot_size = main_rom - BOOT_ROM
    main_end = main_vram + main_size

    boot_items = [(a, s) for a, s in fixed if a < BOOT_VRAM + boot_size]
    main_items = [(a, s) for a, s in fixed if main_vram <= a < main_end]
    bss_items = [(a, s) for a, s in fixed if a >= main_end]
    if len(boot_items) + len(main_items) + len(bss_items) != len(fixed):
        raise SystemExit("a fixed address lies between the boot segment and the main image")

    boot_objects = "*/zdemo_boot/*.o */zdemo_os/*.o"
    text_data = ".text .text.* .rodata .rodata.* .data .data.*"
    bss = ".bss .bss.* COMMON"

    out = [
        f"/* Demo game, code layout \"{code_class}\". Generated from layout.txt. */",
        "OUTPUT_ARCH(mips)",
        "ENTRY(Boot_Entry)",
        f"_main_vram = 0x{main_vram:08X};",
        f"_main_size = 0x{main_size:X};",
        f"_main_rom = 0x{main_rom:X};",
        f"_chunk_table_rom = 0x{chunk_table:X};",
        f"_boot_stack_top = 0x{main_vram - 0x10:08X};",
        "SECTIONS {",
    ]
    emit_segment(out, "boot", BOOT_VRAM, boot_size, boot_items,
                 [f"KEEP({o}({text_data}))" for o in boot_objects.split()], False)
    out.append(f"  .bootbss 0x{BOOT_VRAM + boot_size:08X} (NOLOAD) : {{")
    out.append("    _boot_bss_start = ABSOLUTE(.);")
    out.extend(f"    {o}({bss})" for o in boot_objects.split())
    out.append("    . = ALIGN(4);")
    out.append("    _boot_bss_end = ABSOLUTE(.);")
    out.append("  }")
    emit_segment(out, "main", main_vram, main_size, main_items,
                 [f"KEEP(*/zdemo_game/*.o({text_data}))"], False)
    emit_segment(out, "mainbss", main_end, None, bss_items, [f"*/zdemo_game/*.o({bss})", ". = ALIGN(16);"], True)
    out.append("  _main_bss_start = _mainbss_start;")
    out.append("  _main_bss_end = _mainbss_end;")
    out.append("  /DISCARD/ : { *(.MIPS.abiflags .reginfo .pdr .gnu.attributes .mdebug.* .comment .note.*) }")
    out.append("}")
    out.append("ASSERT(_boot_bss_end + 0x1000 <= _boot_stack_top, \"the boot stack has no room\");")
    out.append("ASSERT(_main_bss_end <= 0x80200000, \"the main image's data reaches the boot staging area\");")
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
