/*
 * Builds, reads and edits the 32768 bytes of a Controller Pak in place; it touches no file and
 * keeps no state, working only on the Image passed in. The big-endian helpers at the top carry the
 * 16-bit and 32-bit fields, and the formatting, page-table and note functions rest on them.
 * Changing a page entry leaves the table's checksum and mirror stale until seal_page_table runs.
 * Offsets are not range-checked, so a note must be 0 to 15 and a page 0 to 127.
 */
#include "runtime/controller_pak_image.h"

#include <algorithm>

namespace zanth::pak {

namespace {

std::uint16_t read_be16(const Image& image, std::size_t offset) {
    return static_cast<std::uint16_t>((image[offset] << 8) | image[offset + 1]);
}
void write_be16(Image& image, std::size_t offset, std::uint16_t value) {
    image[offset] = static_cast<std::uint8_t>(value >> 8);
    image[offset + 1] = static_cast<std::uint8_t>(value);
}
std::uint32_t read_be32(const Image& image, std::size_t offset) {
    // The high half is widened to 32 bits before the shift, so a value with its top bit set does
    // not overflow a signed int.
    return (std::uint32_t{read_be16(image, offset)} << 16) | read_be16(image, offset + 2);
}
void write_be32(Image& image, std::size_t offset, std::uint32_t value) {
    write_be16(image, offset, static_cast<std::uint16_t>(value >> 16));
    write_be16(image, offset + 2, static_cast<std::uint16_t>(value));
}

// Note 15 starts at 0x300 + 15 * 32 = 0x4E0, so the table ends at 0x500, exactly where page 5, the
// first data page, begins.
std::size_t note_offset(int note) {
    return note_table_offset + static_cast<std::size_t>(note) * note_entry_size;
}

void write_identity_block(Image& image, std::size_t offset) {
    write_be32(image, offset + 0, 0xFFFF'FFFFu);
    write_be32(image, offset + 4, 0x051A'5F13u);
    write_be16(image, offset + 24, 0x0001); // device id
    image[offset + 26] = 1;                 // banks
    image[offset + 27] = 0;                 // version
    std::uint16_t sum = 0;
    // Sums the 14 words of bytes 0 to 27, so every field must be in place first, and bytes 8 to 23
    // count although only format's zero fill sets them. With those zero, 0xFFFF + 0xFFFF + 0x051A
    // + 0x5F13 + 0x0001 + 0x0100 wraps to 0x652C, and the second check word is 0xFFF2 - 0x652C =
    // 0x9AC6.
    for (std::size_t word = 0; word < 14; ++word) {
        sum = static_cast<std::uint16_t>(sum + read_be16(image, offset + 2 * word));
    }
    write_be16(image, offset + 28, sum);
    write_be16(image, offset + 30, static_cast<std::uint16_t>(0xFFF2 - sum));
}

} // namespace

void format(Image& image) {
    image.fill(0);
    image[label_offset] = 0x81;
    for (std::uint8_t i = 1; i < 32; ++i) image[label_offset + i] = i;
    write_identity_block(image, identity_offset);
    for (std::size_t copy : identity_copy_offsets) {
        std::copy_n(image.begin() + identity_offset, identity_size, image.begin() + copy);
    }
    // Entry 0 shares its two bytes with the table checksum, so the seal has to come after this
    // loop, which would otherwise overwrite it.
    for (int page = 0; page < page_count; ++page) set_page_entry(image, page, page_free);
    seal_page_table(image);
}

std::uint16_t page_entry(const Image& image, int page) {
    return read_be16(image, page_table_offset + 2 * static_cast<std::size_t>(page));
}

void set_page_entry(Image& image, int page, std::uint16_t value) {
    write_be16(image, page_table_offset + 2 * static_cast<std::size_t>(page), value);
}

void seal_page_table(Image& image) {
    std::uint8_t sum = 0;
    // Begins at the entry of page 5 (0x100 + 2 * 5), leaving entries 0 to 4 out. On a fresh pak,
    // 123 entries of 0x0003 add up to 369, which wraps to 0x71.
    for (std::size_t offset = 0x10A; offset < 0x200; ++offset)
        sum = static_cast<std::uint8_t>(sum + image[offset]);
    image[0x100] = 0;
    image[0x101] = sum;
    // Copied only after the checksum is stored, so that the mirror carries it too.
    std::copy_n(image.begin() + page_table_offset, page_size, image.begin() + page_table_mirror_offset);
}

int free_page_count(const Image& image) {
    int count = 0;
    for (int page = first_data_page; page < page_count; ++page) count += page_entry(image, page) == page_free;
    return count;
}

NoteFields read_note(const Image& image, int note) {
    const std::size_t at = note_offset(note);
    NoteFields fields;
    fields.game_code = read_be32(image, at);
    fields.company_code = read_be16(image, at + 4);
    fields.first_page = image[at + 7];
    fields.status = image[at + 8];
    std::copy_n(image.begin() + at + 12, 4, fields.extension.begin());
    std::copy_n(image.begin() + at + 16, 16, fields.name.begin());
    return fields;
}

void write_note(Image& image, int note, const NoteFields& fields) {
    // Also zeroes bytes 9 to 11, which no field covers, so nothing of an earlier note remains
    // there.
    clear_note(image, note);
    const std::size_t at = note_offset(note);
    write_be32(image, at, fields.game_code);
    write_be16(image, at + 4, fields.company_code);
    image[at + 6] = 0; // bank of the first page
    image[at + 7] = fields.first_page;
    image[at + 8] = fields.status;
    std::copy(fields.extension.begin(), fields.extension.end(), image.begin() + at + 12);
    std::copy(fields.name.begin(), fields.name.end(), image.begin() + at + 16);
}

void clear_note(Image& image, int note) {
    std::fill_n(image.begin() + note_offset(note), note_entry_size, std::uint8_t{0});
}

bool note_in_use(const Image& image, int note) {
    const std::size_t at = note_offset(note);
    return read_be32(image, at) != 0 || read_be16(image, at + 4) != 0;
}

int notes_in_use(const Image& image) {
    int count = 0;
    for (int note = 0; note < note_count; ++note) count += note_in_use(image, note);
    return count;
}

int find_note(const Image& image, std::uint32_t company, std::uint32_t game_code,
              const std::array<std::uint8_t, 16>& name, const std::array<std::uint8_t, 4>& extension) {
    for (int note = 0; note < note_count; ++note) {
        const NoteFields fields = read_note(image, note);
        if (fields.game_code == game_code && fields.company_code == static_cast<std::uint16_t>(company) &&
            fields.name == name && fields.extension == extension) {
            return note;
        }
    }
    return -1;
}

std::vector<int> note_pages(const Image& image, int note) {
    std::vector<int> pages;
    // Read as signed, a page byte of 0x80 or more turns negative and ends the walk like any page
    // below 5.
    int page = static_cast<std::int8_t>(read_note(image, note).first_page);
    while (page >= first_data_page && pages.size() < static_cast<std::size_t>(page_count)) {
        pages.push_back(page);
        const std::uint16_t entry = page_entry(image, page);
        // The page is already in the list here, so the last one counts: first page 5, entry 5 =
        // 0x0009 and entry 9 = 0x0001 give {5, 9}.
        if (entry == page_last || entry == page_free) break;
        page = static_cast<std::int8_t>(entry & 0xFF);
    }
    return pages;
}

} // namespace zanth::pak
