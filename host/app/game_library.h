// Stand-in for the game-library loader until it joins: loads the library given on the command
// line, hands its initialisation function the host record and keeps the descriptor it returns.
// It checks no code class (no edition is chosen yet) and binds no section-address table (the
// runtime keeps none yet); it says both once when it loads a library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

struct vexil_context;

namespace zanth::startup {

// What the host hands the library's "zanth_game_init".
struct HostRecord {
    std::uint32_t abi;
    std::uint32_t count;
    const void* functions;
};
static_assert(sizeof(HostRecord) == 16);

using BootEntry = void (*)(std::uint8_t* rdram, vexil_context* ctx);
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
    BootEntry boot_entry;
    AudioEntry audio_entry;
    void** section_address_slot;
    const void* ranges;
    std::uint64_t range_count;
};
static_assert(sizeof(LibraryDescriptor) == 88 && offsetof(LibraryDescriptor, boot_entry) == 0x30 &&
              offsetof(LibraryDescriptor, range_count) == 0x50);

inline constexpr std::uint32_t library_abi = 7;

// Where the game's boot code lies in guest memory (the boot entry of every known edition).
inline constexpr std::uint32_t boot_entry_address = 0x8000'0400u;

// Loads the library and accepts its descriptor; false with `error` set on failure.
bool load_game_library(const std::filesystem::path& path, std::string& error);

// The accepted descriptor, null before.
const LibraryDescriptor* game_library();

// Runs the library's audio microcode over the signal processor's data memory; 0 without a library.
std::uint32_t run_game_audio_microcode(std::uint8_t* rdram, std::uint32_t microcode_address);

} // namespace zanth::startup
