// libFuzzer entry for the zip reader: the input is opened as an archive in memory twice, as mods
// read it (the first entry of a name found, CRC-32 checked) and as packs do (the last found,
// unchecked); every entry is looked up by its name and read, whole and into a fixed buffer.
#include "zip/archive.h"

#include <cstdlib>
#include <vector>

namespace {

using zanth::zip::ArchiveOptions;

void read_every_entry(const std::uint8_t* data, std::size_t size, const ArchiveOptions& options) {
    zanth::zip::OpenStatus status = zanth::zip::OpenStatus::Ok;
    const std::unique_ptr<zanth::zip::Archive> archive =
        zanth::zip::Archive::open_memory({data, size}, status, options);
    if ((archive == nullptr) != (status != zanth::zip::OpenStatus::Ok)) std::abort();
    if (!archive) return;
    const bool first = options.repeated == ArchiveOptions::Repeated::First;
    const std::vector<zanth::zip::Entry>& entries = archive->entries();
    std::vector<std::uint8_t> buffer(64 * 1024);
    const zanth::zip::Entry* repeated = nullptr;
    for (const zanth::zip::Entry& entry : entries) {
        // The entry found is one of that name, never after the entry where the first is kept and never
        // before it where the last is; an entry whose name was found earlier in the walk is a repeat.
        const zanth::zip::Entry* found = archive->find(entry.name);
        if (found == nullptr || found < entries.data() || found >= entries.data() + entries.size() ||
            found->name != entry.name || (first ? found > &entry : found < &entry))
            std::abort();
        if (first && repeated == nullptr && found != &entry) repeated = &entry;
        std::vector<std::uint8_t> out;
        const zanth::zip::ReadStatus whole = archive->read(entry, out, 1 << 20);
        if (whole == zanth::zip::ReadStatus::Ok ? out.size() != entry.uncompressed_size : !out.empty())
            std::abort();
        const zanth::zip::ReadStatus into = archive->read_into(entry, buffer);
        if (whole == zanth::zip::ReadStatus::Ok && entry.uncompressed_size <= buffer.size() &&
            into != zanth::zip::ReadStatus::Ok)
            std::abort();
    }
    if (first && archive->first_repeated() != repeated) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    read_every_entry(data, size, {});
    read_every_entry(data, size, {.repeated = ArchiveOptions::Repeated::Last, .check_crc32 = false});
    return 0;
}
