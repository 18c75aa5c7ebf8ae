// Values of the command line that only the start-up sequence uses: the settings folder,
// the ROM, the one-shot requests, the first-run step's options, the graphics overrides
// and the controls preset.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zanth {

// One graphics option given on the command line, e.g. ("res_scale", "2").
struct GraphicsOverride {
    std::string key;
    std::string value;
};

// What the first-run step is told about building the game library.
struct BuildFlags {
    bool rebuild = false;           // "--rebuild-game"
    bool keep_work = false;         // "--keep-game-work"
    std::filesystem::path game_lib; // "--game-lib", else ZANTH_GAME_LIB
    bool live = false;              // "--live-game", else ZANTH_LIVE
};

struct StartupValues {
    std::filesystem::path settings_folder;            // "--config"; empty: chosen at start-up
    std::filesystem::path rom;                        // "--rom"; empty when not given
    std::optional<std::filesystem::path> check_rom;   // "--check-rom": one-shot ROM check
    std::optional<std::filesystem::path> blob_hash;   // "--blob-hash": one-shot code-image digest
    std::optional<std::filesystem::path> dump_blob;   // "--dump-blob": with --blob-hash, write the image
    std::optional<std::string> version;               // "--version": edition by short or long id
    std::vector<GraphicsOverride> graphics_overrides; // in command-line order
    std::optional<std::string> controls_preset;       // "--controls-preset"
    bool no_ui = false;                               // "--no-ui"
    bool build_game = false;                          // "--build-game"
    BuildFlags build;
};

} // namespace zanth
