// Speed of translated code: one compute-heavy program built four ways in the same run — compiled for the
// host directly by the game library's compiler and by the host's C compiler, compiled for MIPS, translated
// by N64Vexil and compiled by the game library's compile jobs, and the MIPS build under qemu-user. Reports
// the seconds of each and the ratios; the goal is translated at most 1.3 times native and at least twice
// as fast as qemu-user.
#include "mips_samples.h"

#include "firstrun/compile_commands.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr const char* rounds = "-DWORKLOAD_ROUNDS=600";

struct Programs {
    std::filesystem::path folder;
    std::string error; // empty when all programs are built
};

bool build(const std::vector<std::string>& command, std::string& error) {
    const samples::Run run = samples::run(command);
    if (run.status != 0) error = run.output;
    return run.status == 0;
}

// The translated sources compiled as the game-library build compiles them, linked with the sample harness.
bool build_translated(const zanth::firstrun::Toolchain& toolchain, const std::filesystem::path& folder,
                      std::string& error) {
    const auto resources = std::filesystem::path(ZANTH_BINARY_DIR) / "bin/resources";
    zanth::firstrun::CompileCommands commands(toolchain, resources, folder, "bench");
    std::filesystem::create_directories(folder / "obj");
    for (const zanth::firstrun::CompileJob& job :
         commands.c_jobs(zanth::firstrun::translated_sources(folder)))
        if (!build(job, error)) return false;
    std::vector<std::string> link{toolchain.cc};
    link.insert(link.end(), toolchain.flags.begin(), toolchain.flags.end());
    link.insert(link.end(), {"-std=gnu11", "-O2", "-w", "-fno-strict-aliasing"});
    link.insert(link.end(), commands.include_flags().begin(), commands.include_flags().end());
    link.push_back((samples::source_folder() / "harness.c").string());
    // The sections table and the host's file are "funcs_*.c" too: the object list holds every source.
    link.insert(link.end(), commands.object_list().begin(), commands.object_list().end());
    link.insert(link.end(), {"-o", (folder / "program.host").string(), "-lm"});
    return build(link, error);
}

const Programs& programs() {
    static const Programs built = [] {
        Programs p;
        if (const std::string tool = samples::missing_tool(); !tool.empty()) {
            p.error = "missing " + tool;
            return p;
        }
        zanth::firstrun::Toolchain toolchain;
        if (!zanth::firstrun::find_toolchain(std::filesystem::path(ZANTH_BINARY_DIR) / "bin/resources",
                                             toolchain, p.error))
            return p;
        p.folder = samples::fresh_folder("workload_bench");
        const auto elf = p.folder / "workload.elf";
        const samples::Run mips = samples::compile_mips("workload.c", false, "-O2", elf, {rounds});
        if (mips.status != 0) {
            p.error = mips.output;
            return p;
        }
        const auto config = samples::write_recipe(elf, p.folder, "", p.error);
        if (config.empty() || !samples::translate_recipe(config, p.error) ||
            !build_translated(toolchain, p.folder, p.error))
            return p;
        const std::string source = (samples::source_folder() / "workload.c").string();
        if (!build({toolchain.cc, "-O2", rounds, source, "-o", (p.folder / "native").string()}, p.error))
            return p;
        build({ZANTH_HOST_CC, "-O2", rounds, source, "-o", (p.folder / "native_host_cc").string()}, p.error);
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
    double native = 0, native_host_cc = 0, translated = 0, qemu = 0;
    for (auto _ : state) {
        std::string native_out, host_cc_out, translated_out, qemu_out;
        native += timed({(p.folder / "native").string()}, native_out);
        native_host_cc += timed({(p.folder / "native_host_cc").string()}, host_cc_out);
        translated += timed({(p.folder / "program.host").string(), (p.folder / "codeblob.bin").string(),
                             fmt::format("0x{:08X}", samples::image_base)},
                            translated_out);
        qemu += timed({ZANTH_QEMU_MIPS_PATH, (p.folder / "workload.elf").string()}, qemu_out);
        if (host_cc_out != native_out || translated_out != native_out || qemu_out != native_out) {
            state.SkipWithError(
                ("outputs differ: " + native_out + host_cc_out + translated_out + qemu_out).c_str());
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["native_s"] = native / n;
    state.counters["native_host_cc_s"] = native_host_cc / n;
    state.counters["translated_s"] = translated / n;
    state.counters["qemu_s"] = qemu / n;
    state.counters["translated_over_native"] = translated / native;
    state.counters["translated_over_native_host_cc"] = translated / native_host_cc;
    state.counters["qemu_over_translated"] = qemu / translated;
}
BENCHMARK(BM_TranslatedVersusNativeAndQemu)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
