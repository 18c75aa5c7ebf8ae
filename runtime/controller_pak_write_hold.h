// A test aid that keeps a Controller Pak write open before its file is written, so that a test can end
// a run while the write is under way. ZANTH_TEST_PAK_HOLD_MS holds every write that many milliseconds,
// after a line on standard output; a test in the same process puts a hold of its own in place.
#pragma once

#include <filesystem>

namespace zanth::pak {

using WriteHold = void (*)(const std::filesystem::path& image_path);

// Puts `hold` in place of the environment's for every later write; null brings the environment's back.
void set_write_hold(WriteHold hold);

// Runs the hold in place, if any, for a write of the image at `image_path`.
void hold_write(const std::filesystem::path& image_path);

} // namespace zanth::pak
