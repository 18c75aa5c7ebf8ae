// What the engine asks of the program around it: time, the mouse cursor, the clipboard
// and where its log lines go. The engine touches no device or file itself.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace zanth::doc {

enum class LogType { error, warning, info };

class SystemInterface {
public:
    SystemInterface();
    virtual ~SystemInterface() = default;

    // Seconds since some fixed point; the built-in one counts from construction.
    virtual double elapsed_time();
    // The cursor named by the hovered element ("" for the default one); ignored by default.
    virtual void set_mouse_cursor(const std::string& name);
    virtual void set_clipboard_text(const std::string& text);
    virtual std::string clipboard_text();
    // One line of the engine's log; by default written to standard error.
    virtual void log_message(LogType type, std::string_view message);

private:
    std::chrono::steady_clock::time_point start_;
    std::string clipboard_;
};

} // namespace zanth::doc
