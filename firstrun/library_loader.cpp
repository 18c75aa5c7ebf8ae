#include "firstrun/library_loader.h"

#include "firstrun/engine_interface.h"
#include "gamedata/payload.h"
#include "platform/library.h"
#include "platform/utf8.h"
#include "runtime/host_table.h"

#include <atomic>
#include <vector>

namespace zanth::firstrun {

static_assert(VEXIL_GAME_LIBRARY_ABI == engine_interface_version);
namespace {

// Written by the thread that prepares the library, before the threads that read it exist.
std::atomic<const LibraryDescriptor*> current{nullptr};

// The one game library's payload, registered again (the same object) by a later load.
Payload payload{};

// The host's copy of the library's range records.
std::vector<RangeRecord>& range_copy() {
    static std::vector<RangeRecord> ranges;
    return ranges;
}

// A descriptor the host can read without crashing: of this interface and size, with its class name,
// its boot entry and every table whose count is not zero present.
bool descriptor_usable(const LibraryDescriptor* d) {
    if (d == nullptr || d->abi != VEXIL_GAME_LIBRARY_ABI || d->size != VEXIL_LIBRARY_DESCRIPTOR_SIZE)
        return false;
    if (d->code_class == nullptr || d->boot_entry == nullptr) return false;
    if (d->sections == nullptr && d->section_count != 0) return false;
    if (d->overlay_index == nullptr && d->overlay_index_count != 0) return false;
    return true;
}

void copy_ranges(const LibraryDescriptor& d) {
    std::vector<RangeRecord>& ranges = range_copy();
    ranges.clear();
    if (d.ranges != nullptr) ranges.assign(d.ranges, d.ranges + d.range_count);
}

void fill_payload(const LibraryDescriptor& d) {
    const std::vector<RangeRecord>& ranges = range_copy();
    payload.class_name = d.code_class;
    payload.sections = d.sections;
    payload.section_count = d.section_count;
    payload.overlay_index = d.overlay_index;
    payload.overlay_index_count = d.overlay_index_count;
    payload.entry = d.boot_entry;
    payload.ranges = ranges.empty() ? nullptr : ranges.data();
    payload.range_count = ranges.size();
}

} // namespace

bool load_library(const std::filesystem::path& path, std::string_view expected_class, std::string& error) {
    const std::string name = platform::escaped_path(path);
    std::string platform_error;
    const platform::LibraryHandle library = platform::load_library(path, platform_error);
    if (library == nullptr) {
        // The loader's words repeat the path as it is.
        error = "cannot load " + name + ": " + platform::escaped_text(platform_error);
        return false;
    }
    const auto init =
        reinterpret_cast<vexil_game_init_t>(platform::find_symbol(library, VEXIL_GAME_INIT_NAME));
    if (init == nullptr) {
        error = name + " has no " VEXIL_GAME_INIT_NAME;
        return false;
    }

    const HostRecord host{VEXIL_GAME_LIBRARY_ABI, static_cast<uint32_t>(vexil::host_function_count),
                          &vexil::host_function_table()};
    const LibraryDescriptor* descriptor = init(&host);
    if (!descriptor_usable(descriptor)) {
        error = name + " was built for another engine (ABI mismatch)";
        return false;
    }
    const std::string_view got(descriptor->code_class);
    if (got != expected_class) {
        error = name + " is for code class " + platform::escaped_text(got) + ", not " +
                std::string(expected_class);
        return false;
    }

    current.store(descriptor);
    copy_ranges(*descriptor);
    fill_payload(*descriptor);
    register_payload(&payload);
    return true;
}

const LibraryDescriptor* current_descriptor() {
    return current.load();
}

} // namespace zanth::firstrun
