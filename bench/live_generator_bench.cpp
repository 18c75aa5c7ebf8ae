// The live generator against the C path, on the workload sample (tests/translator/differential), in one
// run each:
// (a) speed of generated code: the program translated by the live generator and run in this process,
//     translated to C by N64Vexil and compiled for the host, and compiled for the host directly. Goal:
//     the live path within 3x of the C path's time.
// (b) speed of generation: translating and finishing the module live, against N64Vexil writing its C text
//     and the host compiler compiling it. Goal: the live path at least 20x faster.
// Goals are reported as counters ("..._goal_met" 1 or 0), never asserted.
#include "live_sample_driver.h"
#include "mips_samples.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr const char* rounds = "-DWORKLOAD_ROUNDS=600";

struct Workload {
    std::filesystem::path folder;
    std::filesystem::path elf;
    std::filesystem::path config; // the recipe for N64Vexil
    std::string error;            // empty when everything is built
};

const Workload& workload() {
    static const Workload built = [] {
        Workload w;
        if (const std::string tool = samples::missing_tool(); !tool.empty()) {
            w.error = "missing " + tool;
            return w;
        }
        w.folder = samples::fresh_folder("live_generator_bench");
        w.elf = w.folder / "workload.elf";
        const samples::Run mips = samples::compile_mips("workload.c", false, "-O2", w.elf, {rounds});
        if (mips.status != 0) {
            w.error = mips.output;
            return w;
        }
        w.config = samples::write_recipe(w.elf, w.folder, "", w.error);
        const samples::Run native =
            samples::run({ZANTH_HOST_CC, "-O2", rounds, (samples::source_folder() / "workload.c").string(),
                          "-o", (w.folder / "native").string()});
        if (native.status != 0) w.error = native.output;
        return w;
    }();
    return built;
}

template <class F> double seconds_of(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LiveGeneratedCodeSpeed(benchmark::State& state) {
    const Workload& w = workload();
    std::string error = w.error;
    live_test::LiveSample live;
    if (error.empty() && samples::translate_recipe(w.config, error) &&
        samples::compile_host_program(w.folder, false, error) && live.prepare(w.elf, false, {}, error))
        live.translate(error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    double live_seconds = 0, c_seconds = 0, native_seconds = 0;
    for (auto _ : state) {
        live_test::SampleRun live_run;
        samples::Run c_run, native_run;
        live_seconds += seconds_of([&] { live_run = live.run(); });
        c_seconds += seconds_of([&] { c_run = samples::run_host(w.folder, w.folder / "codeblob.bin"); });
        native_seconds += seconds_of([&] { native_run = samples::run({(w.folder / "native").string()}); });
        if (!live_run.error.empty() || live_run.output != native_run.output ||
            c_run.output != native_run.output) {
            state.SkipWithError(
                ("outputs differ: " + live_run.error + live_run.output + c_run.output + native_run.output)
                    .c_str());
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["live_s"] = live_seconds / n;
    state.counters["c_path_s"] = c_seconds / n;
    state.counters["native_s"] = native_seconds / n;
    state.counters["live_over_c_path"] = live_seconds / c_seconds;
    state.counters["live_over_native"] = live_seconds / native_seconds;
    state.counters["within_3x_goal_met"] = live_seconds <= 3 * c_seconds ? 1 : 0;
}
BENCHMARK(BM_LiveGeneratedCodeSpeed)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiveGenerationSpeed(benchmark::State& state) {
    const Workload& w = workload();
    std::string error = w.error;
    live_test::LiveSample live;
    if (error.empty()) live.prepare(w.elf, false, {}, error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    double live_seconds = 0, c_seconds = 0;
    for (auto _ : state) {
        bool built = true;
        live_seconds += seconds_of([&] { built = live.translate(error); });
        c_seconds += seconds_of([&] {
            built = built && samples::translate_recipe(w.config, error) &&
                    samples::compile_host_program(w.folder, false, error);
        });
        if (!built) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["live_translate_finish_s"] = live_seconds / n;
    state.counters["c_text_and_compile_s"] = c_seconds / n;
    state.counters["c_path_over_live"] = c_seconds / live_seconds;
    state.counters["at_least_20x_goal_met"] = c_seconds >= 20 * live_seconds ? 1 : 0;
    state.counters["functions"] = static_cast<double>(live.context().functions.size());
}
BENCHMARK(BM_LiveGenerationSpeed)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
