// The dispatcher: which words run here at once, which go to the main thread, and the fallback chain
// of the other subsystems' words.
#include "diag/ctl_console.h"
#include "diag/frame_time.h"
#include "diag/latency.h"
#include "gfx/dd_console.h"
#include "gfx/hfr_console.h"
#include "gfx/ids_console.h"
#include "input/ports.h"
#include "input/presets.h"
#include "input/virtual_pads.h"
#include "ui/menu_services.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace zanth::ctl {

namespace {

// Main-thread words: each gets the text after the line's word and gives the whole reply.
struct MainThreadWord {
    std::string_view name;
    std::string (*handler)(std::string_view args);
};

// The captureless lambdas convert to plain function pointers and give handlers of different shapes
// one signature. Two of the input handlers fill a string passed by reference, and the last
// argument of `ctl_vpad` is what separates "vpad" from "vpad2".
const MainThreadWord main_thread_words[] = {
    {"ui", [](std::string_view args) { return ui::run_command(args); }},
    {"key",
     [](std::string_view args) {
         std::string reply;
         input::ctl_key(reply, args);
         return reply;
     }},
    {"vpad",
     [](std::string_view args) {
         std::string reply;
         input::ctl_vpad(reply, args, 0);
         return reply;
     }},
    {"vpad2",
     [](std::string_view args) {
         std::string reply;
         input::ctl_vpad(reply, args, 1);
         return reply;
     }},
    {"ports", [](std::string_view args) { return input::ctl_ports(args); }},
    {"preset", [](std::string_view args) { return input::apply_preset(args); }},
    {"bind", [](std::string_view args) { return input::ctl_bind(args); }},
    {"loadrom", [](std::string_view) { return std::string("err loadrom: no launcher in this build"); }},
};

// Used twice for each queued line: `run_command` asks whether the word belongs to the main thread,
// and `run_main_thread_work` later fetches its handler. The table is constant, so neither lookup
// needs the lock.
const MainThreadWord* main_thread_word(std::string_view word) {
    for (const MainThreadWord& entry : main_thread_words)
        if (entry.name == word) return &entry;
    return nullptr;
}

// The other subsystems' words: each is offered only to the handler that lists it.
struct Fallback {
    bool (*handler)(const std::string& word, std::istream& args);
    std::vector<std::string_view> words;
};

// The lists also feed `word_names`, so a word missing here is neither offered to its handler nor
// reported.
const Fallback fallbacks[] = {
    {&drawdist::handle_command, {"dd"}},
    {&hfr::handle_command,
     {"hud", "split", "projids", "vpsplit", "gpumem", "lumarafb", "dltrace", "pcapfence", "pcap", "hfrdbg",
      "hfrcam", "hfr"}},
    {&ids::handle_command, {"ids", "idsscan", "idsstat", "idsdump", "idscalls"}},
    {&ftime::handle_command, {"ftime"}},
    {&latency::handle_command, {"latency", "latency_image"}},
};

} // namespace

// Several names may share a handler, which receives the word itself to tell them apart, as with
// "peek" and "poke".
const Console::Word Console::words_[] = {
    {"ping", &Console::word_ping},
    {"quit", &Console::word_quit},
    {"crash", &Console::word_crash},
    {"cpu", &Console::word_cpu},
    {"version", &Console::word_version},
    {"sym", &Console::word_sym},
    {"peek", &Console::word_peek_poke},
    {"poke", &Console::word_peek_poke},
    {"watch", &Console::word_watch},
    {"ramsave", &Console::word_ramsave},
    {"press", &Console::word_press},
    {"pressat", &Console::word_press},
    {"pressif", &Console::word_press},
    {"wait", &Console::word_wait},
    {"shot", &Console::word_shot},
    {"dl", &Console::word_dl},
    {"dump", &Console::word_dump},
    {"edges", &Console::word_edges},
    {"stats", &Console::word_stats},
    {"audio", &Console::word_audio},
    {"audiostall", &Console::word_audio_request},
    {"audiogap", &Console::word_audio_request},
    {"border", &Console::word_border},
    {"fog", &Console::word_fog},
    {"cull", &Console::word_cull},
    {"cheat", &Console::word_cheat},
    {"inputstate", &Console::word_inputstate},
    {"overlays", &Console::word_overlays},
    {"ride", &Console::word_ride},
};

// The tables are tried in a fixed order: main thread, own words, then fallbacks. A name present in
// two of them would reach only the first.
void Console::run_command(std::string_view line) {
    Arguments args(line);
    const std::string_view word = args.next();
    if (word.empty()) return;
    if (main_thread_word(word) != nullptr) {
        std::lock_guard lock(lock_);
        // The whole line is copied, because the view may not outlive this call. The reply comes
        // later, so answers to words run here can overtake it.
        main_queue_.emplace_back(line);
        return;
    }
    for (const Word& entry : words_) {
        if (entry.name == word) {
            (this->*entry.handler)(word, args);
            return;
        }
    }
    const std::string name(word);
    // `remaining` leaves the separator in front, which stream extraction skips by default.
    if (!offer_to_fallbacks(name, args.remaining())) reply("err " + name + " unknown command");
}

bool Console::offer_to_fallbacks(const std::string& word, std::string_view rest) {
    for (const Fallback& fallback : fallbacks) {
        if (std::find(fallback.words.begin(), fallback.words.end(), word) == fallback.words.end()) continue;
        std::istringstream stream{std::string(rest)};
        // The first group listing the word decides: if its handler returns false, no other is
        // tried and the caller reports an unknown command.
        return fallback.handler(word, stream);
    }
    return false;
}

std::vector<std::string_view> Console::word_names() {
    std::vector<std::string_view> names;
    for (const Word& entry : words_) names.push_back(entry.name);
    for (const MainThreadWord& entry : main_thread_words) names.push_back(entry.name);
    for (const Fallback& fallback : fallbacks)
        names.insert(names.end(), fallback.words.begin(), fallback.words.end());
    return names;
}

void Console::run_main_thread_work() {
    std::deque<std::string> lines;
    {
        std::lock_guard lock(lock_);
        // Swapping empties the queue in one short step, so handlers run without the lock and the
        // reader can go on queueing. Lines that arrive meanwhile wait for the next call.
        lines.swap(main_queue_);
    }
    for (const std::string& line : lines) {
        const std::string_view text(line);
        // The same blanks that std::isspace knows in the "C" locale. Only lines with a word are
        // queued, so `start` is always found.
        const std::size_t start = text.find_first_not_of(" \t\v\f\r\n");
        const std::size_t end = text.find_first_of(" \t\v\f\r\n", start);
        // For a line that ends with its word, `end` is npos and the oversized count is clipped to
        // the text.
        const std::string_view word = text.substr(start, end - start);
        const std::string_view rest =
            end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // The pointer is not null, since `run_command` queued the line only after finding this
        // word in the same table.
        reply(main_thread_word(word)->handler(rest));
    }
}

void Console::word_ping(std::string_view, Arguments&) {
    reply("ok ping");
}

void Console::word_quit(std::string_view, Arguments&) {
    reply("ok quit");
    // Set after the reply, so that the script's answer is written before the main loop can see the
    // flag and end the process.
    request_quit();
}

void Console::word_crash(std::string_view, Arguments&) {
    reply("ok crash");
    // Only a request: the next controller read acts on it, so the fault happens on that thread and
    // not on the console's reader.
    crash_requested_.store(true);
}

void Console::word_cpu(std::string_view, Arguments&) {
    reply("err cpu only on macOS");
}

} // namespace zanth::ctl
