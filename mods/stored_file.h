// The mod system's own files, the mod list and each mod's option values, are replaced whole: the text
// goes to the file's name with ".temp" appended, the file there becomes the ".bak" copy, and only then
// the new one takes the name, so that the name always holds a whole file.
#pragma once

#include <filesystem>
#include <string_view>

namespace vexil::mods {

// False when the file could not be replaced: the failure is then named on standard error (one line),
// the file and its ".bak" copy are as they were, and no ".temp" file is left.
bool replace_stored_file(const std::filesystem::path& path, std::string_view text);

} // namespace vexil::mods
