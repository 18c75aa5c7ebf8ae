// The frame the video interface shows, written as a PNG from guest memory: the console's "shot" and the
// frames --lumara-dump-every and --lumara-dump-frames ask for.
#include "gfx/console_link.h"
#include "gfx/lumara_context.h"
#include "gfx/png_writer.h"
#include "gfx/vi_frame.h"
#include "host/launch_options.h"
#include "host/stats.h"
#include "platform/utf8.h"
#include "runtime/vi_registers.h"

#include <cstdio>

// An empty path marks a dump asked for by the options: the file gets a generated name in dump_dir
// and the outcome goes to the log. A given path marks a shot, whose outcome goes to the console
// link if there is one.
void ZanthLumaraContext::dump_vi_frame(std::uint64_t frame, const std::string& path) {
    const zanth::gfx::ConsoleLink* link = path.empty() ? nullptr : zanth::gfx::console_link();
    const drovik::ViRegisters& vi = *drovik::renderer::current_vi_registers();
    const zanth::capture::ViFrameLayout layout = zanth::capture::vi_frame_layout(vi);
    // With a dumpable layout but no rdram_ nothing is logged. A shot is still answered here, with
    // size 0 x 0, so that the console hears of the failure.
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
    zanth::capture::convert_native(rdram_, vi.origin, layout.width, layout.height, layout.bytes_per_pixel(), pixels);
    const int width = static_cast<int>(layout.width);
    const int height = static_cast<int>(layout.height);
    const double mean = zanth::capture::mean_level(pixels);

    if (path.empty()) {
        // The file name and the log line use the low 24 bits, while convert_native above takes the
        // register whole and wraps the addresses itself.
        const std::uint32_t origin = vi.origin & 0xFFFFFF;
        const std::filesystem::path file =
            zanth::launch_options().dump_dir /
            zanth::capture::vi_frame_file_name(frame, layout.width, layout.height, origin);
        // The escaped form is for the messages; the file is written under the unescaped path.
        const std::string name = zanth::platform::escaped_path(file);
        // A dump that is not on disk must not be logged as written.
        if (!zanth::dump::write_png(file, pixels, width, height)) {
            std::fprintf(stderr, "[lumara] frame %llu: cannot write %s\n", static_cast<unsigned long long>(frame),
                         name.c_str());
            return;
        }
        std::printf("[lumara] frame %llu (gfx task %llu): VI origin 0x%06X %ux%u %s-bit, mean level %.1f -> %s\n",
                    static_cast<unsigned long long>(frame),
                    static_cast<unsigned long long>(zanth::stats().gfx_tasks.load()), origin, layout.width,
                    layout.height, layout.type == 2 ? "16" : "32", mean, name.c_str());
        std::fflush(stdout);
        return;
    }

    // The write comes before the link test, so a shot whose link is gone still leaves its file.
    const bool written = zanth::dump::write_png_file(path, pixels.data(), width, height);
    if (link == nullptr) return;
    // A shot whose file is missing must not read as taken.
    if (!written) {
        link->reply("err shot cannot write " + path);
        return;
    }
    link->reply_shot(path, frame, width, height, mean);
}
