// The last boot PIO copy: where it went, how many bytes it copied and from which ROM address. The
// unpack hook reads it to complete a packed block whose last bytes the word-wise copy left behind.
#pragma once

#include <cstdint>

namespace zanth::boot {

struct BootCopy {
    std::uint32_t destination; // guest address, low 32 bits
    std::uint32_t length;      // bytes copied: a multiple of 4
    std::uint32_t physical;    // ROM address the copy read from
};

void record_boot_copy(const BootCopy& copy);
// All zero before the first copy.
BootCopy last_boot_copy();

} // namespace zanth::boot
