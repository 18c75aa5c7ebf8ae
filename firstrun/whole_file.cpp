// Whole-file reads and writes shared by the first-run code.
#include "firstrun/whole_file.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace zanth::firstrun {

bool read_file(const std::filesystem::path& path, std::vector<uint8_t>& out) {
    std::error_code ec;
    // The `error_code` overload does not throw: a path that does not exist counts as no directory,
    // and the open below then fails.
    if (std::filesystem::is_directory(path, ec)) return false; // opens, but reads nothing
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    out = std::move(data);
    return true;
}

std::string read_text_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write_file(const std::filesystem::path& path, const void* data, size_t length) {
    std::filesystem::path temp = path;
    // Process 123 writes `a.bin` through `a.bin.part123`, so two processes do not share a
    // temporary file. Calls for one path within a process do share it and must not overlap.
    temp += ".part" + std::to_string(getpid());
    bool ok;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(length));
        // Closing writes out what is still buffered, so a full disk may show only here; the state
        // must be read after it.
        out.close();
        ok = !out.fail();
    }
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, path, ec);
    if (!ok || ec) {
        // Overwrites `ec`, which no longer matters because the result is already false.
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace zanth::firstrun
