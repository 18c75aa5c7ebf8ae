// Build time of the demo's game library with 1, 2 and all hardware threads compiling. Needs the
// demo's ROM (build/demo) and its recipe, tools and sources in the resources beside the
// program; skipped when they are not there.
#include "firstrun/build_worker.h"
#include "firstrun/manifest.h"
#include "firstrun/recipe.h"
#include "gamedata/editions.h"
#include "platform/platform.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Times the whole first-run library build, called in this process, once per thread count. The
// prerequisites, the paths and the expected input line are settled before the timed loop, so that
// only build_worker is measured. The resource folder and the job count are process-wide settings,
// and both are cleared after the loop.
constexpr const char* demo_edition = "demo-us-1.1";

void BM_BuildDemoLibrary(benchmark::State& state) {
    const fs::path resources = fs::path(ZANTH_BINARY_DIR) / "bin" / "resources";
    const fs::path rom = fs::path(ZANTH_BINARY_DIR) / "demo" / (std::string(demo_edition) + ".z64");
    const zanth::VersionInfo* edition = zanth::find_version(demo_edition);
    std::error_code ec;
    // The null test must come first, because the last operand reads code_class through the
    // pointer. With ec, a failed lookup counts as a missing file instead of throwing.
    if (edition == nullptr || !fs::exists(rom, ec) ||
        !fs::exists(resources / "classes" / std::string(edition->code_class) / "blob.txt", ec)) {
        state.SkipWithError("the demo ROM or its recipe is not built");
        return;
    }
    zanth::firstrun::set_resources(resources, false);
    const std::string jobs = std::to_string(state.range(0));
    ::setenv("ZANTH_BUILD_JOBS", jobs.c_str(), 1);
    // The process id keeps the folders of simultaneous runs apart. The thread counts of one run
    // share this folder, so it is removed after each.
    const fs::path game = fs::temp_directory_path() / ("zanth_build_bench_" + std::to_string(::getpid()));
    const fs::path library = game / zanth::firstrun::library_file_name(edition->code_class);
    std::string line1;
    std::string error;
    if (!zanth::firstrun::expected_inputs(*edition, resources, line1, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        // Leaves the loop with break rather than return, so that the clean-up below still runs
        // after a failed build.
        if (!zanth::firstrun::build_worker(*edition, rom, game, library, line1, false, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    fs::remove_all(game, ec);
    ::unsetenv("ZANTH_BUILD_JOBS");
    zanth::firstrun::set_resources({}, false);
}
// One iteration per thread count, as the folder is not emptied between iterations. Real time is
// needed because the main thread's processor time would miss work done on other threads. With 8
// hardware threads the runs use 1, 2 and 8.
BENCHMARK(BM_BuildDemoLibrary)
    ->Arg(1)
    ->Arg(2)
    ->Arg(static_cast<int64_t>(zanth::platform::hardware_threads()))
    ->ArgName("threads")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
