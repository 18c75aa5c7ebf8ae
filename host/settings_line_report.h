// What the reader of a settings file says of the lines it does not take: a few named, with what they
// hold cut short, then a count, so that a file of junk gives a few lines on the terminal; and whether
// the file held anything the reader left, which a rewrite the player did not ask for must not drop.
#pragma once

#include <string>
#include <string_view>

namespace zanth {

// A text of a settings file as a message shows it: escaped, and cut after 80 bytes with "...".
std::string shown_setting_text(std::string_view text);

class SettingsLineReport {
public:
    // `shown_name` begins every line of the report: the file's escaped path, or its name.
    explicit SettingsLineReport(std::string shown_name);

    // A line (or a part of one, such as a binding) the reader does not take, with the message that names
    // it, ending in a line feed. The first few messages go to standard error; the rest are counted.
    void ignore(std::string_view text, const std::string& message);
    // The same with the message "[zanth] NAME: ignoring TEXT".
    void ignore(std::string_view text);
    // A line the reader passes over without a word (one without '=').
    void skip(std::string_view line);
    // Ends the file: one line counts the messages that were not shown.
    void finish();

    // Whether the file held a line, or part of one, that the reader did not take and that holds more
    // than blanks and line ends.
    bool left_unread() const { return left_unread_; }

private:
    std::string shown_name_;
    int ignored_ = 0;
    bool left_unread_ = false;
};

} // namespace zanth
