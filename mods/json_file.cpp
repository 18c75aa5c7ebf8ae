/*
 * Reads a file of limited size into memory and passes its bytes to the prefix parser, turning each
 * kind of read failure into a discarded value with a matching text.
 */
#include "mods/json_file.h"

#include "mods/json_text.h"
#include "platform/files.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <system_error>
#include <vector>

namespace vexil::mods {

nlohmann::json read_json_file(const std::filesystem::path& path, std::size_t max_size, std::string& problem) {
    const nlohmann::json none(nlohmann::json::value_t::discarded);
    std::vector<std::uint8_t> bytes;
    std::error_code error;
    switch (zanth::platform::read_regular_file_explained(path, max_size, bytes, error)) {
    case zanth::platform::ReadFailure::none:
        break;
    case zanth::platform::ReadFailure::missing:
        // Clears any text the caller left in `problem`, since an empty one is what marks a missing
        // file.
        problem.clear();
        return none;
    case zanth::platform::ReadFailure::folder:
    case zanth::platform::ReadFailure::not_regular:
        problem = "not a regular file";
        return none;
    case zanth::platform::ReadFailure::too_large:
        // Shifting by 20 divides by 1048576: 16777216 is shown as 16.
        problem = "larger than " + std::to_string(max_size >> 20) + " MiB";
        return none;
    case zanth::platform::ReadFailure::system:
        problem = error.message();
        return none;
    }
    // The parser sets `problem` itself and empties it on success.
    return parse_json_prefix(bytes, problem);
}

} // namespace vexil::mods
