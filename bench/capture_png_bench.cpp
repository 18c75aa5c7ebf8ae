// Writing a 1280x720 present capture as a PNG file, against a plain memcpy of the same pixels in the
// same run: what one capture costs a writer thread (png_to_memcpy_ratio) and what turning the read-back
// rows into RGBA costs the present thread (convert_to_memcpy_ratio). No goal is set; the figures show
// how far three writers keep up with the capture interval.
#include "bench/bench_timing.h"
#include "gfx/png_writer.h"
#include "gfx/present_capture.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using zanth_bench::seconds;

void BM_CapturePngVersusMemcpy(benchmark::State& state) {
    constexpr std::uint32_t width = 1280, height = 720, pitch = width * 4;
    // A frame-like picture: smooth gradients with a little noise, as a rendered scene gives.
    std::vector<std::uint8_t> readback(std::size_t{pitch} * height);
    std::uint32_t noise = 12345;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            std::uint8_t* p = &readback[std::size_t{y} * pitch + 4 * x];
            p[0] = static_cast<std::uint8_t>(x / 5 + ((noise >> 16) & 3));
            p[1] = static_cast<std::uint8_t>(y / 3);
            p[2] = static_cast<std::uint8_t>((x + y) / 8);
            p[3] = 255;
        }
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zanth-capture-bench-" + std::to_string(::getpid()) + ".png");
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint32_t> copy(std::size_t{width} * height);
    double png_seconds = 0, convert_seconds = 0, memcpy_seconds = 0;
    for (auto _ : state) {
        convert_seconds +=
            seconds([&] { zanth::capture::convert_capture(readback.data(), width, height, pitch, pixels); });
        png_seconds += seconds([&] {
            if (!zanth::dump::write_png(path, pixels, width, height)) state.SkipWithError("cannot write the PNG");
        });
        memcpy_seconds += seconds([&] {
            std::memcpy(copy.data(), pixels.data(), copy.size() * 4);
            benchmark::DoNotOptimize(copy.data());
        });
    }
    std::error_code error;
    state.counters["png_bytes"] = static_cast<double>(std::filesystem::file_size(path, error));
    std::filesystem::remove(path, error);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height * 4);
    state.counters["png_to_memcpy_ratio"] = memcpy_seconds > 0 ? png_seconds / memcpy_seconds : 0.0;
    state.counters["convert_to_memcpy_ratio"] = memcpy_seconds > 0 ? convert_seconds / memcpy_seconds : 0.0;
    state.counters["png_ms"] = benchmark::Counter(png_seconds * 1e3 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CapturePngVersusMemcpy)->Unit(benchmark::kMillisecond);

} // namespace
