// A loaded code class: what the game library describes about its translated code, and
// the process-wide registry the loader fills and activation reads. The section,
// function and range records are the game library's binary layout (little-endian,
// 64-bit pointers); the library is built separately, so the offsets are fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vexil/game_library.h"

namespace zanth {

// A translated function: (guest memory base, register file).
using TranslatedFunction = void (*)(uint8_t* rdram, vexil_context* ctx);

// The library's function and section records, in the layout the game library is built with.
using FunctionRecord = vexil_function_record;
using SectionRecord = vexil_section_record;

using RangeRecord = vexil_range_record;

struct Payload {
    const char* class_name;
    SectionRecord* sections; // the runtime sorts the library's table in place
    uint64_t section_count;
    const uint32_t* overlay_index;
    uint64_t overlay_index_count;
    TranslatedFunction entry;
    const RangeRecord* ranges;
    uint64_t range_count;
};

void register_payload(Payload* payload);

// Registers `payload` and returns `token` unchanged, so a registration can initialise
// a static.
template <typename Token> Token register_payload_returning(Token token, Payload* payload) {
    register_payload(payload);
    return token;
}

// The first registered payload whose class name equals `class_name`, or null.
Payload* find_payload(std::string_view class_name);

} // namespace zanth
