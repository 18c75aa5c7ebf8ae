#!/bin/sh
# Plants an upward include (runtime -> app), a leaf that includes a floor (zip -> host) and an SDK file
# that includes the host in a small tree, and expects the check to fail naming each file and line, while
# a downward include passes. Usage: planted_include.sh PYTHON CHECKER WORK_FOLDER
set -eu
python=$1
checker=$2
work=$3
rm -rf "$work"
mkdir -p "$work/runtime" "$work/app" "$work/zip" "$work/resources/sdk/src" "$work/platform"
printf '#include "platform/files.h"\n' > "$work/runtime/fine.cpp"
printf '#include "runtime/fine.h"\n' > "$work/app/fine.cpp"
"$python" "$checker" "$work" > "$work/clean.txt" || { echo "a downward include was refused:"; cat "$work/clean.txt"; exit 1; }

printf '// one\n#include <vector>\n#include "app/main_loop.h"\n' > "$work/runtime/upward.cpp"
printf '#include "host/stats.h"\n' > "$work/zip/leaf.cpp"
printf '#include "runtime/guest_memory.h"\n' > "$work/resources/sdk/src/game.c"
if "$python" "$checker" "$work" > "$work/report.txt"; then
    echo "the check passed a tree with upward includes"
    exit 1
fi
for expected in "runtime/upward.cpp:3:" "zip/leaf.cpp:1:" "resources/sdk/src/game.c:1:"; do
    grep -q "^$expected" "$work/report.txt" || { echo "not named: $expected"; cat "$work/report.txt"; exit 1; }
done
[ "$(grep -c 'may not include' "$work/report.txt")" -eq 3 ] || { cat "$work/report.txt"; exit 1; }
