// A page of the first-run window: a plain record of texts and buttons that the page loop
// shows until the player (or a script, or a done condition) ends it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zanth::firstrun {
struct BuildProgress;
}

namespace zanth::ui {

struct Button {
    std::string id;    // what the page returns when the button is chosen
    std::string label; // UTF-8
    bool primary = false;
};

// Colour schemes of a page's heading and accent bar.
enum PageKind : uint32_t { kind_plain = 0, kind_orange = 1, kind_red = 2, kind_green = 3 };

struct Page {
    Page(std::string page_id, std::string page_title, uint32_t page_kind, std::string page_text);

    std::string id; // stable name; logged when first shown, waited for by scripts
    std::string title;
    uint32_t kind;
    std::string text;
    std::string detail; // drawn in a marked block under the text; empty when none
    std::string hint;   // one line above the buttons; empty when none
    std::vector<Button> buttons;
    // When set, the page shows the build's stages and bar and never times out under a script.
    const firstrun::BuildProgress* progress = nullptr;
};

// Results that are not button ids.
inline constexpr const char* result_done = "$done";
inline constexpr const char* result_timeout = "$timeout";
inline constexpr const char* result_drop = "$drop";
inline constexpr const char* result_close = "$close";

struct PageResult {
    std::string id;
    std::string path; // the dropped file's name (UTF-8) for "$drop", else empty
};

// Called once per frame while no event is pending; true ends the page with "$done".
using DoneCondition = std::function<bool(const Page&)>;

} // namespace zanth::ui
