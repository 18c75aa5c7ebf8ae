// Test helpers around zip archives: files in and out, the outside zip tools (Info-ZIP's zip, the
// project's fixture script for Zstandard and Zip64 archives) and byte surgery on central records.
#pragma once

#include "tests/firstrun/run_tool.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace zip_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes as_bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Bytes that deflate poorly, from a fixed seed.
inline Bytes noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// Runs a tool in `folder` and fails the test when it does not exit with 0.
inline fixtures::ToolRun run_ok(const std::vector<std::string>& args,
                                const std::filesystem::path& folder = {}) {
    fixtures::ToolRun run = fixtures::run_tool(args, folder.string());
    EXPECT_EQ(run.status, 0) << args[0] << ": " << run.err;
    return run;
}

// tools/zip_fixture.py: "METHOD:NAME=FILE" entries, options before them.
inline void zip_fixture(const std::filesystem::path& out, std::vector<std::string> args) {
    args.insert(args.begin(), {"python3", ZANTH_SOURCE_DIR "/tools/zip_fixture.py", out.string()});
    run_ok(args);
}

// Offset of the central record of entry `index` (archives without a comment or Zip64 end).
inline std::size_t central_record(const Bytes& archive, std::size_t index) {
    const auto le = [&](std::size_t at, int width) {
        std::uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i) value = value << 8 | archive.at(at + std::size_t(i));
        return static_cast<std::size_t>(value);
    };
    std::size_t at = le(archive.size() - 22 + 16, 4);
    for (; index > 0; --index) at += 46 + le(at + 28, 2) + le(at + 30, 2) + le(at + 32, 2);
    return at;
}

inline void put_le32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(at + std::size_t(i)) = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace zip_test
