// Relocation stream reader.
#include "firstrun/overlay_relocs.h"

#include "firstrun/be32.h"
#include "firstrun/format_text.h"

namespace zanth::firstrun {

// Each load needs four readable bytes: the test on length covers the first word, the one at the
// foot of the loop each later word. Entries appended before a failure stay in relocs.
bool read_reloc_stream(const uint8_t* data, size_t length, uint32_t code_size, std::vector<Reloc>& relocs,
                       std::string& error) {
    const char* past_end = "relocation stream runs past its end";
    if (length < 4) {
        error = past_end;
        return false;
    }
    size_t pos = 0;
    for (;;) {
        uint32_t word = load_be32(data + pos);
        size_t next = pos + 4;
        if (word == 0xFFFFFFFFu) {
            if (next == length) return true;
            error =
                format_text("relocation stream ends at 0x%zX, not at its recorded size 0x%zX", next, length);
            return false;
        }
        // Sites are multiples of 4, which leaves the two low bits free for the type: 0x125 is type
        // 1 at offset 0x124.
        Reloc reloc{word & 3, word & ~uint32_t{3}, 0};
        if (reloc.type == 1 || reloc.type == 2) {
            if (next + 4 > length) {
                error = past_end;
                return false;
            }
            reloc.target = load_be32(data + next);
            next += 4;
        }
        // The whole word must fit: with a code size of 0x100 the last valid site is 0xFC.
        if (uint64_t{reloc.offset} + 4 > code_size) {
            error = format_text("relocation site 0x%X lies outside the blob", reloc.offset);
            return false;
        }
        relocs.push_back(reloc);
        pos = next;
        if (pos + 4 > length) {
            error = past_end;
            return false;
        }
    }
}

} // namespace zanth::firstrun
