// Reading a 64 MiB Zstandard (method 93) entry through the renderer's zip file system against
// libzstd's own ZSTD_decompress of the same frame in the same run, both into a buffer made ready
// beforehand. Goal: a zip_fs_to_zstd ratio near 1.
#include "bench/zip_bench_archive.h"
#include "lumara/app/file_system_zip.h"

#include <benchmark/benchmark.h>
#include <zstd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

using namespace bench_zip;
using Clock = std::chrono::steady_clock;

void BM_RendererZipZstdEntryVersusZstdDecompress(benchmark::State& state) {
    const Bytes data = sample_data();
    Bytes frame(ZSTD_compressBound(data.size()));
    const std::size_t packed = ZSTD_compress(frame.data(), frame.size(), data.data(), data.size(), 3);
    if (ZSTD_isError(packed)) {
        state.SkipWithError("the benchmark's data did not compress");
        return;
    }
    frame.resize(packed);
    const Bytes zip = single_entry_zip(data, frame, 93);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "zanth-renderer-zip-bench.zip";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(zip.data()), std::streamsize(zip.size()));
    // The file system maps the archive when it is made; the file may go once it exists.
    const auto files = Lumara::FileSystemZip::create(file, "");
    std::filesystem::remove(file);
    if (!files) {
        state.SkipWithError("the benchmark's archive did not open");
        return;
    }
    Bytes out(entry_size);
    double zstd_seconds = 0;
    double zip_seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const std::size_t produced = ZSTD_decompress(out.data(), out.size(), frame.data(), frame.size());
        zstd_seconds += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        const bool loaded = files->load("data.bin", out.data(), out.size());
        zip_seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (ZSTD_isError(produced) || produced != entry_size || !loaded) {
            state.SkipWithError("a read failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["zip_fs_to_zstd_ratio"] = zip_seconds / zstd_seconds;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 *
                            static_cast<std::int64_t>(entry_size));
}
BENCHMARK(BM_RendererZipZstdEntryVersusZstdDecompress)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
