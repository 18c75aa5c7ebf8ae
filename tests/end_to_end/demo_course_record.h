// Reads the demo game's course record (demo/course.h) while the game runs, through the control
// console's "peek", as a script would.
#pragma once

#include "demo/course.h"
#include "demo_console.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace demo_test {

// Waits until the game has begun its course `number` (the console's watch fires at the first controller
// read that sees it); true when it did before the program ended.
inline bool watch_course(Console& console, unsigned number) {
    console.send("watch 0x80500104 " + std::to_string(number));
    return !console.reply("ok watch").empty();
}

// The record as the game holds it now (after `watch_course`, when the game's memory is there); none when the program ended or the reply was not the record.
inline std::optional<DemoCourse> course_record(Console& console) {
    constexpr std::size_t words = sizeof(DemoCourse) / 4;
    console.send("peek 0x80500100 " + std::to_string(words));
    std::istringstream reply(console.reply("ok peek 0x80500100"));
    std::string ok, peek, address;
    reply >> ok >> peek >> address;
    DemoCourse course{};
    auto* out = reinterpret_cast<unsigned int*>(&course);
    for (std::size_t w = 0; w < words; ++w) {
        std::string word;
        if (!(reply >> word)) return std::nullopt;
        out[w] = static_cast<unsigned int>(std::stoul(word, nullptr, 16));
    }
    if (course.magic != DEMO_COURSE_MAGIC) return std::nullopt;
    return course;
}

// Reads the record until `done` holds, however long the machine takes; none when the program ended first
// or the game ran `frame_limit` frames without it. The time limit only keeps a game that stalls from
// hanging the suite.
inline std::optional<DemoCourse> course_when(Console& console, const std::function<bool(const DemoCourse&)>& done,
                                             unsigned frame_limit = 6 * DEMO_COURSE_FRAMES) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    for (;;) {
        const std::optional<DemoCourse> course = course_record(console);
        if (!course || done(*course)) return course;
        if (course->frames > frame_limit || std::chrono::steady_clock::now() > limit) {
            ADD_FAILURE() << "the game ran " << course->frames << " frames without reaching the state looked for";
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace demo_test
