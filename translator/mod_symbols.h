// The mod symbol file "mod_syms.bin" (magic "N64VSYMS", version 1): its reader, which fills a Context
// from the file and the mod's code image, and its writer.
#pragma once

#include "translator/context.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace N64Vexil {

enum class ModSymbolsResult : int {
    ok = 0,
    not_a_symbol_file = 1,      // shorter than 12 bytes, or without the magic
    unsupported_version = 2,    // a version word other than 1
    malformed = 3,              // the body failed to parse
    function_outside_image = 4, // a function's words pass the end of the code image
};

// Fills `context` from a symbol file and its code image. On any result but ok the context is left
// empty (freshly constructed). Prints at most one message, on standard output.
ModSymbolsResult load_mod_symbol_file(std::span<const uint8_t> symbol_file,
                                      std::span<const uint8_t> code_image,
                                      const SectionRomMap& section_rom_map, Context& context);

// Reads the body (from offset 12) into `context`: true only if every record was read and accepted and
// the last one ends at the end of the file. Function words are sized only for functions that lie inside
// a code image of `code_image_size` bytes; the others keep no words and set `*function_outside_image`
// (when given). Each section's relocations end up sorted by address (stable, so records at one address
// keep their file order).
bool parse_mod_symbols(std::span<const uint8_t> symbol_file, const SectionRomMap& section_rom_map,
                       Context& context, std::size_t code_image_size, bool* function_outside_image = nullptr);

// The context in the symbol-file format; empty when it holds something the format cannot express.
std::vector<uint8_t> write_mod_symbol_file(const Context& context);

// A run of fixed-size little-endian records viewed where they lie; fields are read with memcpy, so the
// records may sit at any alignment.
template <std::size_t RecordSize> class RecordView {
public:
    RecordView(const uint8_t* data, std::size_t count) : data_(data), count_(count) {}

    std::size_t size() const { return count_; }
    const uint8_t* bytes() const { return data_; }
    // The u32 field `field` of record `record`.
    uint32_t word(std::size_t record, std::size_t field) const {
        uint32_t value = 0;
        std::memcpy(&value, data_ + record * RecordSize + field * 4, sizeof value);
        if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
        return value;
    }

private:
    const uint8_t* data_;
    std::size_t count_;
};

// `count` records of RecordSize bytes at `cursor`, advancing the cursor past them; nothing, with the
// cursor unchanged, when they would pass the end of `data`. The size is computed in 64 bits.
template <std::size_t RecordSize>
std::optional<RecordView<RecordSize>> read_records(std::span<const uint8_t> data, std::size_t& cursor,
                                                   uint64_t count) {
    static_assert(RecordSize > 0 && RecordSize <= 64);
    if (cursor > data.size() || count > (data.size() - cursor) / RecordSize) return std::nullopt;
    RecordView<RecordSize> view(data.data() + cursor, static_cast<std::size_t>(count));
    cursor += static_cast<std::size_t>(count) * RecordSize;
    return view;
}

} // namespace N64Vexil
