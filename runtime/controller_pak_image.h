// The Controller Pak's memory as the game's file-system calls see it: 128 pages of 256 bytes with a
// label, an identity block and its copies, a page table (with a mirror) that chains each note's pages,
// and a table of 16 notes. Multi-byte fields are big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zanth::pak {

inline constexpr std::size_t image_size = 32768;
inline constexpr std::size_t page_size = 256;
inline constexpr int page_count = 128;
inline constexpr int first_data_page = 5;
inline constexpr int note_count = 16;
inline constexpr std::size_t note_entry_size = 32;

inline constexpr std::size_t label_offset = 0x000;
inline constexpr std::size_t identity_offset = 0x020;
inline constexpr std::size_t identity_copy_offsets[] = {0x060, 0x080, 0x0C0};
inline constexpr std::size_t identity_size = 32;
inline constexpr std::size_t page_table_offset = 0x100;
inline constexpr std::size_t page_table_mirror_offset = 0x200;
inline constexpr std::size_t note_table_offset = 0x300;

// Page-table entry values besides the number of a note's next page.
inline constexpr std::uint16_t page_free = 0x0003;
inline constexpr std::uint16_t page_last = 0x0001;

using Image = std::array<std::uint8_t, image_size>;

// A freshly formatted pak.
void format(Image& image);

std::uint16_t page_entry(const Image& image, int page);
void set_page_entry(Image& image, int page, std::uint16_t value);
// Recomputes the table checksum (byte 0x101: the sum of bytes 0x10A-0x1FF) and copies the table to
// its mirror.
void seal_page_table(Image& image);
// Pages 5 to 127 marked free.
int free_page_count(const Image& image);

// The identity of a note and where its pages start.
struct NoteFields {
    std::uint32_t game_code = 0;
    std::uint16_t company_code = 0;
    std::uint8_t first_page = 0;
    std::uint8_t status = 0;
    std::array<std::uint8_t, 4> extension{};
    std::array<std::uint8_t, 16> name{};
};

NoteFields read_note(const Image& image, int note);
void write_note(Image& image, int note, const NoteFields& fields);
void clear_note(Image& image, int note);
// A note is in use when its game code or company code is not zero.
bool note_in_use(const Image& image, int note);
int notes_in_use(const Image& image);

// The first note with this identity (the low 16 bits of `company` count), or -1.
int find_note(const Image& image, std::uint32_t company, std::uint32_t game_code,
              const std::array<std::uint8_t, 16>& name, const std::array<std::uint8_t, 4>& extension);

// The note's pages in chain order. The walk stops at a page below 5 (or above 127), at a last-page or
// free entry, and after 128 pages, so a damaged table cannot make it run away.
std::vector<int> note_pages(const Image& image, int note);

} // namespace zanth::pak
