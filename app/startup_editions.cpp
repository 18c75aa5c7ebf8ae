/*
 * Works out which editions can run, hands them to the runtime and serves the one-shot ROM options.
 * prepare_editions has to come before register_editions, which takes the entries it fills. The
 * steps tied to an option return nothing when that option is absent, so start-up passes straight
 * through them.
 */
#include "app/startup_editions.h"

#include "app/boot_entry.h"
#include "firstrun/blob_commands.h"
#include "firstrun/game_entries.h"
#include "firstrun/recipe.h"
#include "firstrun/rom_check.h"
#include "firstrun/rom_check_command.h"
#include "gamedata/editions.h"
#include "platform/folders.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace zanth::startup {

std::string no_runnable_edition_line(EditionTable table, const std::filesystem::path& resources) {
    // One enabled row is enough to point the advice at recipes; an empty table gives false and
    // gets the other advice.
    const bool any_enabled =
        std::any_of(table.begin(), table.end(), [](const VersionInfo& row) { return row.disabled == 0; });
    const std::string advice =
        any_enabled
            ? "no recipe in " + platform::escaped_path(resources / "classes") +
                  " serves its editions: start the program where the build placed it, beside its "
                  "resources folder, or load a game library with --game-lib FILE or ZANTH_GAME_LIB"
            : "its table of editions disables every one: build the program with an editions file that "
              "enables one, -DZANTH_EDITIONS_FILE=FILE";
    return "[zanth] this build has no runnable ROM version (" + advice + ")\n";
}

StepResult prepare_editions(const Startup& startup, std::vector<vexil::GameEntry>& entries) {
    const std::filesystem::path resources = platform::resources_folder(startup.words[0]);
    // With an explicit game library every edition counts as having its recipe.
    firstrun::set_resources(resources, !startup.values.build.game_lib.empty());
    // The resources folder and the recipe check are both set before the entries are asked for.
    set_recipe_check(&firstrun::has_recipe);
    entries = runnable_game_entries(&run_boot_entry, &set_tv_type);
    if (!entries.empty()) return std::nullopt;
    std::fputs(no_runnable_edition_line(editions(), resources).c_str(), stderr);
    return 1;
}

StepResult register_editions(const std::vector<vexil::GameEntry>& entries) {
    for (const vexil::GameEntry& entry : entries) {
        // Stops at the first refusal; the entries registered before it are not taken back.
        if (!vexil::register_game(entry)) {
            std::fprintf(stderr, "[zanth] register_game failed\n");
            return 1;
        }
    }
    return std::nullopt;
}

StepResult check_rom_once(const Startup& startup) {
    if (!startup.values.check_rom) return std::nullopt;
    return firstrun::check_rom_command(startup.values.check_rom->string(), stdout);
}

StepResult blob_hash_once(const Startup& startup) {
    if (!startup.values.blob_hash) return std::nullopt;
    const std::filesystem::path& rom = *startup.values.blob_hash;
    RomCheck report = rom_report(rom);
    // Empties the stdio buffer before the command goes on through the C++ streams.
    std::fflush(stdout);
    // An empty path stands for a missing "--dump-blob".
    return firstrun::blob_hash_command(report.version, report.text, rom,
                                       startup.values.dump_blob.value_or(std::filesystem::path{}), std::cout,
                                       std::cerr);
}

StepResult choose_version(const Startup& startup, const VersionInfo*& chosen) {
    // Null on return can mean that no edition was asked for or that the name was rejected; only
    // the step's result tells the two apart.
    chosen = nullptr;
    if (!startup.values.version) return std::nullopt;
    chosen = firstrun::version_option(*startup.values.version, stderr);
    if (chosen == nullptr) return 2;
    return std::nullopt;
}

} // namespace zanth::startup
