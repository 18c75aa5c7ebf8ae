// Stand-in until loading at game start lands: no mod is loaded, so the heap starts right at the mods'
// load address.
#include "mods/mod_manager.h"

namespace vexil::mods {

std::vector<ModLoadFailure> ModManager::load_mods(const GameEntry&, const std::string&, std::uint8_t*,
                                                  std::uint32_t, std::uint32_t& bytes_used) {
    bytes_used = 0;
    return {};
}

} // namespace vexil::mods
