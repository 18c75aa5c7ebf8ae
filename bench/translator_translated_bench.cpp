// Speed of translated code: one compute-heavy program built three ways in the same run — compiled for
// the host directly, compiled for MIPS and translated by N64Vexil then compiled for the host, and the
// MIPS build under qemu-user. Reports the seconds of each and the two ratios.
#include "mips_samples.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr const char* rounds = "-DWORKLOAD_ROUNDS=600";

struct Programs {
    std::filesystem::path folder;
    std::string error; // empty when all three programs are built
};

const Programs& programs() {
    static const Programs built = [] {
        Programs p;
        if (const std::string tool = samples::missing_tool(); !tool.empty()) {
            p.error = "missing " + tool;
            return p;
        }
        p.folder = samples::fresh_folder("workload_bench");
        const auto elf = p.folder / "workload.elf";
        const samples::Run mips = samples::compile_mips("workload.c", false, "-O2", elf, {rounds});
        if (mips.status != 0) {
            p.error = mips.output;
            return p;
        }
        if (!samples::build_host_program(elf, p.folder, false, "", p.error)) return p;
        const samples::Run native =
            samples::run({ZANTH_HOST_CC, "-O2", rounds, (samples::source_folder() / "workload.c").string(),
                          "-o", (p.folder / "native").string()});
        if (native.status != 0) p.error = native.output;
        return p;
    }();
    return built;
}

double timed(const std::vector<std::string>& command, std::string& output) {
    const auto start = std::chrono::steady_clock::now();
    const samples::Run result = samples::run(command);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    output = result.status == 0 ? result.output : "failed: " + result.output;
    return seconds;
}

void BM_TranslatedVersusNativeAndQemu(benchmark::State& state) {
    const Programs& p = programs();
    if (!p.error.empty()) {
        state.SkipWithError(p.error.c_str());
        return;
    }
    double native = 0, translated = 0, qemu = 0;
    for (auto _ : state) {
        std::string native_out, translated_out, qemu_out;
        native += timed({(p.folder / "native").string()}, native_out);
        translated += timed({(p.folder / "program.host").string(), (p.folder / "codeblob.bin").string(),
                             fmt::format("0x{:08X}", samples::image_base)},
                            translated_out);
        qemu += timed({ZANTH_QEMU_MIPS_PATH, (p.folder / "workload.elf").string()}, qemu_out);
        if (translated_out != native_out || qemu_out != native_out) {
            state.SkipWithError(("outputs differ: " + native_out + translated_out + qemu_out).c_str());
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["native_s"] = native / n;
    state.counters["translated_s"] = translated / n;
    state.counters["qemu_s"] = qemu / n;
    state.counters["translated_over_native"] = translated / native;
    state.counters["qemu_over_translated"] = qemu / translated;
}
BENCHMARK(BM_TranslatedVersusNativeAndQemu)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
