/*
 * Maps each save type to a buffer size and to the kinds of access it permits, and holds the
 * current type in one atomic. The checks without an argument load that type and pass it to the
 * overloads that take one, so they need no lock.
 */
#include "runtime/save_types.h"

#include <atomic>

namespace vexil {

namespace {
std::atomic<SaveType> current_save_type{SaveType::None};
} // namespace

std::size_t save_buffer_size(SaveType type) {
    switch (type) {
    case SaveType::Eep4k:
        return 512;
    case SaveType::Eep16k:
        return 2048;
    case SaveType::Sram:
        return 32768;
    case SaveType::Flashram:
    // AllowAll takes the largest size, 0x20000 or 131072 bytes, so the range of every smaller type
    // fits as well.
    case SaveType::AllowAll:
        return 0x20000;
    case SaveType::None:
        break;
    }
    return 0;
}

bool eeprom_allowed(SaveType type) {
    return type == SaveType::Eep4k || type == SaveType::Eep16k || type == SaveType::AllowAll;
}
bool sram_allowed(SaveType type) {
    return type == SaveType::Sram || type == SaveType::AllowAll;
}
bool flashram_allowed(SaveType type) {
    return type == SaveType::Flashram || type == SaveType::AllowAll;
}

SaveType get_save_type() {
    return current_save_type.load(std::memory_order_acquire);
}
void set_save_type(SaveType type) {
    current_save_type.store(type, std::memory_order_release);
}
bool eeprom_allowed() {
    return eeprom_allowed(get_save_type());
}
bool sram_allowed() {
    return sram_allowed(get_save_type());
}
bool flashram_allowed() {
    return flashram_allowed(get_save_type());
}

} // namespace vexil
