// libFuzzer entry for the zip reader: the input is opened as an archive in memory and every entry
// is looked up by its name and read, whole and into a fixed buffer.
#include "zip/archive.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zanth::zip::OpenStatus status = zanth::zip::OpenStatus::Ok;
    const std::unique_ptr<zanth::zip::Archive> archive =
        zanth::zip::Archive::open_memory({data, size}, status);
    if ((archive == nullptr) != (status != zanth::zip::OpenStatus::Ok)) std::abort();
    if (!archive) return 0;
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (const zanth::zip::Entry& entry : archive->entries()) {
        // An opened archive holds each name once, so every name finds its own entry.
        if (archive->find(entry.name) != &entry) std::abort();
        std::vector<std::uint8_t> out;
        const zanth::zip::ReadStatus whole = archive->read(entry, out, 1 << 20);
        if (whole == zanth::zip::ReadStatus::Ok ? out.size() != entry.uncompressed_size : !out.empty())
            std::abort();
        const zanth::zip::ReadStatus into = archive->read_into(entry, buffer);
        if (whole == zanth::zip::ReadStatus::Ok && entry.uncompressed_size <= buffer.size() &&
            into != zanth::zip::ReadStatus::Ok)
            std::abort();
    }
    return 0;
}
