// A window's pixels as the X server shows them, read over a connection of the test's own, and the
// share of a colour in them: a test that looks at the window after every one of many steps cannot
// afford a screenshot and ImageMagick's colour counting each time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace demo_test {

// The share of the pixels (packed 8-bit RGB) within `steps` of the colour in every channel; -1 for none.
double share_near(const std::vector<std::uint8_t>& rgb, const std::array<int, 3>& colour, int steps);

class WindowPixels {
public:
    explicit WindowPixels(const std::string& display);
    ~WindowPixels();
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    // The part of the window (its id in decimal, as xdotool prints it) that lies on the screen, as
    // packed 8-bit RGB rows; empty when there is no connection or the window cannot be read.
    std::vector<std::uint8_t> rgb(const std::string& window);

private:
    void* display_; // the connection's Display
};

} // namespace demo_test
