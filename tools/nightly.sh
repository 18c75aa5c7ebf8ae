#!/usr/bin/env bash
# The nightly job: builds the plain build like the test run, runs the long tests that do not gate a
# submission (label "nightly"), such as the long fuzz runs, and runs every test program whole and
# shuffled, which ctest's one process per test cannot show.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh build -DZANTH_WERROR=ON -DZANTH_BUILD_TESTS=ON -DZANTH_BUILD_BENCH=ON
(cd build && ctest --output-on-failure --no-tests=error -L nightly)
bash tools/suites_whole_and_shuffled.sh build
