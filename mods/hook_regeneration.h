// Base functions translated again with calls of their hook slots: the translator context built from a
// plan and the code bytes, and the code handle whose functions the base functions' native entries
// then jump to.
#pragma once

#include "mods/code_handle.h"
#include "mods/code_jump.h"
#include "mods/hook_regeneration_plan.h"
#include "translator/context.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vexil::mods {

// A native entry that jumps into regenerated code, with the bytes the jump covered.
struct RegeneratedEntry {
    vexil_host_function_t entry = nullptr;
    std::array<std::uint8_t, saved_code_size> saved_bytes{};
};

// Sections "patch_section_<n>" and functions "patch_function_<k>" of the plan, each function's words
// read from `image` at its ROM address. False when a function's words lie outside `image`.
bool build_regeneration_context(const HookRegenerationPlan& plan, std::span<const std::uint8_t> image,
                                N64Vexil::Context& context);

// Translates the plan's functions from `image`, binds their base calls, and makes every native entry
// jump to its new code. The code calls only the slots that hold hooks now: the slots must be filled
// first; each entry so changed is appended to `entries` before the jump is written.
// Null when the code could not be built, bound or jumped to (the entries already changed are in
// `entries`).
std::unique_ptr<ModCodeHandle> build_regenerated_code_handle(const HookRegenerationPlan& plan,
                                                             std::span<const std::uint8_t> image,
                                                             std::vector<RegeneratedEntry>& entries);

// Puts back the bytes of every entry, last first, and empties the list.
void restore_regenerated_entries(std::vector<RegeneratedEntry>& entries);

} // namespace vexil::mods
