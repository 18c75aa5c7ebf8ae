#include "host/settings_line_report.h"

#include "platform/utf8.h"

#include <cstdio>

namespace zanth {

namespace {

// Messages named one by one before the rest are only counted.
constexpr int kNamedMessages = 3;
// Bytes of a file's text shown in a message; a line of junk may run to the file's size bound.
constexpr std::size_t kShownBytes = 80;

bool holds_something(std::string_view text) {
    return text.find_first_not_of(" \t\r") != std::string_view::npos;
}

} // namespace

std::string shown_setting_text(std::string_view text) {
    if (text.size() <= kShownBytes) return platform::escaped_text(text);
    return platform::escaped_text(text.substr(0, kShownBytes)) + "...";
}

SettingsLineReport::SettingsLineReport(std::string shown_name) : shown_name_(std::move(shown_name)) {}

void SettingsLineReport::ignore(std::string_view text, const std::string& message) {
    if (holds_something(text)) left_unread_ = true;
    if (++ignored_ <= kNamedMessages) std::fputs(message.c_str(), stderr);
}

void SettingsLineReport::ignore(std::string_view text) {
    ignore(text, "[zanth] " + shown_name_ + ": ignoring " + shown_setting_text(text) + "\n");
}

void SettingsLineReport::skip(std::string_view line) {
    if (holds_something(line)) left_unread_ = true;
}

void SettingsLineReport::finish() {
    if (ignored_ > kNamedMessages) {
        std::fprintf(stderr, "[zanth] %s: ignoring %d more like these\n", shown_name_.c_str(),
                     ignored_ - kNamedMessages);
    }
    std::fflush(stderr);
}

} // namespace zanth
