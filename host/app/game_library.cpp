/*
 * Loads a game library, exchanges records with it and publishes what it describes.
 * `load_game_library` checks the descriptor in steps and stores it in `g_descriptor` only after
 * the last check; the other functions read that pointer and do nothing, or return null or 0, while
 * it is unset. The payload handed to the runtime points into this file's own storage and into the
 * library's records, so the library has to stay loaded.
 */
#include "host/app/game_library.h"

#include "firstrun/payload.h"
#include "host/platform/library.h"
#include "host/platform/utf8.h"
#include "runtime/host_table.h"
#include "runtime/overlays.h"
#include "runtime/rsp.h"

#include <atomic>
#include <cstdio>
#include <vector>

namespace zanth::startup {

namespace {

using GameInit = const LibraryDescriptor* (*)(const HostRecord* host);

std::atomic<const LibraryDescriptor*> g_descriptor{nullptr};
// Holds copies of the descriptor's ranges. `g_payload` points into this vector, so changing it
// later could leave that pointer dangling.
std::vector<RangeRecord> g_ranges;
Payload g_payload{};

} // namespace

bool load_game_library(const std::filesystem::path& path, std::string_view code_class, std::string& error) {
    const std::string name = platform::printable_utf8(path.native());
    std::string load_error;
    platform::LibraryHandle library = platform::load_library(path, load_error);
    if (library == nullptr) {
        error = "cannot load " + name + ": " + load_error;
        return false;
    }
    auto init = reinterpret_cast<GameInit>(platform::find_symbol(library, "zanth_game_init"));
    if (init == nullptr) {
        error = name + " has no zanth_game_init";
        return false;
    }
    const HostRecord host{library_abi, static_cast<std::uint32_t>(vexil::host_function_count),
                          &vexil::host_function_table()};
    // The host record is a local: its address is good only during this load, so the library has to
    // copy the fields it wants to keep.
    const LibraryDescriptor* descriptor = init(&host);
    // The ABI number and size are compared before any other field is read, since the remaining
    // offsets mean something only when both sides agree on the layout.
    if (descriptor == nullptr || descriptor->abi != library_abi ||
        descriptor->size != sizeof(LibraryDescriptor)) {
        error = name + " was built for another engine (ABI mismatch)";
        return false;
    }
    // A null code class is compared as empty text, because a string view must not be built from a
    // null pointer.
    const std::string_view got = descriptor->code_class != nullptr ? descriptor->code_class : "";
    if (got != code_class) {
        error = name + " is for code class " + std::string(got) + ", not " + std::string(code_class);
        return false;
    }
    // Every refusal returns above this point, so a rejected library leaves the previously accepted
    // descriptor and payload in place.
    g_descriptor.store(descriptor);
    // Cleared first so that a second load does not append to the ranges of the first. A null range
    // pointer yields no ranges, whatever the count says.
    g_ranges.clear();
    const auto* ranges = static_cast<const RangeRecord*>(descriptor->ranges);
    for (std::uint64_t i = 0; ranges != nullptr && i < descriptor->range_count; ++i)
        g_ranges.push_back(ranges[i]);
    g_payload = Payload{descriptor->code_class,
                        static_cast<SectionRecord*>(descriptor->sections),
                        descriptor->section_count,
                        descriptor->overlay_index,
                        descriptor->overlay_index_count,
                        descriptor->boot_entry,
                        g_ranges.empty() ? nullptr : g_ranges.data(),
                        g_ranges.size()};
    register_payload(&g_payload);
    return true;
}

void bind_sections() {
    const LibraryDescriptor* descriptor = g_descriptor.load();
    // The slot is a pointer variable inside the library, reached through the descriptor, so this
    // has an effect only after a successful load.
    if (descriptor != nullptr && descriptor->section_address_slot != nullptr) {
        *descriptor->section_address_slot = vexil::overlays::section_addresses();
    }
}

const LibraryDescriptor* game_library() {
    return g_descriptor.load();
}

std::uint32_t run_game_audio_microcode(std::uint8_t* rdram, std::uint32_t microcode_address) {
    const LibraryDescriptor* descriptor = g_descriptor.load();
    // A library without an audio entry is treated like no library at all: the result is 0 and the
    // data memory stays as it was.
    if (descriptor == nullptr || descriptor->audio_entry == nullptr) return 0;
    return descriptor->audio_entry(rdram, microcode_address, vexil::rsp::dmem.data());
}

} // namespace zanth::startup
