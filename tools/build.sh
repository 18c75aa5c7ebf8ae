#!/usr/bin/env bash
# Configures and builds one build folder.
# Usage: tools/build.sh FOLDER [cmake options...] [-- build options, e.g. --target NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
configure=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  configure+=("$1")
  shift
done
[ $# -gt 0 ] && shift
jobs=$(nproc)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}" >/dev/null
cmake --build "$dir" -j "$jobs" "$@"
