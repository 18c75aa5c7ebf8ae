// One jump table found in a function: where it lies, which register indexes it, the instructions that
// load and jump through it, and the guest addresses of its cases.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace N64Vexil {

struct JumpTableInfo {
    uint32_t address = 0;               // guest address of the first entry
    uint8_t addend_register = 0;        // register holding entry number * 4
    uint32_t image_offset = 0;          // the table's position in the code image
    uint32_t lw_address = 0;            // the lw that loads the entry
    uint32_t addu_address = 0;          // the addu that adds the index register
    uint32_t jr_address = 0;            // the jr that jumps through the entry
    uint16_t section_index = 0;         // the function's section
    std::optional<uint32_t> got_offset; // present for a table found through the global offset table
    std::vector<uint32_t> entries;      // guest addresses of the case labels, in table order
};

} // namespace N64Vexil
