#include "runtime/file_copy.h"

#include "platform/files.h"

#include <fstream>
#include <iterator>
#include <string>

namespace vexil {

bool copy_file_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(from, error)) return false;
    std::ifstream input(from, std::ios::binary);
    if (!input) return false;
    const std::string contents{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    if (input.bad()) return false;
    return zanth::platform::replace_file(to, contents);
}

} // namespace vexil
