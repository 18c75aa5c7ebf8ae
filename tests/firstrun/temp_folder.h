// Test helpers: a fresh folder per test, whole-file reads and writes, and the folder of the
// process's own first-run log.
#pragma once

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

namespace zanth::test {

// Gives a test its own folder under the system's temporary directory, emptied on creation and
// removed with its contents on destruction, plus helpers for whole files in binary. The folder's
// name joins the process id with the running test's suite and name, so make a TempFolder only
// inside a test, and only one at a time: a second would clear the first.
class TempFolder {
public:
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterised tests have slashes in their names, which would create nested folders:
        // suite Sizes/Run with test Fits/0 becomes Sizes_Run_Fits_0.
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        path_ = std::filesystem::temp_directory_path() / ("zanth_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // The error code overload keeps a failed removal from throwing out of the destructor,
        // which would end the process.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

// A missing or unreadable file gives an empty string, which callers that poll for output rely on.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace zanth::test
