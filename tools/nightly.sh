#!/usr/bin/env bash
# The nightly job: builds the plain build like the test run and runs the long tests that do not gate
# a submission (label "nightly"), such as the long fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh build -DZANTH_WERROR=ON -DZANTH_BUILD_TESTS=ON -DZANTH_BUILD_BENCH=ON
(cd build && ctest --output-on-failure --no-tests=error -L nightly)
