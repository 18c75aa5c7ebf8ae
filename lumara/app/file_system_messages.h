// Text for the messages about texture packs: a pack's path, and whatever text its files hold, made
// safe to print, since a terminal acts on control characters and a pack comes from anywhere.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Lumara {

// The text with every control character written as "\u001b" and every byte that is not part of
// well-formed UTF-8 as "\xb9"; all other text as it is.
std::string printableText(std::string_view text);

std::string printablePath(const std::filesystem::path& path);

} // namespace Lumara
