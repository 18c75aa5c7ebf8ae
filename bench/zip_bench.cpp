// Reading a 64 MiB deflated zip entry, from a file (read by position) and from memory, against
// zlib's own uncompress of the same data in the same run; both decode into a buffer made ready
// beforehand. Goal: zip_to_uncompress ratios of at most 1.3.
#include "zip/archive.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr std::size_t entry_size = 64u << 20;

// Text-like data: words of a small vocabulary in random order, which deflates about 3:1.
Bytes sample_data() {
    static const char* const words[] = {"mod ",     "patch ",  "texture ", "pack ",       "zip ",    "entry ",
                                        "deflate ", "stream ", "frame ",   "0x80000000 ", "vertex ", "\n"};
    std::mt19937 random(64);
    Bytes data;
    data.reserve(entry_size + 16);
    while (data.size() < entry_size) {
        const char* word = words[random() % std::size(words)];
        data.insert(data.end(), word, word + std::char_traits<char>::length(word));
    }
    data.resize(entry_size);
    return data;
}

Bytes deflate_with(const Bytes& data, int window_bits) {
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

void put(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One deflated entry "data.bin": local header, data, central record, end record.
Bytes single_entry_zip(const Bytes& data, const Bytes& packed) {
    const std::string name = "data.bin";
    const auto crc = static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
    Bytes zip;
    put(zip, 0x04034B50, 4);
    for (std::uint32_t field : {20u, 0u, 8u, 0u, 0u}) put(zip, field, 2);
    put(zip, crc, 4);
    put(zip, static_cast<std::uint32_t>(packed.size()), 4);
    put(zip, static_cast<std::uint32_t>(data.size()), 4);
    put(zip, static_cast<std::uint32_t>(name.size()), 2);
    put(zip, 0, 2);
    zip.insert(zip.end(), name.begin(), name.end());
    zip.insert(zip.end(), packed.begin(), packed.end());
    const auto directory = static_cast<std::uint32_t>(zip.size());
    put(zip, 0x02014B50, 4);
    for (std::uint32_t field : {20u, 20u, 0u, 8u, 0u, 0u}) put(zip, field, 2);
    put(zip, crc, 4);
    put(zip, static_cast<std::uint32_t>(packed.size()), 4);
    put(zip, static_cast<std::uint32_t>(data.size()), 4);
    for (std::uint32_t field : {static_cast<std::uint32_t>(name.size()), 0u, 0u, 0u, 0u}) put(zip, field, 2);
    put(zip, 0, 4);
    put(zip, 0, 4);
    zip.insert(zip.end(), name.begin(), name.end());
    const auto directory_size = static_cast<std::uint32_t>(zip.size()) - directory;
    put(zip, 0x06054B50, 4);
    for (std::uint32_t field : {0u, 0u, 1u, 1u}) put(zip, field, 2);
    put(zip, directory_size, 4);
    put(zip, directory, 4);
    put(zip, 0, 2);
    return zip;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ZipDeflatedEntryVersusUncompress(benchmark::State& state) {
    const Bytes data = sample_data();
    const Bytes wrapped = deflate_with(data, MAX_WBITS);
    const Bytes zip = single_entry_zip(data, deflate_with(data, -MAX_WBITS));
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "zanth-zip-bench.zip";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(zip.data()), std::streamsize(zip.size()));
    zanth::zip::OpenStatus status = zanth::zip::OpenStatus::InvalidZip;
    const auto from_file = zanth::zip::Archive::open_file(file, status);
    const auto from_memory = zanth::zip::Archive::open_memory(zip, status);
    std::filesystem::remove(file);
    if (!from_file || !from_memory) {
        state.SkipWithError("the benchmark's archive did not open");
        return;
    }
    Bytes out(entry_size);
    double zlib_seconds = 0;
    double file_seconds = 0;
    double memory_seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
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
        if (zlib_result != Z_OK || file_result != zanth::zip::ReadStatus::Ok ||
            memory_result != zanth::zip::ReadStatus::Ok) {
            state.SkipWithError("a read failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["file_to_uncompress_ratio"] = file_seconds / zlib_seconds;
    state.counters["memory_to_uncompress_ratio"] = memory_seconds / zlib_seconds;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 3 *
                            static_cast<std::int64_t>(entry_size));
}
BENCHMARK(BM_ZipDeflatedEntryVersusUncompress)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
