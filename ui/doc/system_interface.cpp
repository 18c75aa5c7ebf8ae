/*
 * Default services for a program that overrides none: a steady clock, a cursor call that does
 * nothing, a clipboard kept in this object and a log.
 */
#include "ui/doc/system_interface.h"

#include <cstdio>

namespace zanth::doc {

SystemInterface::SystemInterface() : start_(std::chrono::steady_clock::now()) {}

double SystemInterface::elapsed_time() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void SystemInterface::set_mouse_cursor(const std::string&) {}

void SystemInterface::set_clipboard_text(const std::string& text) {
    clipboard_ = text;
}

std::string SystemInterface::clipboard_text() {
    return clipboard_;
}

void SystemInterface::log_message(LogType type, std::string_view message) {
    const char* kind = type == LogType::error ? "error" : type == LogType::warning ? "warning" : "info";
    // A string_view needn't end in a null, so its length is passed as the precision.
    std::fprintf(stderr, "[ui-doc] %s: %.*s\n", kind, static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
}

} // namespace zanth::doc
