// What a mod asks about itself while it runs: its option values, its version, its save file, the
// paths of the save file, the mods folder and its own package, and the state of its dependencies.
// Texts and addresses come from mod code and are checked before use (guest_text.h).
#include "mods/guest_text.h"
#include "mods/mod_api.h"
#include "mods/mod_exports.h"
#include "mods/saturating_int.h"
#include "platform/utf8.h"
#include "runtime/guest_range.h"
#include "runtime/host_args.h"
#include "runtime/mod_exports.h"
#include "runtime/save_buffer.h"
#include "runtime/save_writer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <type_traits>
#include <variant>

namespace vexil::mods {

namespace {

config::ConfigValue option_value(std::uint8_t* rdram, vexil_context* ctx, std::size_t mod) {
    return get_mod_config_value_at(mod, read_guest_text(rdram, ctx->r4));
}

void get_config_u32(std::uint8_t* rdram, vexil_context* ctx, std::size_t mod) {
    const std::int32_t value = std::visit(
        [](const auto& held) -> std::int32_t {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::uint32_t>) return static_cast<std::int32_t>(held);
            if constexpr (std::is_same_v<Held, double>) return saturate_to_int32(held);
            if constexpr (std::is_same_v<Held, bool>) return held ? 1 : 0;
            return 0;
        },
        option_value(rdram, ctx, mod));
    set_return(ctx, value);
}

void get_config_double(std::uint8_t* rdram, vexil_context* ctx, std::size_t mod) {
    const double value = std::visit(
        [](const auto& held) -> double {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::uint32_t>) return static_cast<double>(held);
            if constexpr (std::is_same_v<Held, double>) return held;
            if constexpr (std::is_same_v<Held, bool>) return held ? 1.0 : 0.0;
            return 0.0;
        },
        option_value(rdram, ctx, mod));
    set_return_double(ctx, value);
}

void get_config_string(std::uint8_t* rdram, vexil_context* ctx, std::size_t mod) {
    const config::ConfigValue value = option_value(rdram, ctx, mod);
    const auto* text = std::get_if<std::string>(&value);
    set_return(ctx, text == nullptr ? 0 : static_cast<std::int32_t>(place_heap_text(rdram, *text)));
}

void get_mod_version(std::uint8_t* rdram, vexil_context* ctx, std::size_t mod) {
    const std::uint64_t words[] = {ctx->r4, ctx->r5, ctx->r6};
    for (std::uint64_t address : words) {
        if (address % 4 != 0 || !guest_range_valid(address, 4)) return;
    }
    const Version version = get_mod_version_at(mod);
    guest::write_u32(rdram, words[0], static_cast<std::uint32_t>(version.major));
    guest::write_u32(rdram, words[1], static_cast<std::uint32_t>(version.minor));
    guest::write_u32(rdram, words[2], static_cast<std::uint32_t>(version.patch));
}

// A name that is not one file name (or a change before saves start) leaves the save file as it was;
// the mod learns which happened from r2: 1 when the file changed, 0 when it did not.
void change_save_file(std::uint8_t* rdram, vexil_context* ctx, std::size_t mod) {
    const std::string name = read_guest_text(rdram, ctx->r4);
    set_return(ctx, vexil::change_save_file(get_mod_id_at(mod), name) ? 1 : 0);
}

// A path handed to mod code as an absolute UTF-8 heap text; 0 when it cannot be made absolute or the
// heap has no room. An exception must not cross back into mod code.
void return_path(std::uint8_t* rdram, vexil_context* ctx, const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        std::fprintf(stderr, "[zanth] mods: cannot make \"%s\" absolute: %s\n",
                     zanth::platform::escaped_path(path).c_str(), error.message().c_str());
        set_return(ctx, 0);
        return;
    }
    set_return(ctx,
               static_cast<std::int32_t>(place_heap_text(rdram, zanth::platform::path_to_utf8(absolute))));
}

void get_save_file_path(std::uint8_t* rdram, vexil_context* ctx) {
    return_path(rdram, ctx, vexil::get_save_file_path());
}

void get_mod_folder_path(std::uint8_t* rdram, vexil_context* ctx) {
    return_path(rdram, ctx, get_mods_folder());
}

void get_mod_file_path(std::uint8_t* rdram, vexil_context* ctx, std::size_t mod) {
    return_path(rdram, ctx, get_mod_path_at(mod));
}

void is_dependency_met(std::uint8_t* rdram, vexil_context* ctx, std::size_t mod) {
    set_return(ctx,
               static_cast<std::int32_t>(get_dependency_status_at(mod, read_guest_text(rdram, ctx->r4))));
}

} // namespace

void register_config_exports() {
    overlays::add_export_with_mod_id("vexil_get_config_u32", get_config_u32);
    overlays::add_export_with_mod_id("vexil_get_config_double", get_config_double);
    overlays::add_export_with_mod_id("vexil_get_config_string", get_config_string);
    overlays::add_export("vexil_free_config_string", free_heap_block);
    overlays::add_export_with_mod_id("vexil_get_mod_version", get_mod_version);
    overlays::add_export_with_mod_id("vexil_change_save_file", change_save_file);
    overlays::add_export("vexil_get_save_file_path", get_save_file_path);
    overlays::add_export("vexil_get_mod_folder_path", get_mod_folder_path);
    overlays::add_export_with_mod_id("vexil_get_mod_file_path", get_mod_file_path);
    overlays::add_export_with_mod_id("vexil_is_dependency_met", is_dependency_met);
}

} // namespace vexil::mods
