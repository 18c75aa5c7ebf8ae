// PNG files of the CPU rasteriser's pixels, through libpng's simplified writer.
#include "soft_renderer.h"

#include <png.h>

#include <cstdio>

namespace zanth::doc::testing {

bool write_png(const std::string& path, int width, int height, const std::uint8_t* rgba, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // Written beside the target and renamed, so a failure never leaves half a file.
    std::string temporary = path + ".tmp";
    if (!png_image_write_to_file(&image, temporary.c_str(), 0, rgba, 0, nullptr)) {
        error = image.message;
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + temporary;
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace zanth::doc::testing
