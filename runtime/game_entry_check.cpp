#include "runtime/game_entry_check.h"

#include "gamedata/activation.h"
#include "gamedata/erz.h"
#include "host/launch_options.h"
#include "runtime/cartridge_image.h"
#include "runtime/guest_memory.h"
#include "runtime/guest_range.h"
#include "runtime/host_table.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zanth::boot {

namespace {

constexpr std::uint32_t max_chunks = 64;
constexpr std::uint32_t chunk_stride = 0x10000;

std::optional<std::uint32_t> rom_word(std::span<const std::uint8_t> rom, std::uint64_t offset) {
    if (offset + 4 > rom.size()) return std::nullopt;
    return std::uint32_t{rom[offset]} << 24 | std::uint32_t{rom[offset + 1]} << 16 |
           std::uint32_t{rom[offset + 2]} << 8 | rom[offset + 3];
}

void chunk_failed(std::uint32_t chunk, const std::string& reason) {
    std::printf("[zanth] GameEntry check: chunk %u: %s\n", chunk, reason.c_str());
    std::fflush(stdout);
}

} // namespace

GameEntryCheck check_game_entry(const std::uint8_t* rdram, std::span<const std::uint8_t> rom,
                                std::uint32_t chunk_table, std::uint32_t main_address, bool verbose) {
    GameEntryCheck result;
    const std::optional<std::uint32_t> count = rom_word(rom, chunk_table);
    if (!count) {
        std::printf("[zanth] GameEntry check: the chunk table at 0x%X lies outside the ROM\n", chunk_table);
        std::fflush(stdout);
        return result;
    }
    result.chunks = *count;
    for (std::uint32_t i = 0; i < *count && i < max_chunks; ++i) {
        const std::optional<std::uint32_t> entry = rom_word(rom, std::uint64_t{chunk_table} + 4 + 4 * i);
        const std::uint64_t offset = std::uint64_t{chunk_table} + entry.value_or(0);
        if (!entry || offset >= rom.size()) {
            chunk_failed(i, "the chunk lies outside the ROM");
            return result;
        }
        std::vector<std::uint8_t> output;
        erz::Header header{};
        std::string error;
        if (!erz::unpack(rom.data() + offset, rom.size() - offset, output, header, error, true)) {
            chunk_failed(i, error);
            return result;
        }
        output.resize(header.unpacked_size);
        const std::uint64_t chunk_address = std::uint64_t{main_address} + std::uint64_t{i} * chunk_stride;
        if (!vexil::guest_range_valid(chunk_address, output.size())) {
            chunk_failed(i, "the chunk's place lies outside guest memory");
            return result;
        }
        for (std::size_t k = 0; k < output.size(); ++k) {
            if (vexil::guest::read_u8(rdram, chunk_address + k) == output[k]) continue;
            if (result.differing++ == 0) result.first_offset = std::size_t{i} * chunk_stride + k;
        }
        result.bytes += output.size();
    }
    result.complete = true;

    if (result.differing == 0) {
        if (verbose) {
            std::printf(
                "[zanth] GameEntry reached: main image in RDRAM matches a native inflate (%zu bytes, %u "
                "chunks)\n",
                result.bytes, result.chunks);
        }
    } else if (result.differing > 1 || verbose) {
        std::printf("[zanth] GameEntry reached: main image differs from a native inflate in %zu of %zu bytes "
                    "(first at 0x%08zX)\n",
                    result.differing, result.bytes, std::size_t{main_address} + result.first_offset);
    }
    std::fflush(stdout);
    return result;
}

namespace {

void zanth_on_game_entry(std::uint8_t* rdram, vexil_context*) {
    const VersionInfo* version = active_version();
    if (version == nullptr) return;
    check_game_entry(rdram, vexil::get_rom(), version->chunk_table, version->main_vram,
                     launch_options().verbose);
}

const bool game_entry_check_bound =
    vexil::bind_host_function(&vexil_host_table::zanth_on_game_entry, &zanth_on_game_entry);

} // namespace

} // namespace zanth::boot
