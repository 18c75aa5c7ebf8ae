/*
 * Turns the identification of a ROM file into a verdict and the text the player reads. rom_report
 * identifies the file and passes the outcome to rom_check_for, which first settles result and
 * status, then words the report from them. The wording relies on that choice: the `ok` and
 * `no_recipe` texts use the digest match without testing it again. File names are escaped and
 * header fields made printable before they enter a text.
 */
#include "firstrun/rom_check.h"

#include "firstrun/printable_text.h"
#include "platform/utf8.h"

#include <cstdarg>
#include <cstdio>

namespace zanth {

namespace {

constexpr std::string_view game_title = "Orlavel";
constexpr std::string_view game_title_long = "Orlavel (1999, the first game)";

// Formats into a 600-byte buffer, cutting what does not fit; a cut never leaves half
// of a UTF-8 character at the end.
[[gnu::format(printf, 1, 2)]] std::string format_cut(const char* format, ...) {
    char buffer[600];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the whole text would have had, so 600 or more means it was cut
    // to 599 bytes plus the terminator. A negative value is a formatting error and gives an empty
    // string.
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (written < 0) return {};
    size_t length = std::min<size_t>(size_t(written), sizeof buffer - 1);
    if (size_t(written) > length) {
        // Steps back over continuation bytes to the last lead byte and drops that character if its
        // bytes are not all there. With E2 82 as bytes 597 and 598 of a three-byte character,
        // start ends at 598; need is 3 but only 2 bytes are left, so length becomes 597.
        size_t start = length;
        while (start > 0 && (static_cast<unsigned char>(buffer[start - 1]) & 0xC0) == 0x80) --start;
        if (start > 0) {
            const auto lead = static_cast<unsigned char>(buffer[start - 1]);
            const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (need > length - (start - 1)) length = start - 1;
        }
    }
    return std::string(buffer, length);
}

// The last component of the path, escaped, between double quotes; "\"\"" for a path that ends in
// a separator. The name is the file's: a downloaded file may carry control characters in it.
std::string quoted_name(const std::filesystem::path& path) {
    const std::string text = path.string();
    // A backslash counts as a separator too, so dumps\game.z64 is shown as "game.z64".
    const size_t cut = text.find_last_of("\\/");
    return "\"" + platform::escaped_text(cut == std::string::npos ? text : text.substr(cut + 1)) + "\"";
}

} // namespace

RomCheck rom_report(const std::filesystem::path& path, EditionTable table) {
    return rom_check_for(identify_rom(path, table), path, table);
}

RomCheck rom_check_for(const RomIdentity& identity, const std::filesystem::path& path, EditionTable table) {
    RomCheck check;
    check.identity = identity;
    // Refers to the copy inside the result, not to the caller's argument.
    const RomIdentity& id = check.identity;
    const std::string q = quoted_name(path);
    const std::string runnable = runnable_versions_text(table);
    // The list is joined directly to the colon, so any space between them has to come from
    // runnable_versions_text.
    const std::string tail =
        runnable.empty() ? "\n\nThis app runs no ROM version." : "\n\nThis app can run:" + runnable;

    // The order matters: nothing else is looked at in an unreadable file, and a digest match
    // outranks what the header says. Status is not the number of the result: `no_recipe` and
    // `wrong_version` both give 5.
    if (!id.readable) {
        check.result = RomCheckResult::read_error;
        check.status = 1;
    } else if (!id.is_rom) {
        check.result = RomCheckResult::not_a_rom;
        check.status = 2;
    } else if (id.by_digest != nullptr && version_runnable(*id.by_digest)) {
        check.result = RomCheckResult::ok;
        check.status = 0;
        // Points to the same edition row as the identity, so that row must outlive the returned
        // check.
        check.version = id.by_digest;
    } else if (id.by_digest != nullptr) {
        check.result = RomCheckResult::no_recipe;
        check.status = 5;
    } else if (id.by_header != nullptr || id.same_game) {
        check.result = RomCheckResult::wrong_version;
        check.status = 5;
    } else {
        check.result = RomCheckResult::not_zanth1;
        check.status = 3;
    }

    std::string suffix;
    // Revision 2 gives " (= version 1.2)". Even a ten-digit revision fits in the 40 bytes.
    if (id.is_rom && id.same_game) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, " (= version 1.%u)", unsigned(id.revision));
        suffix = buffer;
    }
    // Header fields come from the file: printed only in their printable form.
    const std::string name = printable_text(id.header_name);
    const std::string code = printable_text(id.game_code);
    // Copied into strings because the %s arguments below need terminated text, which a string_view
    // does not promise.
    const std::string region(region_name(id));
    const std::string title(game_title);

    switch (check.result) {
    case RomCheckResult::ok:
        check.text = "OK: " + std::string(check.version->title) + ".";
        break;
    case RomCheckResult::read_error:
        check.text =
            "The file " + q +
            " could not be read. Check that it exists, that you may open it, and that it is not on a "
            "disconnected drive.";
        break;
    case RomCheckResult::not_a_rom:
        check.text =
            format_cut("%s is not an N64 ROM. A cartridge dump is a .z64, .n64 or .v64 file of 8 to 64 MB; "
                       "if you have a zip or 7z archive, extract it first.",
                       q.c_str());
        break;
    case RomCheckResult::not_zanth1:
        // Only this sentence is subject to the 600-byte cut. The list of runnable versions is
        // appended afterwards, so a very long file name cannot push it out.
        check.text = format_cut("%s is an N64 ROM, but not %s. It is \"%s\" (game code %s, %s).", q.c_str(),
                                title.c_str(), name.c_str(), code.c_str(), region.c_str());
        check.text += "\nThis app plays " + std::string(game_title_long) + "." + tail;
        break;
    case RomCheckResult::wrong_version:
        // The SHA-1 stands last and is therefore the first thing lost when a long file name fills
        // the buffer.
        check.text =
            format_cut("%s looks like %s (\"%s\", game code %s, %s, header revision %u%s), but it is not a "
                       "dump this app knows: SHA-1 %s.",
                       q.c_str(), title.c_str(), name.c_str(), code.c_str(), region.c_str(),
                       unsigned(id.revision), suffix.c_str(), id.sha1);
        // With a header match the edition can be named, and the unmatched digest means altered
        // contents. Otherwise only same_game led here, and the text leaves open which release it
        // is.
        if (id.by_header != nullptr) {
            check.text +=
                "\n\nIts header says " + std::string(id.by_header->title) +
                ", but the hash does not match any known dump of it: the file is modified or a bad dump.";
        } else {
            check.text +=
                "\nIt is a release this app does not know (a modified or damaged dump, or another release).";
        }
        check.text += tail;
        break;
    case RomCheckResult::no_recipe:
        // Built by joining strings, so nothing is cut here, however long the file name is.
        check.text =
            q + " is " + std::string(id.by_digest->title) +
            ", a known release of the game. This version of the app cannot build it yet: it has no recipe "
            "for that release (support is planned for a later version)." +
            tail;
        break;
    }
    return check;
}

// Each text is a function-local static, built the first time its status is asked for and kept
// until the program ends, so the returned reference stays valid. A status outside 0 to 5 gets the
// unknown-error text.
const std::string& rom_result_text(uint32_t status) {
    const std::string title(game_title);
    switch (status) {
    case 0: {
        static const std::string text = "OK: a supported " + title + " ROM.";
        return text;
    }
    case 1: {
        static const std::string text = "The file couldn't be opened.";
        return text;
    }
    case 2: {
        static const std::string text = "This file isn't an N64 ROM (.z64, .n64 or .v64).";
        return text;
    }
    case 3: {
        static const std::string text = "This N64 ROM isn't " + title + ".";
        return text;
    }
    case 4: {
        static const std::string text = "This game isn't supported yet.";
        return text;
    }
    case 5: {
        static const std::string text =
            "This is " + title + ", but not a version this build runs, or the ROM was modified.";
        return text;
    }
    default: {
        static const std::string text = "The ROM couldn't be loaded (unknown error).";
        return text;
    }
    }
}

// The same ids stand in the rom_pages table, so a renamed page has to change in both. A value
// outside the enum ends up as "rom_no_recipe" here, but as "rom_ok" there.
std::string_view rom_check_page_id(RomCheckResult result) {
    switch (result) {
    case RomCheckResult::ok:
        return "rom_ok";
    case RomCheckResult::read_error:
        return "rom_read_error";
    case RomCheckResult::not_a_rom:
        return "rom_not_a_rom";
    case RomCheckResult::not_zanth1:
        return "rom_not_zanth1";
    case RomCheckResult::wrong_version:
        return "rom_wrong_version";
    case RomCheckResult::no_recipe:
        break;
    }
    return "rom_no_recipe";
}

} // namespace zanth
