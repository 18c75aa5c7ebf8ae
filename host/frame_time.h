// The frame-time recorder: while a recording runs, named spans of work (a section of a frame, a boot
// hook) are kept with their start and duration so that they can be written out as a timeline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zanth::ftime {

struct Span {
    const char* name;   // a constant text: kept by pointer
    double start_s;     // since the recording began
    double duration_ms; // from the span's start to the moment it was recorded
};

// A recording keeps at most this many spans from record_span; later ones are dropped.
inline constexpr std::size_t max_spans = 2'000'000;

// Nanoseconds of the steady clock that span starts are taken on.
std::uint64_t now_ns();

// Appends (name, start, now - start) while a recording runs; does nothing otherwise.
void record_span(const char* name, std::uint64_t start_ns);
// Appends a span made elsewhere, past the limit too: kept until the next take_spans or start.
void append_span(const Span& span);

// Begins a recording with no spans whose start is `t0_ns`; false, changing nothing, while one runs.
bool start_recording(std::uint64_t t0_ns = now_ns());
// Ends the recording: no span is taken from here on. False when none ran.
bool end_recording();
// Hands over the spans kept so far; the list is empty afterwards.
std::vector<Span> take_spans();
// end_recording and take_spans.
std::vector<Span> stop_recording();
bool recording();

} // namespace zanth::ftime
