// Stand-ins until loading at game start and the mods' details land: no mod is loaded, so the heap
// starts right at the mods' load address, and no details are answered.
#include "mods/mod_manager.h"

namespace vexil::mods {

std::vector<ModLoadFailure> ModManager::load_mods(const GameEntry&, const std::string&, std::uint8_t*,
                                                  std::uint32_t, std::uint32_t& bytes_used) {
    bytes_used = 0;
    return {};
}

std::optional<ModDetails> ModManager::mod_details(const std::string&) const {
    return std::nullopt;
}

std::vector<ModDetails> ModManager::list_mod_details(const std::string&) const {
    return {};
}

} // namespace vexil::mods
