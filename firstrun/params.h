// Options of the first-run step, filled by main from the command line and the environment.
#pragma once

#include <filesystem>
#include <string>

namespace zanth::firstrun {

struct BuildProgress;

struct BuildOptions {
    bool rebuild = false;              // build even when the game library is current
    bool keep_work = false;            // keep the build's work folder
    std::filesystem::path game_lib;    // an explicit game library; empty when none
    bool live = false;                 // live game mode
    BuildProgress* progress = nullptr; // set only in the copy the build thread receives
};

struct Params {
    std::filesystem::path settings_folder;
    std::filesystem::path rom; // given on the command line; empty when none
    std::string version;       // the requested edition; empty when none
    BuildOptions build;
    bool window = false; // talk to the player through the first-run window, not the console
    bool hidden = false; // create that window hidden
};

} // namespace zanth::firstrun
