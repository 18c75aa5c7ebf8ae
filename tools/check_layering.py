#!/usr/bin/env python3
"""Checks that every include of the project's own folders runs down the floors.

Each folder may include only itself and the folders before it in FLOORS; zip/ is a leaf that
includes none of ours, and resources/sdk (the game library's own headers and sources) includes
none either. A sealed sub-folder (a library of its own, such as ui/doc) includes nothing of ours
but itself. Prints one line per include against the order (file:line: text) and exits 1 when
there is any. Usage: check_layering.py [SOURCE_ROOT]
"""
import pathlib
import re
import sys

FLOORS = [
    "platform", "host", "translator", "gamedata", "runtime", "firstrun", "ferrin", "lumara",
    "gfx", "input", "mods", "ui", "diag", "app",
]
LEAVES = ["zip"]
SEALED = ["ui/doc"]
OWN = set(FLOORS) | set(LEAVES)
SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cc", ".cpp", ".inl"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"(([^"/]+)/[^"]*)"')


def allowed(folder):
    """The top-level folders that files of `folder` may include."""
    if folder in LEAVES:
        return {folder}
    return set(FLOORS[: FLOORS.index(folder) + 1]) | set(LEAVES)


def checked_files(root):
    for folder in FLOORS + LEAVES:
        base = root / folder
        if base.is_dir():
            for path in sorted(base.rglob("*")):
                if path.suffix in SOURCE_SUFFIXES and path.is_file():
                    yield folder, path
    sdk = root / "resources" / "sdk"
    if sdk.is_dir():
        for path in sorted(sdk.rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                yield None, path


def sealed_in(root, path):
    """The sealed sub-folder that holds `path`, if any."""
    relative = path.relative_to(root).as_posix()
    for sealed in SEALED:
        if relative.startswith(sealed + "/"):
            return sealed
    return None


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    faults = []
    for folder, path in checked_files(root):
        may = allowed(folder) if folder else set()
        sealed = sealed_in(root, path)
        with open(path, encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(2)
                where = path.relative_to(root)
                if sealed and target in OWN and not match.group(1).startswith(sealed + "/"):
                    faults.append(f"{where}:{number}: {sealed}/ may include only itself: {line.strip()}")
                elif target in OWN and target not in may:
                    owner = folder or "resources/sdk"
                    faults.append(f"{where}:{number}: {owner}/ may not include {target}/: {line.strip()}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) run against the order: " + " -> ".join(FLOORS) + " (zip a leaf)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
