#include "window_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace demo_test {

namespace {

// Notes nothing: a failed request shows in the call's result.
int ignore(Display*, XErrorEvent*) {
    return 0;
}

// One colour channel of the pixel, scaled to 8 bits.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / (mask >> shift));
}

// The window's rectangle is read from the root window, which holds what the screen shows there.
std::vector<std::uint8_t> read(Display* display, Window window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) return {};
    XWindowAttributes screen;
    if (XGetWindowAttributes(display, attributes.root, &screen) == 0) return {};
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child)) return {};
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + attributes.width, screen.width);
    const int bottom = std::min(y + attributes.height, screen.height);
    if (right <= left || bottom <= top) return {};
    const auto width = static_cast<unsigned>(right - left), height = static_cast<unsigned>(bottom - top);
    XImage* image = XGetImage(display, attributes.root, left, top, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    std::vector<std::uint8_t> pixels;
    pixels.reserve(std::size_t{width} * height * 3);
    // Xvfb's 24-bit screens hold a pixel in a 32-bit word of the host's order, read in place; any other
    // layout goes through Xlib's pixel by pixel.
    const bool words = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (unsigned row = 0; row < height; ++row) {
        const char* line = image->data + std::size_t{row} * static_cast<std::size_t>(image->bytes_per_line);
        for (unsigned column = 0; column < width; ++column) {
            std::uint32_t word = 0;
            if (words) std::memcpy(&word, line + std::size_t{column} * 4, 4);
            const unsigned long pixel =
                words ? word : XGetPixel(image, static_cast<int>(column), static_cast<int>(row));
            pixels.push_back(channel(pixel, image->red_mask));
            pixels.push_back(channel(pixel, image->green_mask));
            pixels.push_back(channel(pixel, image->blue_mask));
        }
    }
    XDestroyImage(image);
    return pixels;
}

} // namespace

double share_near(const std::vector<std::uint8_t>& rgb, const std::array<int, 3>& colour, int steps) {
    const std::size_t pixels = rgb.size() / 3;
    if (pixels == 0) return -1.0;
    std::size_t near = 0;
    for (std::size_t at = 0; at < pixels * 3; at += 3) {
        near += std::abs(rgb[at] - colour[0]) <= steps && std::abs(rgb[at + 1] - colour[1]) <= steps &&
                std::abs(rgb[at + 2] - colour[2]) <= steps;
    }
    return static_cast<double>(near) / static_cast<double>(pixels);
}

WindowPixels::WindowPixels(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

WindowPixels::~WindowPixels() {
    if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

std::vector<std::uint8_t> WindowPixels::rgb(const std::string& window) {
    if (display_ == nullptr || window.empty()) return {};
    auto* display = static_cast<Display*>(display_);
    // A window that went away is an X error, which by default ends the process: errors are only
    // noted while the window is read, and the handler before is put back.
    const XErrorHandler previous = XSetErrorHandler(ignore);
    std::vector<std::uint8_t> pixels = read(display, static_cast<Window>(std::stoul(window)));
    XSync(display, False);
    XSetErrorHandler(previous);
    return pixels;
}

} // namespace demo_test
