// The input-latency measurement: its console words ("latency", "latency_image") and its probe on the
// first port's reads. Stand-in: the measurement is not built yet, so no word is taken and the probe
// leaves every read alone.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace Lumara {
class Application;
} // namespace Lumara

namespace zanth::latency {

// True when `word` is this measurement's (and then it was answered).
bool handle_command(const std::string& word, std::istream& args);

// Every read of the first port while the console runs, after the console's own presses.
void on_input_poll(std::uint16_t& buttons);

// The renderer whose presents the measurement watches, given once it is set up. Stand-in: kept
// nowhere, as nothing is measured.
void set_application(Lumara::Application* application);

// A presented frame read back (B, G, R, A rows of `pitch` bytes), offered before it is dumped; true when
// the measurement used it. Stand-in: always false.
bool on_present_capture(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                        std::uint32_t pitch, std::uint64_t frame);

} // namespace zanth::latency
