// The last step of a code mod's load: its code connected to the base game and to other mods (base
// calls, imports, event callbacks, hooks, section addresses) and, last, its replacements written as
// jumps over the base functions they replace.
#include "mods/mod_manager.h"

#include "mods/mod_dependencies.h"
#include "mods/mod_events.h"
#include "mods/mod_hooks.h"
#include "mods/mod_label.h"
#include "platform/utf8.h"
#include "runtime/function_lookup.h"
#include "runtime/mod_exports.h"

#include <cstdio>
#include <cstring>

namespace vexil::mods {

namespace {

// "section: 0x<rom> func: 0x<guest address in 8 digits>"
std::string base_function_text(std::uint32_t section_rom, std::uint32_t guest_address) {
    // At most 36 characters and the terminator, with both numbers at eight digits, so 64 bytes
    // never cut the text short.
    char text[64];
    std::snprintf(text, sizeof text, "section: 0x%x func: 0x%08x", section_rom, guest_address);
    return text;
}

} // namespace

// Needs the mod's translator context, code handle and section load addresses in place, since all
// three are used here unchecked. Stops at the first failure and leaves what it has already added
// where it is: load_mods links the remaining mods, collects the errors and then calls unload_mods
// for the whole load.
CodeModLoadError ModManager::link_mod(ModHandle& mod, std::size_t mod_index, const PatchedBaseFunctions& patched,
                                      std::string& detail) {
    const N64Vexil::Context& context = *mod.translator_context;
    ModCodeHandle& handle = *mod.code_handle;
    // A nonzero result is passed on by a plain cast, so the handle's result numbers must be those
    // of CodeModLoadError.
    if (const std::uint32_t result = handle.link_reference_symbols(context, detail); result != 0) {
        return static_cast<CodeModLoadError>(result);
    }

    for (std::size_t k = 0; k < context.import_symbols.size(); ++k) {
        // The import names its dependency by index into the context's list: "*" is the base game,
        // "." the mod itself, and any other text a mod id. Either way the loop ends with one
        // target stored under the import's own index k.
        const N64Vexil::ImportSymbol& import = context.import_symbols[k];
        if (import.dependency_index >= context.dependencies.size()) return CodeModLoadError::FailedToParseSyms;
        const std::string& dependency = context.dependencies[import.dependency_index];
        const std::string& name = import.base.name;
        std::optional<FunctionRef> target;
        if (dependency == "*") {
            // Plain exports are tried first, so a name found in both tables gets the plain
            // function and no stub.
            if (const vexil_host_function_t plain = overlays::find_export(name); plain != nullptr) {
                target = FunctionRef{plain};
            } else if (const overlays::ModIdFunction with_id = overlays::find_export_with_mod_id(name);
                       with_id != nullptr) {
                // The export's third argument is the mod's number, which the stub supplies.
                N64Vexil::BoundCallStub& stub = bound_call_stubs_.emplace_back(with_id, mod_index);
                // The stub lives in bound_call_stubs_, not in this function, because the mod's
                // code goes on calling its entry after linking ends.
                if (stub.entry == nullptr) return CodeModLoadError::InternalError;
                target = FunctionRef{stub.entry};
            }
        } else if (dependency == ".") {
            target = mod.find_export(name);
        } else if (const auto loaded = loaded_mods_.find(dependency); loaded != loaded_mods_.end()) {
            // loaded_mods_ gives the index into opened_mods_. load_mods fills it with all selected
            // mods before linking, so the other mod may come earlier or later than this one.
            target = opened_mods_[loaded->second].find_export(name);
        } else if (!mod.manifest.dependency_index.contains(dependency)) {
            // The id is neither loaded nor listed in the manifest, so the code names a dependency
            // that the mod never declared.
            detail = "Failed to find import dependency while loading code: " + dependency;
            return CodeModLoadError::InternalError;
        } else {
            // An optional dependency that is not loaded: a call reaches the handler, which says so.
            N64Vexil::BoundCallStub& stub = bound_call_stubs_.emplace_back(
                &unmet_dependency_handler, (std::uint64_t{k} << 32) | mod_index);
            // The stub's bound number holds the import's index in the high 32 bits and the mod's
            // index in the low 32: import 3 of mod 5 is 0x0000'0003'0000'0005. The handler can
            // tell from it which call was made.
            if (stub.entry == nullptr) return CodeModLoadError::InternalError;
            target = FunctionRef{stub.entry};
        }
        // Empty when the base game, the mod itself or the loaded dependency has no export of that
        // name.
        if (!target) {
            detail = dependency + ":" + name;
            return CodeModLoadError::InvalidImport;
        }
        handle.set_imported_function(k, *target);
    }

    for (const N64Vexil::Callback& callback : context.callbacks) {
        // Both indices come from the mod's own symbols, so they are checked before either list is
        // read.
        if (callback.dependency_event_index >= context.dependency_events.size() ||
            callback.function_index >= context.functions.size()) {
            return CodeModLoadError::FailedToParseSyms;
        }
        const N64Vexil::DependencyEvent& event = context.dependency_events[callback.dependency_event_index];
        if (event.dependency_index >= context.dependencies.size()) return CodeModLoadError::FailedToParseSyms;
        const std::string& dependency = context.dependencies[event.dependency_index];
        std::optional<std::uint32_t> index;
        if (dependency == "*") {
            const std::int32_t base = overlays::find_base_event(event.event_name);
            // A negative result means that the base game has no such event; index then stays empty
            // and the check after the branches reports it.
            if (base >= 0) index = static_cast<std::uint32_t>(base);
        } else if (dependency == ".") {
            index = mod.find_event(event.event_name);
        } else if (const auto loaded = loaded_mods_.find(dependency); loaded != loaded_mods_.end()) {
            index = opened_mods_[loaded->second].find_event(event.event_name);
        } else {
            const auto listed = mod.manifest.dependency_index.find(dependency);
            // Unlike imports, where a stub stands in for the missing function, a callback can
            // simply be left out, but only if the manifest marks the dependency optional.
            if (listed == mod.manifest.dependency_index.end() ||
                !mod.manifest.dependencies[listed->second].optional) {
                detail = "Failed to find callback dependency while loading code: " + dependency;
                return CodeModLoadError::InternalError;
            }
            continue; // the event of an optional dependency that is not loaded never comes
        }
        if (!index) {
            detail = dependency + ":" + event.event_name;
            return CodeModLoadError::InvalidCallbackEvent;
        }
        add_event_callback(*index, mod_index, handle.get_function_ref(callback.function_index));
    }

    for (const N64Vexil::FunctionHook& hook : context.hooks) {
        if (hook.func_index >= context.functions.size()) return CodeModLoadError::FailedToParseSyms;
        // Bit 0 of the flags chooses the return point, so an entry hook and a return hook on one
        // function have different slots. The lookup adds no slot: the point must already be in the
        // table, which load_mods sizes before linking.
        const auto slot = hook_slot_indices_.find({hook.base_section_vrom, hook.base_vram, (hook.flags & 1u) != 0});
        if (slot == hook_slot_indices_.end()) {
            detail = "Failed to register hook";
            return CodeModLoadError::InternalError;
        }
        add_hook(slot->second, mod_index, handle.get_function_ref(hook.func_index));
    }

    for (std::size_t j = 0; j < context.sections.size(); ++j) {
        // j numbers the sections as the context does, so section_load_addresses must have an entry
        // for each of them.
        handle.set_local_section_address(j, static_cast<std::uint32_t>(mod.section_load_addresses[j]));
    }

    // Replacements come after all other steps, so a mod that fails in an earlier step has written
    // no jump over base code.
    for (const N64Vexil::FunctionReplacement& replacement : context.replacements) {
        if (replacement.func_index >= context.functions.size()) return CodeModLoadError::FailedToParseSyms;
        const vexil_host_function_t entry =
            overlays::get_function_by_section_rom(replacement.base_section_vrom, replacement.base_vram);
        if (entry == nullptr) {
            detail = base_function_text(replacement.base_section_vrom, replacement.base_vram);
            return CodeModLoadError::InvalidFunctionReplacement;
        }
        // Without bit 0 set, a replacement may not take over a function that the base game itself
        // has patched; with it set, the mod accepts that and goes on.
        if ((replacement.flags & 1u) == 0 && patched.contains(entry)) {
            detail = base_function_text(replacement.base_section_vrom, replacement.base_vram);
            return CodeModLoadError::BasePatchConflict;
        }
        // The key is the host function's address, so any second replacement of the same function
        // is a conflict, even one from the same mod. The mod linked later is the one reported.
        if (const auto earlier = replaced_functions_.find(entry); earlier != replaced_functions_.end()) {
            // Copies of one mod share their display name: only ids and package files tell them apart.
            const ModHandle* other = find_opened(earlier->second.mod_id);
            detail = mod_label(mod.manifest) + " conflicts with " +
                     (other != nullptr ? mod_label(other->manifest)
                                       : zanth::platform::escaped_text(earlier->second.mod_id)) +
                     "; both replace " +
                     base_function_text(replacement.base_section_vrom, replacement.base_vram);
            return CodeModLoadError::ModConflict;
        }
        // Asked before anything is written, so a function that is refused keeps its bytes.
        if (!has_room_for_jump(entry)) {
            detail = base_function_text(replacement.base_section_vrom, replacement.base_vram);
            return CodeModLoadError::CannotBeHooked;
        }
        ReplacedFunction replaced;
        // The bytes must be copied before write_jump covers them, since this copy is what the
        // function's original start can be restored from.
        std::memcpy(replaced.saved_bytes.data(), reinterpret_cast<const void*>(entry), replaced.saved_bytes.size());
        replaced.mod_id = mod.manifest.mod_id;
        if (!write_jump(reinterpret_cast<void*>(entry), handle.get_function_ref(replacement.func_index))) {
            detail = base_function_text(replacement.base_section_vrom, replacement.base_vram);
            return CodeModLoadError::InternalError;
        }
        // Recorded only once the jump is written. The entry makes later replacements of this
        // function conflict, and a table that is not empty makes load_mods turn down another load.
        replaced_functions_.emplace(entry, std::move(replaced));
    }
    return CodeModLoadError::Good;
}

} // namespace vexil::mods
