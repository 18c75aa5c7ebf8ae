// The console's "shot": the frame the video interface shows, written as a PNG from guest memory.
#include "gfx/console_link.h"
#include "gfx/lumara_context.h"
#include "gfx/png_writer.h"
#include "gfx/vi_frame.h"
#include "runtime/vi_registers.h"

#include <cstdio>

void ZanthLumaraContext::dump_vi_frame(std::uint64_t frame, const std::string& path) {
    const zanth::gfx::ConsoleLink* link = zanth::gfx::console_link();
    const zanth::capture::ViFrameLayout layout =
        zanth::capture::vi_frame_layout(*drovik::renderer::current_vi_registers());
    if (!layout.dumpable() || rdram_ == nullptr) {
        if (!layout.dumpable()) {
            std::printf("[lumara] frame %llu: VI width %u type %u height %u not dumpable\n",
                        static_cast<unsigned long long>(frame), layout.width, layout.type, layout.height);
            std::fflush(stdout);
        }
        if (link != nullptr) link->reply_shot(path, frame, 0, 0, 0.0);
        return;
    }
    std::vector<std::uint32_t> pixels;
    zanth::capture::convert_native(rdram_, drovik::renderer::current_vi_registers()->origin, layout.width,
                                   layout.height, layout.bytes_per_pixel(), pixels);
    const int width = static_cast<int>(layout.width);
    const int height = static_cast<int>(layout.height);
    const bool written = zanth::dump::write_png_file(path, pixels.data(), width, height);
    if (link == nullptr) return;
    // A shot whose file is missing must not read as taken.
    if (!written) {
        link->reply("err shot cannot write " + path);
        return;
    }
    link->reply_shot(path, frame, width, height, zanth::capture::mean_level(pixels));
}
