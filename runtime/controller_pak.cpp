/*
 * Answers the game's Controller Pak calls from pak images held in host memory. A typical call
 * reads its arguments, checks the guest pointers, finds the slot for the pak record, works on the
 * image and returns a library code. Calls that touch an image hold the lock from lock_for_call
 * until they return, so no other call that takes it sees half a change. Allocation links free
 * pages into a chain and then writes the note that points at the first; reading, writing and
 * deleting follow that chain through note_pages. Changed images are passed to save before success
 * is reported.
 */
#include "runtime/controller_pak.h"

#include "runtime/controller_pak_store.h"
#include "runtime/guest_memory.h"
#include "runtime/guest_range.h"
#include "runtime/host_args.h"
#include "runtime/host_table.h"

#include <array>
#include <cstdio>
#include <vector>

namespace zanth::pak {

namespace {

namespace guest = vexil::guest;

// The last byte written by osPfsInitPak_vexil is at offset 101, so 102 bytes must be valid.
constexpr std::uint64_t record_size = 102;
// The last field is the 16-byte name at offset 14, which ends at 30.
constexpr std::uint64_t file_state_size = 30;

// A guest pointer the call may use: null (nothing to do) or wholly inside writable guest memory.
bool usable(std::uint32_t address, std::uint64_t size) {
    // Because null passes, a caller must still test for 0 before it writes through the pointer.
    return address == 0 || vexil::guest_range_valid(address, size);
}

// Identity bytes from the game; a null pointer reads as zeros. False for a pointer outside guest memory.
template <std::size_t N>
bool read_guest_bytes(const std::uint8_t* rdram, std::uint32_t address, std::array<std::uint8_t, N>& out) {
    // Filling first gives a null pointer its zeros and leaves the array defined even when the
    // range test fails.
    out.fill(0);
    if (address == 0) return true;
    if (!vexil::guest_range_valid(address, N)) return false;
    for (std::size_t i = 0; i < N; ++i) out[i] = guest::read_u8(rdram, address + i);
    return true;
}

// Does no range check of its own; the caller must have validated the whole destination.
void write_guest_bytes(std::uint8_t* rdram, std::uint64_t address, const std::uint8_t* bytes,
                       std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) guest::write_u8(rdram, address + i, bytes[i]);
}

// The values a note is looked up by. The company code is held in 32 bits here, but only its low 16
// bits go into a new note.
struct NoteIdentity {
    std::uint32_t company;
    std::uint32_t game_code;
    std::array<std::uint8_t, 16> name;
    std::array<std::uint8_t, 4> extension;
};

// The identity in a1, a2, a3 (name) and the fifth argument (extension).
bool read_identity(const std::uint8_t* rdram, vexil_context* ctx, NoteIdentity& identity) {
    // Register arguments need no guest memory, hence the null pointer; the fifth argument lies on
    // the guest stack and does need rdram.
    identity.company = vexil::get_arg1(nullptr, ctx);
    identity.game_code = vexil::get_arg2(nullptr, ctx);
    // A bad name pointer skips the extension and leaves it unset, so callers must not use the
    // identity after false.
    return read_guest_bytes(rdram, vexil::get_arg3(nullptr, ctx), identity.name) &&
           read_guest_bytes(rdram, vexil::get_stack_arg(rdram, ctx, 4), identity.extension);
}

void result(vexil_context* ctx, std::int32_t code) {
    vexil::set_return(ctx, code);
}

// The shared body of answer_presence_a and answer_presence_b: the answer depends only on whether
// the pak record in the first argument leads to a slot.
void answer_presence(std::uint8_t* rdram, vexil_context* ctx) {
    const std::unique_lock lock = lock_for_call();
    result(ctx, slot_for(rdram, vexil::get_arg0(rdram, ctx)) != nullptr ? result_ok : result_no_pak);
}

} // namespace

void osPfsInitPak_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint32_t queue = vexil::get_arg0(rdram, ctx);
    const std::uint32_t record = vexil::get_arg1(rdram, ctx);
    const std::int32_t channel = static_cast<std::int32_t>(vexil::get_arg2(rdram, ctx));
    // This one test covers all the record writes below, which are not checked again.
    if (!vexil::guest_range_valid(record, record_size)) return result(ctx, result_invalid);
    const std::unique_lock lock = lock_for_call();
    // Queue and channel are stored before the slot is looked up, so the record names its channel
    // even when no pak is there. Later calls read the channel back from offset 8.
    guest::write_u32(rdram, record + 4, queue);
    guest::write_u32(rdram, record + 8, static_cast<std::uint32_t>(channel));
    const PakSlot* slot = slot_for_channel(channel);
    if (slot == nullptr) return result(ctx, result_no_pak);
    // Reached only with a pak present; without one this word and the fields after the channel keep
    // their old contents.
    guest::write_u32(rdram, record + 0, 1);
    write_guest_bytes(rdram, record + 12, slot->image.data() + identity_offset, identity_size);
    write_guest_bytes(rdram, record + 44, slot->image.data() + label_offset, 32);
    guest::write_u32(rdram, record + 76, 0);
    guest::write_u32(rdram, record + 80, note_count);
    // The table positions are stored in 32-byte blocks, not bytes: a byte offset of 256 would be
    // stored as 8.
    guest::write_u32(rdram, record + 84, page_table_offset / 32);
    guest::write_u32(rdram, record + 88, page_table_mirror_offset / 32);
    guest::write_u32(rdram, record + 92, note_table_offset / 32);
    guest::write_u32(rdram, record + 96, first_data_page);
    guest::write_u8(rdram, record + 100, 1);
    guest::write_u8(rdram, record + 101, 0);
    note_log("InitPak channel %d", channel);
    result(ctx, result_ok);
}

void osPfsNumFiles_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint32_t max_files = vexil::get_arg1(rdram, ctx);
    const std::uint32_t used_files = vexil::get_arg2(rdram, ctx);
    // Both pointers are checked before either is written, so one bad pointer leaves the other
    // output untouched.
    if (!usable(max_files, 4) || !usable(used_files, 4)) return result(ctx, result_invalid);
    const std::unique_lock lock = lock_for_call();
    const PakSlot* slot = slot_for(rdram, vexil::get_arg0(rdram, ctx));
    // Without a pak the call still writes 0 to both outputs before it returns the no-pak code,
    // unlike osPfsFreeBlocks_vexil, which leaves its output alone.
    const int used = slot != nullptr ? notes_in_use(slot->image) : 0;
    if (max_files != 0)
        guest::write_u32(rdram, max_files, static_cast<std::uint32_t>(slot != nullptr ? note_count : 0));
    if (used_files != 0) guest::write_u32(rdram, used_files, static_cast<std::uint32_t>(used));
    note_log("NumFiles -> %d used", used);
    result(ctx, slot != nullptr ? result_ok : result_no_pak);
}

void osPfsFreeBlocks_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint32_t out = vexil::get_arg1(rdram, ctx);
    if (!usable(out, 4)) return result(ctx, result_invalid);
    const std::unique_lock lock = lock_for_call();
    const PakSlot* slot = slot_for(rdram, vexil::get_arg0(rdram, ctx));
    if (slot == nullptr) return result(ctx, result_no_pak);
    // The game gets bytes, not pages: three free pages are reported as 3 * page_size.
    const std::int32_t bytes = free_page_count(slot->image) * static_cast<std::int32_t>(page_size);
    if (out != 0) guest::write_u32(rdram, out, static_cast<std::uint32_t>(bytes));
    note_log("FreeBlocks -> %d bytes", bytes);
    result(ctx, result_ok);
}

void osPfsFindFile_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    NoteIdentity identity;
    // Stack arguments count from 0, so 5 is the sixth argument; index 4 holds the extension
    // pointer that read_identity takes.
    const std::uint32_t index_out = vexil::get_stack_arg(rdram, ctx, 5);
    if (!read_identity(rdram, ctx, identity) || !usable(index_out, 4)) return result(ctx, result_invalid);
    const std::unique_lock lock = lock_for_call();
    const PakSlot* slot = slot_for(rdram, vexil::get_arg0(rdram, ctx));
    if (slot == nullptr) return result(ctx, result_no_pak);
    const int note =
        find_note(slot->image, identity.company, identity.game_code, identity.name, identity.extension);
    // Written on a miss too: a result of -1 reaches the game as 0xFFFFFFFF, along with the error
    // code.
    if (index_out != 0) guest::write_u32(rdram, index_out, static_cast<std::uint32_t>(note));
    note_log("FindFile -> %d", note);
    result(ctx, note < 0 ? result_invalid : result_ok);
}

void osPfsAllocateFile_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    NoteIdentity identity;
    // The size takes the place that the index pointer has in osPfsFindFile_vexil, which moves that
    // pointer to position 6.
    const std::int32_t size = vexil::get_stack_arg(rdram, ctx, 5);
    const std::uint32_t index_out = vexil::get_stack_arg(rdram, ctx, 6);
    if (!read_identity(rdram, ctx, identity) || !usable(index_out, 4)) return result(ctx, result_invalid);
    const std::unique_lock lock = lock_for_call();
    PakSlot* slot = slot_for(rdram, vexil::get_arg0(rdram, ctx));
    if (slot == nullptr) return result(ctx, result_no_pak);
    Image& image = slot->image;
    // The company code is tested as the 16 bits a note stores, so 0x10000 counts as zero and is
    // refused.
    if (static_cast<std::uint16_t>(identity.company) == 0 || identity.game_code == 0 || size <= 0) {
        return result(ctx, result_invalid);
    }
    // Two notes with one identity could not be told apart by lookup, so the duplicate is refused
    // before anything is claimed.
    if (find_note(image, identity.company, identity.game_code, identity.name, identity.extension) >= 0) {
        return result(ctx, result_exists);
    }
    // Takes the lowest unused note; the loop ends at note_count when the directory is full.
    int note = 0;
    while (note < note_count && note_in_use(image, note)) ++note;
    if (note == note_count) return result(ctx, result_directory_full);
    // Rounds up to whole pages. If page_size is 256, 257 bytes need (257 + 255) / 256 = 2 pages.
    // The 64-bit sum cannot overflow for the largest size.
    const std::size_t pages_needed = (static_cast<std::uint64_t>(size) + page_size - 1) / page_size;
    // Space is checked before any entry changes, so a refusal leaves the image as it was.
    if (static_cast<std::size_t>(free_page_count(image)) < pages_needed) return result(ctx, result_no_space);

    std::vector<int> pages;
    // Pages are taken from the lowest number up and need not be adjacent.
    for (int page = first_data_page; page < page_count && pages.size() < pages_needed; ++page) {
        if (page_entry(image, page) == page_free) pages.push_back(page);
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const bool last = i + 1 == pages.size();
        // Each entry names the next page and the final one ends the chain: pages 5, 6 and 9 become
        // 5 -> 6, 6 -> 9 and 9 -> page_last.
        set_page_entry(image, pages[i], last ? page_last : static_cast<std::uint16_t>(pages[i + 1]));
        // Deleting a note leaves its data in the pages, so they are zeroed here or the new note
        // would show the old bytes.
        std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(pages[i] * page_size), page_size,
                    std::uint8_t{0});
    }
    // Sealing follows the last table change, here as in osPfsDeleteFile_vexil; a new step that
    // alters entries belongs before it.
    seal_page_table(image);
    NoteFields fields;
    fields.game_code = identity.game_code;
    fields.company_code = static_cast<std::uint16_t>(identity.company);
    // The note stores only its first page, the rest being found through the chain. The list is not
    // empty, since a positive size needs at least one page.
    fields.first_page = static_cast<std::uint8_t>(pages.front());
    fields.status = 2;
    fields.extension = identity.extension;
    fields.name = identity.name;
    write_note(image, note, fields);
    save(*slot);
    if (index_out != 0) guest::write_u32(rdram, index_out, static_cast<std::uint32_t>(note));
    // Offset 8 is where osPfsInitPak_vexil stored the channel; the log counts paks from 1, so
    // channel 0 prints as pak 1.
    const int channel = guest::read_s32(rdram, vexil::get_arg0(rdram, ctx) + 8);
    std::printf("[zanth] pak %d: allocated note %d (%zu pages)\n", channel + 1, note, pages_needed);
    std::fflush(stdout);
    result(ctx, result_ok);
}

void osPfsDeleteFile_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    NoteIdentity identity;
    if (!read_identity(rdram, ctx, identity)) return result(ctx, result_invalid);
    const std::unique_lock lock = lock_for_call();
    PakSlot* slot = slot_for(rdram, vexil::get_arg0(rdram, ctx));
    if (slot == nullptr) return result(ctx, result_no_pak);
    Image& image = slot->image;
    const int note =
        find_note(image, identity.company, identity.game_code, identity.name, identity.extension);
    if (note < 0) return result(ctx, result_invalid);
    // The chain is collected once, before the first entry is freed, because freeing an entry
    // overwrites the link to the next page. The note must still be intact at this point, as it
    // holds the start of the chain; that is why clear_note comes later.
    for (int page : note_pages(image, note)) set_page_entry(image, page, page_free);
    seal_page_table(image);
    clear_note(image, note);
    save(*slot);
    const int channel = guest::read_s32(rdram, vexil::get_arg0(rdram, ctx) + 8);
    std::printf("[zanth] pak %d: deleted note %d\n", channel + 1, note);
    std::fflush(stdout);
    result(ctx, result_ok);
}

void osPfsReadWriteFile_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint32_t note = vexil::get_arg1(rdram, ctx);
    // Only the value 1 writes; any other value is taken as a read.
    const bool write = vexil::get_arg2(rdram, ctx) == 1;
    const std::int32_t offset = static_cast<std::int32_t>(vexil::get_arg3(rdram, ctx));
    const std::int32_t size = vexil::get_stack_arg(rdram, ctx, 4);
    const std::uint32_t buffer = vexil::get_stack_arg(rdram, ctx, 5);
    const std::unique_lock lock = lock_for_call();
    PakSlot* slot = slot_for(rdram, vexil::get_arg0(rdram, ctx));
    if (slot == nullptr) return result(ctx, result_no_pak);
    note_log(write ? "ReadWriteFile write note %d offset %d size %d"
                   : "ReadWriteFile read note %d offset %d size %d",
             static_cast<int>(note), offset, size);
    Image& image = slot->image;
    // The note number is unsigned, so a negative one fails the first test and never reaches
    // note_in_use. Offset and size must be non-negative multiples of 32: offset 64 with size 32
    // passes, offset 40 does not.
    if (note >= static_cast<std::uint32_t>(note_count) || !note_in_use(image, static_cast<int>(note)) ||
        offset % 32 != 0 || size % 32 != 0 || offset < 0 || size < 0) {
        return result(ctx, result_invalid);
    }
    const std::vector<int> pages = note_pages(image, static_cast<int>(note));
    // The end is computed in 64 bits, as offset plus size can exceed 32 bits. The transfer may not
    // grow the note. A size of 0 skips the buffer check, so even a null buffer is accepted and
    // nothing is copied.
    if (static_cast<std::int64_t>(pages.size()) * static_cast<std::int64_t>(page_size) <
            static_cast<std::int64_t>(offset) + size ||
        (size > 0 && !vexil::guest_range_valid(buffer, static_cast<std::uint64_t>(size)))) {
        return result(ctx, result_invalid);
    }
    for (std::int64_t i = 0; i < size; ++i) {
        const std::int64_t at = offset + i;
        // Translates the position in the note to one in the image through the page list. With
        // 256-byte pages, position 300 is byte 44 of the chain's second page.
        std::uint8_t& byte =
            image[static_cast<std::size_t>(pages[static_cast<std::size_t>(at / page_size)]) * page_size +
                  static_cast<std::size_t>(at % page_size)];
        if (write) {
            byte = guest::read_u8(rdram, buffer + static_cast<std::uint64_t>(i));
        } else {
            guest::write_u8(rdram, buffer + static_cast<std::uint64_t>(i), byte);
        }
    }
    // A read leaves the image unchanged, so there is nothing to store.
    if (write) save(*slot);
    const int channel = guest::read_s32(rdram, vexil::get_arg0(rdram, ctx) + 8);
    std::printf("[zanth] pak %d: %s %d bytes at %d of note %d\n", channel + 1, write ? "wrote" : "read", size,
                offset, static_cast<int>(note));
    std::fflush(stdout);
    result(ctx, result_ok);
}

void osPfsFileState_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint32_t note = vexil::get_arg1(rdram, ctx);
    const std::uint32_t state = vexil::get_arg2(rdram, ctx);
    const std::unique_lock lock = lock_for_call();
    const PakSlot* slot = slot_for(rdram, vexil::get_arg0(rdram, ctx));
    if (slot == nullptr) return result(ctx, result_no_pak);
    // This bound must be tested before note_in_use, which takes the number as an index into the
    // note table.
    if (note >= static_cast<std::uint32_t>(note_count)) {
        note_log("FileState %d -> %d", static_cast<int>(note), -1);
        return result(ctx, result_invalid);
    }
    const bool in_use = note_in_use(slot->image, static_cast<int>(note));
    note_log("FileState %d -> %d", static_cast<int>(note), in_use ? 0 : -1);
    if (!in_use) return result(ctx, result_invalid);
    if (!usable(state, file_state_size)) return result(ctx, result_invalid);
    // A null state pointer makes the call a plain test of whether the note exists.
    if (state == 0) return result(ctx, result_ok);
    const NoteFields fields = read_note(slot->image, static_cast<int>(note));
    const std::size_t pages = note_pages(slot->image, static_cast<int>(note)).size();
    // The size comes from the chain length, so it is a whole number of pages: a note allocated
    // with 257 bytes reports 512 if page_size is 256.
    guest::write_u32(rdram, state + 0, static_cast<std::uint32_t>(pages * page_size));
    guest::write_u32(rdram, state + 4, fields.game_code);
    guest::write_u16(rdram, state + 8, fields.company_code);
    write_guest_bytes(rdram, state + 10, fields.extension.data(), fields.extension.size());
    write_guest_bytes(rdram, state + 14, fields.name.data(), fields.name.size());
    result(ctx, result_ok);
}

void osPfsIsPlug_vexil(std::uint8_t* rdram, vexil_context* ctx) {
    const std::uint32_t out = vexil::get_arg1(rdram, ctx);
    if (!usable(out, 1)) return result(ctx, result_invalid);
    // Channel 0 gives bit 0 and channel 1 gives bit 1, so paks in both give 3. Higher channels are
    // not looked at.
    const int bits = (present(0) ? 1 : 0) | (present(1) ? 2 : 0);
    if (out != 0) guest::write_u8(rdram, out, static_cast<std::uint8_t>(bits));
    note_log("IsPlug -> 0x%x", static_cast<unsigned>(bits));
    result(ctx, result_ok);
}

void answer_presence_a(std::uint8_t* rdram, vexil_context* ctx) {
    answer_presence(rdram, ctx);
}

void answer_presence_b(std::uint8_t* rdram, vexil_context* ctx) {
    answer_presence(rdram, ctx);
}

// Marks a present pak in status entries of four bytes each. The entries must already be filled,
// since byte 3 decides whether the port answered and byte 2 receives the bit.
void add_card_bits(std::uint8_t* rdram, std::uint64_t status_array) {
    if (!vexil::guest_range_valid(status_array, 8)) return;
    for (int channel = 0; channel < 2; ++channel) {
        const std::uint64_t entry = status_array + 4 * static_cast<std::uint64_t>(channel);
        if (present(channel) && guest::read_u8(rdram, entry + 3) == 0) {
            // OR-ing keeps the other bits of the byte, and repeating the call changes nothing
            // more.
            guest::write_u8(rdram, entry + 2, guest::read_u8(rdram, entry + 2) | 1u);
        }
    }
}

namespace {
// The binding happens while this constant is initialised; a failed bind ends the chain there.
const bool controller_pak_bound =
    vexil::bind_host_function(&vexil_host_table::osPfsAllocateFile_vexil, &osPfsAllocateFile_vexil) &&
    vexil::bind_host_function(&vexil_host_table::osPfsDeleteFile_vexil, &osPfsDeleteFile_vexil) &&
    vexil::bind_host_function(&vexil_host_table::osPfsFileState_vexil, &osPfsFileState_vexil) &&
    vexil::bind_host_function(&vexil_host_table::osPfsFindFile_vexil, &osPfsFindFile_vexil) &&
    vexil::bind_host_function(&vexil_host_table::osPfsFreeBlocks_vexil, &osPfsFreeBlocks_vexil) &&
    vexil::bind_host_function(&vexil_host_table::osPfsInitPak_vexil, &osPfsInitPak_vexil) &&
    vexil::bind_host_function(&vexil_host_table::osPfsIsPlug_vexil, &osPfsIsPlug_vexil) &&
    vexil::bind_host_function(&vexil_host_table::osPfsNumFiles_vexil, &osPfsNumFiles_vexil) &&
    vexil::bind_host_function(&vexil_host_table::osPfsReadWriteFile_vexil, &osPfsReadWriteFile_vexil);
} // namespace

} // namespace zanth::pak
