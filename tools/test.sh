#!/usr/bin/env bash
# Sets up the machine, builds the project twice (plain with warnings as errors, and
# with AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test in both; the
# runtime's thread tests, the mod manager's and the input tests, the end-to-end runs of the demo and the GPU
# tests run a third time under ThreadSanitizer. Tests labelled "nightly" belong to tools/nightly.sh.
# At its end (also when a stage fails) it prints each stage's build and test time.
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

# One line per stage step: its name, its time and, for a test step, what ctest counted.
timings=()
step=""
summary=""
timed() {
  step=$1
  shift
  local start=$SECONDS
  "$@"
  timings+=("$step: $((SECONDS - start)) s$summary")
  step="" summary=""
}
tested() {
  local folder=$1 log
  shift
  log=$folder/ctest-summary.log
  (cd "$folder" && run_ctest "$@") | tee "$log"
  summary=" ($(grep -E '^[0-9]+% tests passed' "$log" || echo 'no summary'))"
}
report() {
  echo
  echo "== stage times =="
  printf '%s\n' "${timings[@]}"
  [ -n "$step" ] && echo "$step: stopped"
  return 0
}
trap report EXIT

# Every build keeps line tables only: sanitizer reports, backtraces and profiles name files and
# lines, and full debug information would cost a third of the build. (The sanitizer builds optimise
# the project's code a little: see cmake/ZanthDefaults.cmake.)
# The batches are four times the default size: a whole build takes a sixth less time, which matters
# here more than the time of rebuilding one batch after an edit.
plain_flags=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
             -DCMAKE_UNITY_BUILD_BATCH_SIZE=32)
sanitizer_flags=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
                 -DCMAKE_UNITY_BUILD_BATCH_SIZE=32)

# The run command builds the same folder without tests; these options switch them back on.
timed "plain build" bash tools/build.sh build "${plain_flags[@]}" -DZANTH_WERROR=ON -DZANTH_BUILD_TESTS=ON \
  -DZANTH_BUILD_BENCH=ON
timed "plain tests" tested build -LE nightly
prune_objects build

timed "asan build" bash tools/build.sh build-asan "${sanitizer_flags[@]}" -DZANTH_WERROR=ON -DZANTH_SANITIZE=address \
  -DZANTH_BUILD_TESTS=ON -DZANTH_BUILD_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
timed "asan tests" tested build-asan -LE no-asan
unset ASAN_OPTIONS UBSAN_OPTIONS
prune_objects build-asan

# Only the suites this stage runs are built: each builds the programs and fixtures its tests start.
tsan_suites=(runtime_tests mods_tests input_tests end_to_end_tests ferrin_vulkan_tests lumara_frame_tests
             lumara_frame_vulkan_tests lumara_textures_vulkan_tests lumara_application_vulkan_tests
             gfx_vulkan_tests gfx_tests ftime_tests latency_tests lumara_inspector_host_tests ui_tests)
timed "tsan build" bash tools/build.sh build-tsan "${sanitizer_flags[@]}" -DZANTH_WERROR=ON -DZANTH_SANITIZE=thread \
  -DZANTH_BUILD_TESTS=ON -DZANTH_BUILD_BENCH=OFF -- --target "${tsan_suites[@]}"
timed "tsan tests" tested build-tsan -L "$(IFS='|'; echo "${tsan_suites[*]}")"
