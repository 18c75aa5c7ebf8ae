// What a mod package may carry and what a mod package may be: the registered kinds of content, each
// marked by one file's presence, and the registered container file extensions.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vexil::mods {

class ModManager;
class ModHandle;

struct ModContentType {
    // The file inside a package whose presence marks the content ("mod_syms.bin").
    std::string content_filename;
    // Whether a mod that carries this content may be switched on or off while a game runs.
    bool allow_runtime_toggle = false;
    // Runs when a mod carrying the content becomes active (at load, or enabled while a game runs).
    void (*on_enabled)(ModManager& manager, ModHandle& mod) = nullptr;
    // Runs when such a mod stops being active while a game runs.
    void (*on_disabled)(ModManager& manager, ModHandle& mod) = nullptr;
    // Runs when such a mod moves in the load order.
    void (*on_reordered)(ModManager& manager) = nullptr;
};

struct ModContainerType {
    // Content-type indices looked for in a package of this type; empty: every registered type.
    std::vector<std::size_t> supported_content_types;
    bool requires_manifest = true;
};

} // namespace vexil::mods
