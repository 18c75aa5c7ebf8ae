// Stand-in for the game-library loader until it joins: loads the library given on the command
// line, hands its initialisation function the host record, checks the descriptor it returns and
// registers the code-class payload it describes; later binds the runtime's section addresses
// into the library and runs its audio microcode.
#pragma once

#include "firstrun/payload.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zanth::startup {

// What the host hands the library's "zanth_game_init".
struct HostRecord {
    std::uint32_t abi;
    std::uint32_t count;
    const void* functions;
};
static_assert(sizeof(HostRecord) == 16);

using AudioEntry = std::uint32_t (*)(std::uint8_t* rdram, std::uint32_t microcode_address,
                                     std::uint8_t* dmem);

// The 88-byte record the library returns and keeps for the life of the process.
struct LibraryDescriptor {
    std::uint32_t abi;
    std::uint32_t size;
    const char* code_class;
    void* sections;
    std::uint64_t section_count;
    const std::uint32_t* overlay_index;
    std::uint64_t overlay_index_count;
    TranslatedFunction boot_entry;
    AudioEntry audio_entry;
    std::uint32_t** section_address_slot;
    const void* ranges;
    std::uint64_t range_count;
};
static_assert(sizeof(LibraryDescriptor) == 88 && offsetof(LibraryDescriptor, boot_entry) == 0x30 &&
              offsetof(LibraryDescriptor, range_count) == 0x50);

inline constexpr std::uint32_t library_abi = 7;

// Loads the library, accepts its descriptor for `code_class` and registers its payload; false with
// `error` set on failure.
bool load_game_library(const std::filesystem::path& path, std::string_view code_class, std::string& error);

// Stores the runtime's section-address array in the library's slot (when it has one).
void bind_sections();

// The accepted descriptor, null before.
const LibraryDescriptor* game_library();

// Runs the library's audio microcode over the signal processor's data memory; 0 without a library.
std::uint32_t run_game_audio_microcode(std::uint8_t* rdram, std::uint32_t microcode_address);

} // namespace zanth::startup
