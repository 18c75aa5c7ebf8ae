#!/usr/bin/env bash
# Sets up the machine, builds the project twice (plain with warnings as errors, and
# with AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test in both; the
# runtime's thread tests, the mod manager's and the input tests, the end-to-end runs of the demo and the GPU
# tests run a third time under ThreadSanitizer. Tests labelled "nightly" belong to tools/nightly.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=$(nproc)
run_ctest() {
  # Window tests need a display; Xvfb stands in where there is none.
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --no-tests=error -j "$jobs" "$@"
  else
    ctest --output-on-failure --no-tests=error -j "$jobs" "$@"
  fi
}

# With ZANTH_PRUNE_OBJECTS=1 a stage's object files go once its tests have run: the three builds
# together would otherwise need close to 20 GB of disk. Incremental builds of that folder are lost.
prune_objects() {
  if [ "${ZANTH_PRUNE_OBJECTS:-0}" = 1 ]; then
    find "$1" -name '*.o' -delete
  fi
}

# The run command builds the same folder without tests; these options switch them back on.
bash tools/build.sh build -DZANTH_WERROR=ON -DZANTH_BUILD_TESTS=ON -DZANTH_BUILD_BENCH=ON
(cd build && run_ctest -LE nightly)
prune_objects build

bash tools/build.sh build-asan -DZANTH_WERROR=ON -DZANTH_SANITIZE=address -DZANTH_BUILD_TESTS=ON \
  -DZANTH_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest -LE no-asan)
prune_objects build-asan

# Only the suites this stage runs are built: each builds the programs and fixtures its tests start.
tsan_suites=(runtime_tests mods_tests input_tests end_to_end_tests ferrin_vulkan_tests lumara_frame_tests
             lumara_frame_vulkan_tests lumara_textures_vulkan_tests lumara_application_vulkan_tests
             gfx_vulkan_tests gfx_tests ftime_tests latency_tests lumara_inspector_host_tests ui_tests)
bash tools/build.sh build-tsan -DCMAKE_BUILD_TYPE=Debug -DZANTH_WERROR=ON -DZANTH_SANITIZE=thread \
  -DZANTH_BUILD_TESTS=ON -DZANTH_BUILD_BENCH=OFF -- --target "${tsan_suites[@]}"
(cd build-tsan && run_ctest -L "$(IFS='|'; echo "${tsan_suites[*]}")")
