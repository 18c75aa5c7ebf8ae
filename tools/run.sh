#!/usr/bin/env bash
# Sets up the machine, builds the program and runs it on the demo game: the arguments go to the
# program, which takes in the demo ROM the build made unless they name a ROM or a game library
# (--rom, --game-lib, or ZANTH_GAME_LIB in the environment).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh build -DZANTH_BUILD_TESTS=OFF -DZANTH_BUILD_BENCH=OFF
demo=true
[ -n "${ZANTH_GAME_LIB:-}" ] && demo=false
for word in "$@"; do
  case "$word" in
    --rom | --game-lib) demo=false ;;
  esac
done
if $demo; then
  set -- --rom build/demo/demo-us-1.1.z64 "$@"
fi
exec build/bin/zanth "$@"
