#!/bin/sh
# Short bounded fuzz run of the chunk decoder.
# Usage: erz_fuzz_run.sh FUZZER SEED_FOLDER WORK_FOLDER SECONDS
set -eu
fuzzer=$1
seeds=$2
work=$3
seconds=$4
rm -rf "$work"
mkdir -p "$work/corpus"
if [ -d "$seeds" ]; then
    set -- "$work/corpus" "$seeds"
else
    echo "shared fixtures absent ($seeds): fuzzing from an empty corpus"
    set -- "$work/corpus"
fi
# New inputs go to the first folder; the fixtures folder is only read.
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/" "$@"
