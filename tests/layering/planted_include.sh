#!/bin/sh
# Plants an upward include (runtime -> app), a leaf that includes a floor (zip -> host), an SDK file
# that includes the host and a sealed sub-folder that includes its parent (ui/doc -> ui) in a small
# tree, and expects the check to fail naming each file and line, while downward includes pass. Usage: planted_include.sh PYTHON CHECKER WORK_FOLDER
set -eu
python=$1
checker=$2
work=$3
rm -rf "$work"
mkdir -p "$work/runtime" "$work/app" "$work/zip" "$work/resources/sdk/src" "$work/platform" "$work/ui/doc"
printf '#include "platform/files.h"\n' > "$work/runtime/fine.cpp"
printf '#include "runtime/fine.h"\n' > "$work/app/fine.cpp"
printf '#include "ui/doc/element.h"\n#include <string>\n' > "$work/ui/doc/fine.cpp"
"$python" "$checker" "$work" > "$work/clean.txt" || { echo "a downward include was refused:"; cat "$work/clean.txt"; exit 1; }

printf '// one\n#include <vector>\n#include "app/main_loop.h"\n' > "$work/runtime/upward.cpp"
printf '#include "host/stats.h"\n' > "$work/zip/leaf.cpp"
printf '#include "runtime/guest_memory.h"\n' > "$work/resources/sdk/src/game.c"
printf '#include "ui/doc/element.h"\n#include "ui/menu_services.h"\n' > "$work/ui/doc/sealed.cpp"
if "$python" "$checker" "$work" > "$work/report.txt"; then
    echo "the check passed a tree with upward includes"
    exit 1
fi
for expected in "runtime/upward.cpp:3:" "zip/leaf.cpp:1:" "resources/sdk/src/game.c:1:" "ui/doc/sealed.cpp:2:"; do
    grep -q "^$expected" "$work/report.txt" || { echo "not named: $expected"; cat "$work/report.txt"; exit 1; }
done
[ "$(grep -c 'may not include' "$work/report.txt")" -eq 3 ] || { cat "$work/report.txt"; exit 1; }
[ "$(grep -c 'may include only itself' "$work/report.txt")" -eq 1 ] || { cat "$work/report.txt"; exit 1; }
