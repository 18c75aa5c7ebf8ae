// The second step of a code mod's load: the code handle that gives the mod's functions host code (the
// offline library beside an ".offline.nrm" package, else the mod's MIPS code translated now), the
// native libraries its manifest lists, and its functions entered in the runtime's function map.
#include "mods/mod_manager.h"

#include "mods/dynamic_library_code_handle.h"
#include "mods/live_code_handle.h"
#include "mods/native_library.h"
#include "mods/runtime_code_callbacks.h"
#include "platform/library.h"
#include "platform/utf8.h"
#include "runtime/function_lookup.h"
#include "runtime/overlays.h"

#include <cstdio>
#include <unordered_map>

namespace vexil::mods {

namespace {

constexpr std::string_view offline_suffix = ".offline.nrm";

// The package's library: its name up to ".nrm", with the platform's library extension.
std::filesystem::path offline_library_path(const std::filesystem::path& mod_path) {
    std::filesystem::path library = mod_path;
    library.replace_extension(zanth::platform::library_extension());
    return library;
}

} // namespace

CodeModLoadError ModManager::create_mod_code_handle(ModHandle& mod, std::uint32_t base_event_index,
                                                    std::string& detail) {
    const N64Vexil::Context& context = *mod.translator_context;
    LiveVexilerCodeHandle::HookTable entry_hooks;
    LiveVexilerCodeHandle::HookTable return_hooks;
    for (const N64Vexil::FunctionReplacement& replacement : context.replacements) {
        for (const bool at_return : {false, true}) {
            const auto slot = hook_slot_indices_.find({replacement.base_section_vrom, replacement.base_vram, at_return});
            if (slot == hook_slot_indices_.end()) continue;
            (at_return ? return_hooks : entry_hooks)[replacement.func_index] = slot->second;
            if (slot->second < processed_hook_slots_.size()) processed_hook_slots_[slot->second] = true;
        }
    }
    const CodeHandleCallbacks callbacks = runtime_code_callbacks(base_event_index);

    // A package that is a folder may be named with a trailing separator.
    std::filesystem::path package = mod.manifest.mod_path;
    if (!package.has_filename()) package = package.parent_path();
    const std::string file_name = package.filename().string();
    if (file_name.size() > offline_suffix.size() && file_name.ends_with(offline_suffix)) {
        // The library's code cannot run the hooks of the functions it replaces.
        if (!entry_hooks.empty() || !return_hooks.empty()) return CodeModLoadError::OfflineModHooked;
        const std::filesystem::path library = offline_library_path(package);
        // Only a library that really lies beside the package, links followed, is loaded.
        if (!lies_in_folder(library, package_folder(mod.manifest.mod_path))) {
            mod.code_handle.reset();
            detail = library.string();
            return CodeModLoadError::FailedToLoadOfflineLibrary;
        }
        mod.code_handle = std::make_unique<DynamicLibraryCodeHandle>(library, context, callbacks);
        if (!mod.code_handle->good()) {
            mod.code_handle.reset();
            detail = library.string();
            return CodeModLoadError::FailedToLoadOfflineLibrary;
        }
        std::fprintf(stderr, "Loaded native library %s\n", zanth::platform::escaped_path(library).c_str());
        std::string version_text;
        if (const std::uint32_t result = check_api_version(mod.code_handle->get_api_version(), version_text);
            result != 0) {
            const std::string library_name = library.filename().string();
            detail = version_text.empty() ? library_name : library_name + ":" + version_text;
            return static_cast<CodeModLoadError>(result);
        }
    } else {
        auto live = std::make_unique<LiveVexilerCodeHandle>(context, callbacks, std::move(entry_hooks),
                                                            std::move(return_hooks), std::vector<std::uint64_t>{},
                                                            false);
        if (!live->good()) {
            mod.code_handle.reset();
            detail = live->failure_detail();
            return CodeModLoadError::FailedToTranslate;
        }
        if (live->converts_float_to_integer())
            std::printf(
                "Mod %s: a float converted to an integer gives MIPS's default result for NaN and "
                "out-of-range values, the largest positive integer (0x7FFFFFFF, or 0x7FFFFFFFFFFFFFFF "
                "for 64 bits), not the host's\n",
                zanth::platform::escaped_text(mod.manifest.mod_id).c_str());
        mod.code_handle = std::move(live);
    }

    if (const std::uint32_t result = load_native_libraries(mod, detail); result != 0) {
        return static_cast<CodeModLoadError>(result);
    }
    for (const N64Vexil::Function& function : context.functions) {
        if (function.section_index >= context.sections.size()) return CodeModLoadError::FailedToParseSyms;
    }
    for (std::size_t i = 0; i < context.functions.size(); ++i) {
        const N64Vexil::Function& function = context.functions[i];
        const std::uint32_t address = function.vram +
                                      static_cast<std::uint32_t>(mod.section_load_addresses[function.section_index]) -
                                      context.sections[function.section_index].ram_addr;
        overlays::set_function_at(address, mod.code_handle->get_function_ref(i).function);
    }
    return CodeModLoadError::Good;
}

} // namespace vexil::mods
