// A loaded code class: what the game library describes about its translated code, and
// the process-wide registry the loader fills and activation reads. The section,
// function and range records are the game library's binary layout (little-endian,
// 64-bit pointers); the library is built separately, so the offsets are fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct vexil_context;

namespace zanth {

// A translated function: (guest memory base, register file).
using TranslatedFunction = void (*)(uint8_t* rdram, vexil_context* ctx);

struct FunctionRecord {
    TranslatedFunction func;
    uint32_t offset; // within the section
    uint32_t extra;  // carried for the mod system
};
static_assert(sizeof(FunctionRecord) == 16 && offsetof(FunctionRecord, offset) == 8);

struct SectionRecord {
    uint32_t rom; // offset in the cartridge image
    uint32_t ram; // home guest address
    uint32_t size;
    uint32_t padding;
    const FunctionRecord* funcs;
    uint64_t num_funcs;
    const void* relocs;
    uint64_t num_relocs;
    uint64_t index; // slot in the runtime's section address array
};
static_assert(sizeof(SectionRecord) == 56 && offsetof(SectionRecord, funcs) == 16 &&
              offsetof(SectionRecord, index) == 48);

struct RangeRecord {
    uint64_t opaque0;
    uint32_t opaque1;
    uint32_t rom_length;
    uint32_t rom_start;
    uint32_t opaque2;
};
static_assert(sizeof(RangeRecord) == 24 && offsetof(RangeRecord, rom_start) == 16);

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
