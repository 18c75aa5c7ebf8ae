/*
 * Answers the two command-line questions by printing to the stream the caller passes, flushed
 * before returning.
 */
#include "firstrun/rom_check_command.h"

#include "firstrun/rom_check.h"
#include "platform/utf8.h"

#include <string>

namespace zanth::firstrun {

int check_rom_command(std::string_view path, std::FILE* out, EditionTable table) {
    const std::string given(path);
    const RomCheck check = rom_report(std::filesystem::path(given), table);
    // The version is set only for a runnable dump, so the line ends in "0 " and the short id for
    // one, and in the bare status, such as "3", otherwise.
    const std::string id = check.version != nullptr ? std::string(check.version->short_id) : std::string();
    std::fprintf(out, "[zanth] check-rom %s: %d%s%s\n%s\n", platform::escaped_text(given).c_str(),
                 int(check.status), check.version != nullptr ? " " : "", id.c_str(), check.text.c_str());
    std::fflush(out);
    return check.status == 0 ? 0 : 3;
}

const VersionInfo* version_option(std::string_view text, std::FILE* err, EditionTable table) {
    const VersionInfo* version = find_version(text, table);
    // An unknown name and a known edition that cannot run end in the same message.
    if (version != nullptr && version_runnable(*version)) return version;
    const std::string given(text);
    std::fprintf(err, "[zanth] --version %s: not a version this build runs. Runnable:%s\n",
                 platform::escaped_text(given).c_str(), runnable_versions_text(table).c_str());
    std::fflush(err);
    return nullptr;
}

} // namespace zanth::firstrun
