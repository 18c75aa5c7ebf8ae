/*
 * Runs an external command between two log entries, one with the command line and one with the
 * exit code and time. The argument list itself goes to the process call; display_line makes text
 * for the log only. log_tail reads a log file back and depends on no state from the run.
 */
#include "firstrun/tool_run.h"

#include "firstrun/first_run_log.h"
#include "platform/process.h"

#include <fstream>
#include <iterator>

namespace zanth::firstrun {

namespace fs = std::filesystem;

std::string display_line(const CompileJob& command) {
    std::string line;
    for (const std::string& argument : command) {
        if (!line.empty()) line += ' ';
        if (argument.find(' ') != std::string::npos) {
            line += '"' + argument + '"';
        } else {
            line += argument;
        }
    }
    return line;
}

int run_tool(const CompileJob& command, const fs::path& log_path, const std::atomic<uint8_t>* cancel) {
    log("run: %s", display_line(command).c_str());
    int64_t start = steady_now_ns();
    int result = platform::run_process_cancellable(command, log_path, cancel);
    log("  -> exit %d in %.2f s (output: %s)", result, seconds_since(start),
        log_path.empty() ? "inherited" : log_path.c_str());
    return result;
}

std::string log_tail(const fs::path& log_path) {
    std::ifstream in(log_path, std::ios::binary);
    if (!in) return {};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(begin, end - begin));
        // A final "\n" puts begin at the end of the text, so it adds no empty line; a last line
        // without one still counts.
        begin = end + 1;
    }
    std::string tail;
    // 20 lines start at index 8; 12 or fewer start at 0, where a plain subtraction could wrap
    // round.
    size_t first = lines.size() > 12 ? lines.size() - 12 : 0;
    for (size_t i = first; i < lines.size(); ++i) tail += "    " + lines[i] + "\n";
    return tail;
}

} // namespace zanth::firstrun
