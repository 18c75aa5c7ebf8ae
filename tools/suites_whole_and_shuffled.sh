#!/usr/bin/env bash
# Runs every GoogleTest program of a build folder whole (one process for all its tests, as a developer
# runs a suite) and shuffled with three seeds, so that a test that leans on what an earlier test of its
# process left behind, or leaves something behind, shows. ctest runs each test in a process of its own
# and cannot see either.
# Usage: tools/suites_whole_and_shuffled.sh BUILD_FOLDER [SUITE...]
set -euo pipefail

# One suite, its four runs: the script calls itself so for each suite, side by side.
if [ "${1:-}" = --one ]; then
  program=$2 logs=$3 status=0
  name=$(basename "$program")
  for seed in whole 1 2 3; do
    args=()
    [ "$seed" != whole ] && args=(--gtest_shuffle "--gtest_random_seed=$seed")
    if ! (cd "$(dirname "$program")" && "$program" "${args[@]}") >"$logs/$name.$seed.log" 2>&1; then
      # The failed tests by name; a program that ended mid-run names the test it was in.
      failed=$(sed -n 's/^\[  FAILED  \] \([^ ]*\.[^ ]*\).*/\1/p' "$logs/$name.$seed.log" | sort -u | tr '\n' ' ')
      [ -z "$failed" ] && failed="ended in $(grep '^\[ RUN      \]' "$logs/$name.$seed.log" | tail -n 1 | cut -c 14-)"
      echo "FAILED $name ($seed): $failed"
      status=1
    fi
  done
  [ $status -eq 0 ] && echo "passed $name"
  exit $status
fi

build=$(cd "$1" && pwd)
shift
logs=$build/suite-runs
rm -rf "$logs"
mkdir -p "$logs"

# The suites are the programs behind ctest's GoogleTest entries.
mapfile -t programs < <(cd "$build" && ctest --show-only=json-v1 | python3 -c '
import json, sys
seen = set()
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command") or []
    if any(word.startswith("--gtest_filter=") for word in command) and command[0] not in seen:
        seen.add(command[0])
        print(command[0])
')
if [ $# -gt 0 ]; then
  wanted=" $* "
  selected=()
  for program in "${programs[@]}"; do
    [[ $wanted == *" $(basename "$program") "* ]] && selected+=("$program")
  done
  programs=("${selected[@]}")
fi


display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  display=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
printf '%s\n' "${programs[@]}" |
  "${display[@]}" xargs -P "$(nproc)" -I{} bash "$0" --one {} "$logs"
