/*
 * Assembles the text of a C++ source file: an opening comment that carries the caller's microcode
 * name, then a constant body that does not depend on it. The body's aspMain takes the list address
 * and size from the task record in data memory, checks that the list lies in guest memory and
 * walks it word by word. Command 0x01 sets volume, step and phase, 0x02 writes samples, 0x03
 * stores the phase, and 0x00 ends the list. Volume, step and phase start at zero on each call, so
 * continuing a tone means passing the stored phase back through 0x01.
 */
#include "tools/rspvexil/asp_source.h"

namespace rspvexil {

namespace {

// Kept in step with resources/demo/include/demo/audio_commands.h; the demo tests render a task through
// the built library and compare it with that header's formula.
constexpr const char* body = R"(
#include "rsp_dmem.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t task_offset = 0xFC0;         // where the task record lies in data memory
constexpr uint32_t task_data_ptr = 0x30;        // OSTask data_ptr
constexpr uint32_t task_data_size = 0x34;       // OSTask data_size
constexpr uint32_t memory_size = 0x800000;      // guest memory the commands may address
constexpr uint32_t exit_normal = 1;
constexpr uint32_t exit_bad_address = 2;

uint32_t dmem_word(uint32_t offset) {
    uint32_t word;
    std::memcpy(&word, dmem + offset, 4);
    return word;
}

// Guest memory offset of a word address, or false when the words do not lie in guest memory.
bool guest_offset(uint32_t address, uint64_t words, uint32_t& offset) {
    offset = address & 0x1FFFFFFFu;
    return (offset & 3u) == 0 && uint64_t{offset} + 4 * words <= memory_size;
}

uint32_t read_word(const uint8_t* rdram, uint32_t offset) {
    uint32_t word;
    std::memcpy(&word, rdram + offset, 4);
    return word;
}

void write_word(uint8_t* rdram, uint32_t offset, uint32_t word) { std::memcpy(rdram + offset, &word, 4); }

int16_t tone_sample(uint32_t p, uint32_t v) {
    const int32_t h = static_cast<int32_t>(p >> 16);
    const int32_t t = h < 32768 ? 2 * h - 32768 : 2 * (65535 - h) - 32767;
    return static_cast<int16_t>((t * static_cast<int32_t>(v >> 1)) >> 15);
}

uint32_t bad_address(const char* what, uint32_t address) {
    std::fprintf(stderr, "[RSPVexil stand-in] audio command %s: address 0x%08X is outside guest memory\n", what,
                 address);
    return exit_bad_address;
}

} // namespace

uint32_t aspMain(uint8_t* rdram, uint32_t microcode_address) {
    (void)microcode_address;
    const uint32_t list = dmem_word(task_offset + task_data_ptr);
    const uint32_t words = dmem_word(task_offset + task_data_size) / 4;
    uint32_t at = 0;
    if (!guest_offset(list, words, at)) return bad_address("list", list);
    uint32_t volume = 0, step = 0, phase = 0;
    auto operand = [&](uint32_t& i, uint32_t& value) {
        if (i + 1 >= words) return false;
        value = read_word(rdram, at + 4 * ++i);
        return true;
    };
    for (uint32_t i = 0; i < words; ++i) {
        const uint32_t command = read_word(rdram, at + 4 * i);
        const uint32_t low = command & 0xFFFFFFu;
        uint32_t a = 0, b = 0, target = 0;
        switch (command >> 24) {
        case 0x00:
            return exit_normal;
        case 0x01:
            if (!operand(i, a) || !operand(i, b)) return exit_normal;
            volume = low > 0x10000u ? 0x10000u : low;
            step = a;
            phase = b;
            break;
        case 0x02:
            if (!operand(i, a)) return exit_normal;
            if (!guest_offset(a, low, target)) return bad_address("render", a);
            for (uint32_t k = 0; k < low; ++k) {
                const uint16_t s = static_cast<uint16_t>(tone_sample(phase + k * step, volume));
                write_word(rdram, target + 4 * k, (uint32_t{s} << 16) | s);
            }
            phase += low * step;
            break;
        case 0x03:
            if (!operand(i, a)) return exit_normal;
            if (!guest_offset(a, 1, target)) return bad_address("store", a);
            write_word(rdram, target, phase);
            break;
        default:
            std::fprintf(stderr, "[RSPVexil stand-in] unknown audio command 0x%08X ends the list\n", command);
            return exit_normal;
        }
    }
    return exit_normal;
}
)";

} // namespace

// Only the opening comment changes with the name: the emitted program neither reads nor compares
// it, so a caller that must match the name against a blob has to do so before calling.
std::string asp_main_source(const std::string& microcode_name) {
    std::string text =
        "// Written by RSPVexil, a stand-in for an audio-microcode translator: it serves only the demo\n"
        "// game's audio command format (microcode \"";
    // The name lands inside a // comment, where a line break would end the comment and leave the
    // rest of the name to be compiled as code. Quotes and backslashes would blur where the quoted
    // name ends. Each becomes one question mark, so A"B turns into A?B.
    for (char c : microcode_name) text += (c == '"' || c == '\\' || c == '\n') ? '?' : c;
    text += "\"), rendering each task's\n// command list into a triangle tone. No microcode is translated.\n";
    // The raw string begins with a line break, which puts an empty line between the comment and
    // the first #include.
    text += body;
    return text;
}

} // namespace rspvexil
