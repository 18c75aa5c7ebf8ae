// The requests that make the mod manager's background writer save a mod's option values or the mod
// list ("mods.json"). Pushing never blocks, so callers that hold the manager's locks or run on guest
// threads never wait for the disk.
#pragma once

#include "runtime/lightweight_semaphore.h"

#include <string>
#include <variant>

namespace vexil::mods {

// Write this mod's configuration file.
struct ModConfigQueueSaveMod {
    std::string mod_id;
};
// Write "mods.json" (the enabled set or the load order changed).
struct ModConfigQueueSave {};
// Stop the writer.
struct ModConfigQueueEnd {};
// The latest game mode changed: write "mods.json".
struct ModConfigSetLatestGamemode {};

// The tag is the position in this list.
using ModConfigQueueItem =
    std::variant<ModConfigQueueSaveMod, ModConfigQueueSave, ModConfigQueueEnd, ModConfigSetLatestGamemode>;

using ModConfigSaveQueue = drovik::BlockingQueue<ModConfigQueueItem>;

} // namespace vexil::mods
