// Opening a texture pack of 10,000 entries through the renderer's zip file system against reading
// its central directory's bytes with pread in the same run. Goal: open_to_pread_ratio at most 3.
// The zip reader's open alone is timed the same way, apart.
// Both are timed in the thread's CPU time (the kernel's work for it included), so that a busy machine
// taking the processor away in between does not count against either.
#include "lumara/app/file_system_zip.h"
#include "zip/archive.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <ctime>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

constexpr int entryCount = 10000;

void put(Bytes& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; i++) out.push_back(std::uint8_t(value >> (8 * i)));
}

// Stored entries of 16 bytes each under textures/; the central directory's offset and size.
Bytes packArchive(std::uint64_t& directoryOffset, std::uint64_t& directorySize) {
    Bytes archive;
    Bytes directory;
    const std::uint8_t data[16] = {'p', 'i', 'x', 'e', 'l', 's'};
    const auto crc = std::uint32_t(crc32(0, data, sizeof data));
    for (int i = 0; i < entryCount; i++) {
        char name[32];
        const int length = std::snprintf(name, sizeof name, "textures/%016x.png", i);
        const std::uint64_t offset = archive.size();
        put(archive, 0x04034B50, 4);
        put(archive, 20, 2);
        put(archive, 0, 2);
        put(archive, 0, 2);
        put(archive, 0, 4);
        put(archive, crc, 4);
        put(archive, sizeof data, 4);
        put(archive, sizeof data, 4);
        put(archive, std::uint64_t(length), 2);
        put(archive, 0, 2);
        archive.insert(archive.end(), name, name + length);
        archive.insert(archive.end(), data, data + sizeof data);
        put(directory, 0x02014B50, 4);
        put(directory, 20, 2);
        put(directory, 20, 2);
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, 0, 4);
        put(directory, crc, 4);
        put(directory, sizeof data, 4);
        put(directory, sizeof data, 4);
        put(directory, std::uint64_t(length), 2);
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, 0, 4);
        put(directory, offset, 4);
        directory.insert(directory.end(), name, name + length);
    }
    directoryOffset = archive.size();
    directorySize = directory.size();
    archive.insert(archive.end(), directory.begin(), directory.end());
    put(archive, 0x06054B50, 4);
    put(archive, 0, 4);
    put(archive, entryCount, 2);
    put(archive, entryCount, 2);
    put(archive, directorySize, 4);
    put(archive, directoryOffset, 4);
    put(archive, 0, 2);
    return archive;
}

// Times `openPack` (which answers whether the pack read) against a pread of the central directory in
// each iteration; the counters give the ratio and both times.
template <class Open>
void measureAgainstPread(benchmark::State& state, Open openPack) {
    std::uint64_t directoryOffset = 0;
    std::uint64_t directorySize = 0;
    const Bytes archive = packArchive(directoryOffset, directorySize);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "zanth-texture-pack-bench.lmz";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
    const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    Bytes directory(directorySize);
    double preadSeconds = 0;
    double openSeconds = 0;
    for (auto _ : state) {
        double start = threadSeconds();
        const ssize_t got = pread(descriptor, directory.data(), directory.size(), off_t(directoryOffset));
        preadSeconds += threadSeconds() - start;
        benchmark::DoNotOptimize(directory.data());
        start = threadSeconds();
        bool read = false;
        const auto opened = openPack(file, read);
        openSeconds += threadSeconds() - start;
        if (got != ssize_t(directory.size()) || !read) {
            state.SkipWithError("the pack did not read");
            break;
        }
    }
    close(descriptor);
    std::filesystem::remove(file);
    state.counters["open_to_pread_ratio"] = openSeconds / preadSeconds;
    state.counters["open_us"] = openSeconds / double(state.iterations()) * 1e6;
    state.counters["pread_us"] = preadSeconds / double(state.iterations()) * 1e6;
}

void BM_TexturePackOpenVersusCentralDirectoryPread(benchmark::State& state) {
    measureAgainstPread(state, [](const std::filesystem::path& file, bool& read) {
        auto pack = Lumara::FileSystemZip::create(file, "");
        read = pack && pack->getSize("textures/0000000000000000.png") == 16;
        return pack;
    });
}
BENCHMARK(BM_TexturePackOpenVersusCentralDirectoryPread)->Unit(benchmark::kMillisecond)->Iterations(200);

// The zip reader's share alone: the directory read and every record checked, before the file system
// lists a path or builds its lookup.
void BM_TexturePackZipReaderOpenVersusCentralDirectoryPread(benchmark::State& state) {
    measureAgainstPread(state, [](const std::filesystem::path& file, bool& read) {
        zanth::zip::OpenStatus status = zanth::zip::OpenStatus::InvalidZip;
        auto archive = zanth::zip::Archive::open_file(file, status);
        read = archive && archive->entries().size() == entryCount;
        return archive;
    });
}
BENCHMARK(BM_TexturePackZipReaderOpenVersusCentralDirectoryPread)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
