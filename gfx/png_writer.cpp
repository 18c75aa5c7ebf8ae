/*
 * Encodes pixels with libpng into a temporary file and moves it onto the target once it is
 * complete. Both public writers end in the same path: check, convert the path, take the shared
 * gate, encode, close, rename. The gate is what `close_writes` shuts, so a write is either
 * finished or not begun when that call returns.
 */
#include "gfx/png_writer.h"

#include "platform/files.h"
#include "platform/utf8.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <system_error>

namespace zanth::dump {

namespace {

constexpr int compression_level = 6;

// Every write holds it shared; `close_writes` takes it for good. Never destroyed, as threads may
// still be writing when the process ends.
std::shared_mutex& write_gate() {
    static auto* gate = new std::shared_mutex;
    return *gate;
}

// libpng reports errors by a long jump back here; nothing in this frame needs a destructor.
bool encode(std::FILE* file, const std::uint32_t* pixels, int width, int height) {
    // With no error handler given, libpng's default one jumps to the point set by setjmp below,
    // which frees both structures. `png` and `info` are set before that point, so their values
    // still hold after the jump.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, compression_level);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const png_byte*>(pixels + static_cast<std::size_t>(y) * width);
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_through_temporary(const std::filesystem::path& path, const std::uint32_t* pixels, int width,
                             int height) {
    const std::shared_lock hold(write_gate());
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    std::FILE* file = platform::open_file(temporary, "wb");
    if (file == nullptr) return false;
    const bool encoded = encode(file, pixels, width, height);
    // Closed even when encoding failed, so that the file can be removed, and checked because
    // buffered bytes can still fail to reach the disk here.
    const bool closed = std::fclose(file) == 0;
    std::error_code error;
    if (encoded && closed) {
        std::filesystem::rename(temporary, path, error);
        if (!error) return true;
    }
    std::filesystem::remove(temporary, error);
    return false;
}

} // namespace

// Waits for running writes and keeps the gate locked. Later writers block without returning, so a
// thread that may still write must not be joined afterwards. A repeated call does nothing, as
// locking again would hang.
void close_writes() {
    static std::once_flag closed;
    std::call_once(closed, [] { write_gate().lock(); });
}

bool write_png_file(const std::string& path, const std::uint32_t* pixels, int width, int height) {
    if (width <= 0 || height <= 0 || pixels == nullptr || path.empty()) return false;
    std::filesystem::path target;
    try {
        target = platform::path_from_utf8(path);
    } catch (const std::system_error&) {
        return false;
    }
    return write_through_temporary(target, pixels, width, height);
}

bool write_png(const std::filesystem::path& path, const std::vector<std::uint32_t>& pixels, int width,
               int height) {
    // The signs are tested first, since a negative size would turn into a huge one in the cast.
    if (width <= 0 || height <= 0 ||
        pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return false;
    }
    std::string text;
    try {
        text = platform::path_to_utf8(path);
    } catch (const std::system_error&) {
        return false;
    }
    return write_png_file(text, pixels.data(), width, height);
}

} // namespace zanth::dump
