// Overlay relocation to fake bases and the translator's section entries.
#include "firstrun/overlay_sections.h"

#include "firstrun/be32.h"
#include "firstrun/format_text.h"
#include "firstrun/overlay_relocs.h"

#include <algorithm>

namespace zanth::firstrun {

namespace {

// Rounds the size up to a multiple of 16 with zero bytes: 0x123 becomes 0x130, and 0x130 stays.
void pad_to_16(std::vector<uint8_t>& blob) {
    blob.resize((blob.size() + 15) & ~size_t{15}, 0);
}

std::string short_name(const std::string& name) {
    if (name.starts_with("t2_") || name.starts_with("t3_")) return name.substr(3);
    return name;
}

// Type 0 has no name here and would fall into the jump case; the caller skips it first.
const char* reloc_name(uint32_t type) {
    switch (type) {
    case 1:
        return "R_MIPS_HI16";
    case 2:
        return "R_MIPS_LO16";
    default:
        return "R_MIPS_26";
    }
}

// Patches one big-endian word in place. The site is not checked here; read_reloc_stream has
// already kept it inside the code.
void apply(const Reloc& r, uint32_t base, uint8_t* code) {
    uint8_t* site = code + r.offset;
    uint32_t word = load_be32(site);
    switch (r.type) {
    case 0:
        word += base;
        break;
    case 1:
        // The lower half is sign-extended when the processor adds it, so the upper half is rounded
        // up to make up for it. Target 0x9000 at base 0x80C00000 gives 0x80C1 here and 0x9000
        // below: 0x80C10000 - 0x7000 = 0x80C09000.
        word = (word & 0xFFFF0000u) | (((r.target + base + 0x8000u) >> 16) & 0xFFFFu);
        break;
    case 2:
        word = (word & 0xFFFF0000u) | ((r.target + base) & 0xFFFFu);
        break;
    default:
        // The jump field counts words, hence the base divided by 4; the top six opcode bits are
        // kept. Field 0x40 at base 0x80C00000 becomes 0x300040.
        word = (word & 0xFC000000u) | ((word + (base >> 2)) & 0x03FFFFFFu);
        break;
    }
    store_be32(site, word);
}

// Names reach the formatted texts whole only below the formatting buffer's size; a
// recipe built in code rather than parsed is held to the parser's limit too.
bool names_fit(const OverlayEntry& overlay) {
    if (overlay.name.size() > max_overlay_name) return false;
    return std::all_of(overlay.functions.begin(), overlay.functions.end(),
                       [](const OverlayFunction& f) { return f.name.size() <= max_overlay_name; });
}

} // namespace

// Checks the ROM region first, then handles the overlays in recipe order, adding to blob, toml and
// table together so that they agree. A failure part way leaves the earlier overlays in out.
bool build_overlay_sections(const OverlayRecipe& recipe, std::span<const uint8_t> rom,
                            std::span<const uint8_t> base_blob, OverlaySections& out, std::string& error) {
    out = OverlaySections{};
    uint64_t fingerprint = 0;
    if (!recipe.fingerprint(rom, fingerprint, error)) return false;
    if (recipe.rom_xxh3 != 0 && recipe.rom_xxh3 != fingerprint) {
        error = format_text(
            "the front-end screens in this ROM are not the ones this release was prepared for "
            "(fingerprint %016llx, expected %016llx). The ROM is probably a modified dump.",
            static_cast<unsigned long long>(fingerprint), static_cast<unsigned long long>(recipe.rom_xxh3));
        return false;
    }
    out.blob.assign(base_blob.begin(), base_blob.end());
    pad_to_16(out.blob);

    for (size_t i = 0; i < recipe.overlays.size(); ++i) {
        const OverlayEntry& o = recipe.overlays[i];
        if (!names_fit(o)) {
            error = format_text("overlay recipe: a name of overlay %zu is longer than %zu characters", i,
                                max_overlay_name);
            return false;
        }
        // Computed in 64 bits so that a large index times stride cannot wrap into the accepted
        // range. With the default values, overlay 2 gets 0x80C00000 + 2 * 0x80000 = 0x80D00000.
        const uint64_t wide_base = uint64_t{recipe.vbase} + uint64_t{i} * recipe.stride;
        if (wide_base < 0x80000000u || wide_base > 0x8FFFFFFFu || wide_base + o.size > 0xFFFFFFFFu) {
            error = "overlay " + o.name + ": fake base is not a 0x8xxxxxxx address";
            return false;
        }
        const uint32_t base = static_cast<uint32_t>(wide_base);
        if (rom.size() < uint64_t{o.code_rom} + o.size || rom.size() < uint64_t{o.reloc_rom} + o.reloc_size) {
            error = "overlay " + o.name + " lies outside the ROM";
            return false;
        }
        std::vector<Reloc> relocs;
        std::string reloc_error;
        if (!read_reloc_stream(rom.data() + o.reloc_rom, o.reloc_size, o.size, relocs, reloc_error)) {
            error = "overlay " + o.name + ": " + reloc_error;
            return false;
        }
        // The untouched copy is needed further down: once patched, a jump field no longer holds
        // its offset within the overlay.
        const std::vector<uint8_t> original(rom.begin() + o.code_rom, rom.begin() + o.code_rom + o.size);
        std::vector<uint8_t> code = original;
        for (const Reloc& r : relocs) apply(r, base, code.data());

        const std::string name = short_name(o.name);
        // Taken before the code is appended, this is the overlay's position in the new blob. It is
        // what the section's "rom" value means, not a place in the ROM file.
        const size_t rom_offset = out.blob.size();
        out.blob.insert(out.blob.end(), code.begin(), code.end());
        pad_to_16(out.blob);

        out.toml +=
            format_text("\n[[section]]\nname = \".ovl_%s\"\nrom = 0x%zX\nvram = 0x%08X\nsize = 0x%X\n",
                        name.c_str(), rom_offset, base, o.size);
        out.toml += "relocs = [\n";
        // The patches were applied in stream order; only the listing is sorted by site. The stable
        // sort keeps entries for the same site in stream order.
        std::stable_sort(relocs.begin(), relocs.end(),
                         [](const Reloc& a, const Reloc& b) { return a.offset < b.offset; });
        for (const Reloc& r : relocs) {
            // Whole address words are already patched in the blob; they are neither listed nor
            // counted.
            if (r.type == 0) continue;
            // Turns the original jump field back into a byte offset: the word 0x0C000040 gives
            // 0x100, to which the base is added for the listing.
            uint64_t target =
                r.type == 3 ? (uint64_t{load_be32(original.data() + r.offset)} << 2) & 0x0FFFFFFCu : r.target;
            out.toml += format_text("    { type = \"%s\", vram = 0x%08X, target_vram = 0x%08llX },\n",
                                    reloc_name(r.type), base + r.offset,
                                    static_cast<unsigned long long>(uint64_t{base} + target));
            ++out.reloc_count;
        }
        out.toml += "]\nfunctions = [\n";
        for (const OverlayFunction& f : o.functions) {
            // An unnamed function is called after the shortened overlay name and its offset:
            // "t2_menu" at 0x1A0 gives "ovl_menu_001A0".
            std::string fname = f.name.empty() ? format_text("ovl_%s_%05X", name.c_str(), f.offset) : f.name;
            out.toml += format_text("    { name = \"%s\", vram = 0x%08X, size = 0x%X },\n", fname.c_str(),
                                    base + f.offset, f.size);
        }
        out.toml += "]\n";
        // Keeps the overlay's full name, unlike the section entry, and ties its place in the ROM
        // to its place in the blob and its fake base.
        out.table += format_text("{ \"%s\", 0x%X, 0x%X, 0x%zX, 0x%08X },\n", o.name.c_str(), o.code_rom,
                                 o.size, rom_offset, base);
        out.function_count += o.functions.size();
    }
    return true;
}

std::string append_sections(std::string_view base, const OverlaySections& sections) {
    while (!base.empty() && (base.back() == '\n' || base.back() == '\r')) base.remove_suffix(1);
    std::string text(base);
    text += '\n';
    // Each section starts with a line break of its own, so a blank line separates it from the text
    // before.
    text += sections.toml;
    return text;
}

} // namespace zanth::firstrun
