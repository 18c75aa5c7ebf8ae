/*
 * Feeds a stream to the console line by line until reading fails, then asks it to quit.
 */
#include "diag/ctl_reader.h"

#include <cstdlib>
#include <string_view>
#include <sys/types.h>

namespace zanth::ctl {

void read_commands(Console& console, std::FILE* in) {
    char* buffer = nullptr;
    std::size_t capacity = 0;
    for (;;) {
        const ssize_t length = getline(&buffer, &capacity, in);
        if (length < 0) break;
        // This view points into getline's buffer, which the next read may overwrite or move.
        std::string_view line(buffer, static_cast<std::size_t>(length));
        if (line.ends_with('\n')) line.remove_suffix(1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        console.run_command(line);
    }
    std::free(buffer);
    console.reply("ok eof");
    console.request_quit();
}

} // namespace zanth::ctl
