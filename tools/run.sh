#!/usr/bin/env bash
# Sets up the machine, builds the program and runs it. Extra arguments go to the program;
# without any it takes in the demo ROM the build made and plays the demo game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh build -DZANTH_BUILD_TESTS=OFF -DZANTH_BUILD_BENCH=OFF
if [ $# -eq 0 ]; then
  set -- --rom build/demo/demo-us-1.1.z64
fi
exec build/bin/zanth "$@"
