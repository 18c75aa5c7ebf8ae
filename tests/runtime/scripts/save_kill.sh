#!/usr/bin/env bash
# Kills the save driver with SIGKILL at random moments of a burst of saves and checks after each kill
# that the save file and its backup are each a complete old or new buffer, never a torn one.
# Usage: save_kill.sh DRIVER FOLDER
set -u
driver=$1
folder=$2
rm -rf "$folder"
mkdir -p "$folder"
# A first run writes until the save file and its backup both exist, however long a busy machine takes,
# so that every kill below lands on a folder with a file to tear.
"$driver" write "$folder" &
pid=$!
for _ in $(seq 1 1200); do
    [[ -f "$folder/burst.bin" && -f "$folder/burst.bin.bak" ]] && break
    sleep 0.05
done
kill -9 "$pid"
wait "$pid" 2>/dev/null
for round in $(seq 1 25); do
    "$driver" write "$folder" &
    pid=$!
    sleep "0.$(printf '%03d' $((RANDOM % 250 + 30)))"
    kill -9 "$pid"
    wait "$pid" 2>/dev/null
    if ! "$driver" check "$folder"; then
        echo "round $round: a save file was torn by the kill"
        exit 1
    fi
done
if [[ ! -f "$folder/burst.bin" || ! -f "$folder/burst.bin.bak" ]]; then
    echo "the driver never finished a save: nothing was tested"
    exit 1
fi
rm -rf "$folder"
echo "25 kills, every save file whole"
