/*
 * Builds the twelve-byte absolute jump in a local buffer and hands it to overwrite_code, as it
 * does the saved bytes on the way back; the result is returned unchanged.
 */
#include "mods/code_jump.h"

#include "platform/code_patch.h"

namespace vexil::mods {

bool has_room_for_jump(vexil_host_function_t entry) {
    return reinterpret_cast<std::uintptr_t>(entry) % 16 == 0;
}

bool write_jump(void* function_address, FunctionRef target) {
    std::array<std::uint8_t, jump_size> jump{0x48, 0xB8};
    const auto address = reinterpret_cast<std::uint64_t>(target.function);
    // Lowest byte first, as x86-64 reads an immediate: 0x1234 becomes 34 12 and six zero bytes.
    for (std::size_t i = 0; i < 8; ++i) jump[2 + i] = static_cast<std::uint8_t>(address >> (8 * i));
    jump[10] = 0xFF;
    jump[11] = 0xE0;
    return zanth::platform::overwrite_code(function_address, jump.data(), jump.size());
}

bool restore_code_bytes(void* function_address, const std::array<std::uint8_t, saved_code_size>& saved) {
    return zanth::platform::overwrite_code(function_address, saved.data(), saved.size());
}

} // namespace vexil::mods
