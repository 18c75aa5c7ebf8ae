// How the engine reads the files documents name (style sheets, font files): the program
// may supply its own; the built-in one reads from disk.
#pragma once

#include <cstddef>
#include <string>

namespace zanth::doc {

class FileInterface {
public:
    // Files are outside input: larger ones are refused.
    static constexpr std::size_t max_file_size = 64u << 20;

    virtual ~FileInterface() = default;
    // The whole file into `out`; false with a reason in `error`.
    virtual bool read_file(const std::string& path, std::string& out, std::string& error);
};

// `href` as seen from the document or sheet at `base` (relative to its folder).
std::string join_path(const std::string& base, const std::string& href);

} // namespace zanth::doc
