// Reading a 64 MiB deflated zip entry, from a file (read by position) and from memory, against
// zlib's own uncompress of the same data in the same run; both decode into a buffer made ready
// beforehand. Goal: zip_to_uncompress ratios of at most 1.3.
#include "bench/zip_bench_archive.h"
#include "zip/archive.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {

using namespace bench_zip;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ZipDeflatedEntryVersusUncompress(benchmark::State& state) {
    const Bytes data = sample_data();
    // The data is compressed twice because the containers differ: uncompress expects a zlib header
    // and checksum, while a zip entry holds a raw deflate stream, which zlib writes for negative
    // window bits. The 8 is the zip method number for deflate.
    const Bytes wrapped = deflate_with(data, MAX_WBITS);
    const Bytes zip = single_entry_zip(data, deflate_with(data, -MAX_WBITS), 8);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "zanth-zip-bench.zip";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is opened below.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(zip.data()), std::streamsize(zip.size()));
    zanth::zip::OpenStatus status = zanth::zip::OpenStatus::InvalidZip;
    const auto from_file = zanth::zip::Archive::open_file(file, status);
    const auto from_memory = zanth::zip::Archive::open_memory(zip, status);
    // Removed before the check, so that a failed open leaves no file behind; on POSIX an open file
    // stays readable without its name.
    std::filesystem::remove(file);
    if (!from_file || !from_memory) {
        state.SkipWithError("the benchmark's archive did not open");
        return;
    }
    // Filled with zeros here, so its memory is already in place when the first read is timed.
    Bytes out(entry_size);
    double zlib_seconds = 0;
    double file_seconds = 0;
    double memory_seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        // Set anew each time: uncompress takes the buffer's size from it and writes the decoded
        // length back.
        uLongf length = static_cast<uLongf>(out.size());
        const int zlib_result =
            uncompress(out.data(), &length, wrapped.data(), static_cast<uLong>(wrapped.size()));
        zlib_seconds += seconds_since(start);
        start = Clock::now();
        const auto file_result = from_file->read_into(from_file->entries()[0], out);
        file_seconds += seconds_since(start);
        start = Clock::now();
        const auto memory_result = from_memory->read_into(from_memory->entries()[0], out);
        memory_seconds += seconds_since(start);
        // Checked after the three timings, so the checks are not part of them.
        if (zlib_result != Z_OK || file_result != zanth::zip::ReadStatus::Ok ||
            memory_result != zanth::zip::ReadStatus::Ok) {
            state.SkipWithError("a read failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["file_to_uncompress_ratio"] = file_seconds / zlib_seconds;
    state.counters["memory_to_uncompress_ratio"] = memory_seconds / zlib_seconds;
    // Three decodes of the entry per iteration, 192 MiB in all.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 3 *
                            static_cast<std::int64_t>(entry_size));
}
BENCHMARK(BM_ZipDeflatedEntryVersusUncompress)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
