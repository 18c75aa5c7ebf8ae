/*
 * Settles how much of a graphics task is reported, then walks its list once and shares the result
 * among the outputs. trace_task combines the summary, statistics, dump and trace-window choices
 * and leaves early when none applies. Otherwise a fresh TaskTrace goes through walk_display_list,
 * and its counts and textures feed the console statistics, the printed lines and the dump files.
 */
#include "diag/dl_tracer.h"

#include "diag/ctl.h"
#include "diag/dl_trace_settings.h"
#include "diag/dl_trace_task.h"
#include "diag/dl_trace_walk.h"
#include "diag/dump_files.h"
#include "diag/dump_guest.h"
#include "diag/dump_texels.h"
#include "diag/dump_tiles.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdio>

namespace zanth::dltrace {

namespace {

constexpr std::size_t listed_textures = 12;

// A first of 3 and an interval of 100 select tasks 0, 1, 2, 100, 200. Zero or less turns either
// rule off.
bool summary_wanted(const Settings& settings, std::uint32_t task) {
    return (settings.summary_first > 0 && task < static_cast<std::uint32_t>(settings.summary_first)) ||
           (settings.summary_every > 0 && task % static_cast<std::uint32_t>(settings.summary_every) == 0);
}

bool in_trace_window(const Settings& settings, std::uint32_t task) {
    // Widened to 64 bits so that start plus count cannot overflow. The negative special values
    // fail the first test and never form a window.
    const std::int64_t start = settings.trace_start.load();
    return start >= 0 && task >= start && task < start + std::int64_t{settings.trace_count.load()};
}

void print_summary(const TaskTrace& trace, std::uint32_t task, std::uint32_t ucode, std::uint32_t list) {
    const TaskCounts& c = trace.counts;
    std::printf("[dl] task %u ucode 0x%08X dl 0x%06X: cmds=%llu dls=%llu mtx=%llu vtx=%llu tris=%llu "
                "texrects=%llu fillrects=%llu loads=%llu timgs=%zu cimg=0x%06X w=%u%s\n",
                task, ucode, list & command_address_mask, c.commands, c.dls, c.matrices, c.vertices, c.triangles,
                c.texrects, c.fillrects, c.loads, trace.image_addresses.size(), trace.cimg_address,
                trace.cimg_width, trace.suffix);
}

void print_textures(const TaskTrace& trace) {
    std::printf("[dl]   textures:");
    std::size_t listed = 0;
    for (const TextureDesc& texture : trace.textures) {
        // Twelve textures are printed; a thirteenth becomes the dots.
        if (listed++ == listed_textures) {
            std::printf(" ...");
            break;
        }
        std::printf(" %s%d@%06X:%ux%u", format_name(texture.format), bits_per_texel(texture.size), texture.address,
                    texture.width, texture.height);
    }
    std::printf("\n");
}

} // namespace

std::uint32_t hash_guest_words(const std::uint8_t* rdram, std::uint32_t address, std::uint32_t length) {
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{address} + length, rdram_size);
    std::uint32_t hash = 0x811C9DC5u;
    // Whole words are hashed from the address rounded down to 4: address 0x1002 with length 4
    // covers the words at 0x1000 and 0x1004. The end is cut at the RDRAM size, so an address past
    // it returns the starting value.
    for (std::uint64_t at = address & ~3u; at < end; at += 4) {
        hash = (hash ^ guest_word(rdram, static_cast<std::uint32_t>(at))) * 16777619u;
    }
    return hash;
}

void trace_task(std::uint8_t* rdram, std::uint32_t task, std::uint32_t ucode, std::uint32_t list,
                std::uint32_t) {
    if (rdram == nullptr) return;
    Settings& settings = dltrace::settings();
    const bool summary = summary_wanted(settings, task);
    const bool statistics = settings.console_runs && ctl::dl_stats_active();
    bool console_requested = false;
    // Call this just once per task, since it uses up one of the console's pending dumps.
    const bool dumped = settings.dump_due(task, console_requested);
    bool trace_lines = false;
    bool log = false;
    if (in_trace_window(settings, task)) {
        trace_lines = true;
        log = true;
    } else {
        log = summary || dumped;
        // Nothing wants this task, so the cost of the walk is avoided.
        if (!statistics && !log) return;
        trace_lines = settings.trace_start.load() == trace_dumped_tasks && dumped;
    }

    TaskTrace trace;
    trace.rdram = rdram;
    trace.trace_lines = trace_lines;
    trace.dumped = dumped;
    trace.address = list;
    walk_display_list(trace);

    TextureDesc tile0;
    // Triangles are represented by tile 0 as the list's end left it; the set ignores it if already
    // present.
    if (trace.counts.triangles > 0 && resolve_tile_texture(trace, 0, tile0)) trace.textures.insert(tile0);
    if (statistics) ctl::add_dl_stats(task, trace.counts.triangles, trace.counts.texrects, trace.counts.matrices);
    if (log) print_summary(trace, task, ucode, list);
    // Textures are listed only for summary tasks, not for those logged because of a dump or the
    // trace window alone.
    if (summary && !trace.textures.empty()) print_textures(trace);
    std::fflush(stdout);
    if (!dumped) return;

    const std::filesystem::path folder = settings.dump_folder(console_requested);
    write_task_dumps(trace, task, folder);
    std::printf("[dl]   dumped %zu textures%s (%llu tris drawn) to %s\n", trace.textures.size(),
                trace.has_composite() ? " + composite" : "", trace.counts.triangles_drawn,
                platform::path_to_utf8(folder).c_str());
    std::fflush(stdout);
}

} // namespace zanth::dltrace
