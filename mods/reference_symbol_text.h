// The detail of a base-game function that a mod's code calls and the game does not have.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vexil::mods {

// "section: <section in hexadecimal> func offset: 0x<offset>"
inline std::string missing_reference_text(std::uint16_t section, std::uint32_t offset) {
    char text[64];
    std::snprintf(text, sizeof text, "section: %x func offset: 0x%x", unsigned{section}, offset);
    return text;
}

} // namespace vexil::mods
