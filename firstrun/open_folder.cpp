/*
 * Escapes the path first because both messages print it; a scripted run returns before shell_open
 * is reached, and a failed open is only reported, since the function returns nothing.
 */
#include "firstrun/open_folder.h"

#include "firstrun/shell_open.h"
#include "firstrun/ui_script.h"
#include "platform/utf8.h"

#include <cstdio>

namespace zanth::ui {

void open_folder(const std::filesystem::path& folder) {
    std::string text = platform::escaped_path(folder);
    if (scripted()) {
        std::printf("[ui] mock: would open the folder %s\n", text.c_str());
        std::fflush(stdout);
        return;
    }
    if (!firstrun::shell_open(folder)) {
        std::fprintf(stderr, "[zanth] could not open %s\n", text.c_str());
        std::fflush(stderr);
    }
}

} // namespace zanth::ui
