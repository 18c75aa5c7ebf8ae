// Process-wide launch options: written once by the command-line pass on the main
// thread before any other thread starts, then read without locks from every thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zanth {

struct LaunchOptions {
    bool verbose = false;
    int32_t dl_log = -1;   // resolved after the pass: 8 with --verbose, else 0
    int32_t dl_every = -1; // resolved after the pass: 60 with --verbose, else 0
    std::filesystem::path dump_dir;
    std::string dump_frames;
    int32_t dump_every = 0;
    int32_t dl_trace = -1;
    int32_t lumara_dump_every = 0;
    std::string lumara_dump_frames;
    bool no_keyboard = false;
    bool no_pads = false;
    bool edge_fix = true;
    bool always_present = false;
    bool mute = false;
    bool no_pak = false;
    bool si_requeue = false;
    bool rumble_pak = false;
    std::filesystem::path save_dir; // the settings folder's "saves" unless given
    bool null_audio = false;
    bool hidden = false;
    bool present_pair = false;
    float cull_extra = 1.0f;
    int32_t present_dump_every = 0;
    int32_t present_width = 0;
    int32_t present_height = 0;
    std::filesystem::path wav_path;
    int32_t audio_fifo = 800;
    bool control = false;
    bool developer = false; // the renderer's developer mode: the inspector opens with F1
    std::string api = "auto";
    int32_t tv_type = -1; // -1 not given, 0 PAL, 1 NTSC, 2 MPAL
    double seconds = 0.0; // 0: no limit
    // Texture packs (zip archives or folders) the renderer loads when it starts; a later one wins.
    std::vector<std::filesystem::path> texture_packs;
};

// The one instance. Only the command-line pass writes through `mutable_launch_options`.
const LaunchOptions& launch_options();
LaunchOptions& mutable_launch_options();

} // namespace zanth
