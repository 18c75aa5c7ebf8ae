// The cartridge save chips a game may use, the size of the buffer that mirrors each, and which kinds of
// access each allows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexil {

enum class SaveType : std::uint32_t {
    None = 0,
    Eep4k = 1,
    Eep16k = 2,
    Sram = 3,
    Flashram = 4,
    AllowAll = 5,
};

// Bytes of the save buffer for a type; 0 for None and for values outside the enumeration.
std::size_t save_buffer_size(SaveType type);

bool eeprom_allowed(SaveType type);
bool sram_allowed(SaveType type);
bool flashram_allowed(SaveType type);

// The current game's save type, stored when its saves start.
SaveType get_save_type();
void set_save_type(SaveType type);
bool eeprom_allowed();
bool sram_allowed();
bool flashram_allowed();

} // namespace vexil
