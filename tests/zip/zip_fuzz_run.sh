#!/bin/sh
# Short bounded fuzz run of the zip reader, seeded with small archives of every kind it reads, one
# of them holding a name twice.
# Usage: zip_fuzz_run.sh FUZZER SOURCE_DIR WORK_FOLDER SECONDS
set -eu
fuzzer=$1
source_dir=$2
work=$3
seconds=$4
rm -rf "$work"
mkdir -p "$work/corpus" "$work/seeds" "$work/in"
printf 'seed text seed text seed text\n' > "$work/in/a.txt"
printf '' > "$work/in/empty"
fixture="$source_dir/tools/zip_fixture.py"
python3 "$fixture" "$work/seeds/plain.zip" zstd:z/a.txt="$work/in/a.txt" deflate:d="$work/in/a.txt" \
    stored:s="$work/in/empty"
python3 "$fixture" "$work/seeds/zip64.zip" --zip64 --descriptor zstd:a="$work/in/a.txt" deflate:b="$work/in/a.txt"
python3 "$fixture" "$work/seeds/twice.zip" stored:t="$work/in/a.txt" deflate:u="$work/in/a.txt" \
    zstd:t="$work/in/empty"
(cd "$work/in" && zip -q -9 "$work/seeds/info-zip.zip" a.txt empty)
# New inputs go to the first folder; the seeds are only read.
exec "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=64 \
    -dict="$source_dir/tests/zip/zip_fuzz.dict" -print_final_stats=1 -artifact_prefix="$work/" \
    "$work/corpus" "$work/seeds"
