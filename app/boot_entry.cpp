/*
 * Boots the active edition's game code on the calling thread. run_boot_entry stores the guest
 * memory base, finds the payload of the active version's code class, registers the main image's
 * sections and then calls the payload's entry. The sections come first, so the game's code is
 * registered at its run address before any of it runs. entry_state is 1 while the entry runs and 2
 * once it has returned; when nothing boots it keeps its earlier value.
 */
#include "app/boot_entry.h"

#include "app/run_state.h"
#include "firstrun/library_loader.h"
#include "gamedata/activation.h"
#include "gamedata/payload.h"
#include "host/launch_options.h"
#include "runtime/game_start.h"
#include "runtime/guest_memory.h"
#include "runtime/overlays.h"

#include <cstdio>
#include <string>

namespace zanth {

void run_boot_entry(std::uint8_t* memory, vexil_context* ctx) {
    // Stored ahead of the check below, so poll_input finds this base even when nothing boots.
    rdram.store(memory);
    const VersionInfo* version = active_version();
    // With no active version the lookup is skipped and payload stays null, so the single check
    // below covers both cases and version can be dereferenced after it.
    Payload* payload = version != nullptr ? find_payload(version->code_class) : nullptr;
    if (payload == nullptr || payload->entry == nullptr) {
        std::fprintf(stderr, "[zanth] no active code class with a boot entry: nothing boots\n");
        std::fflush(stderr);
        return;
    }
    firstrun::bind_sections();
    // The main image's sections go where the game runs them, in place of any loaded there.
    vexil::overlays::unload_sections(version->main_vram, version->main_size);
    vexil::overlays::load_sections(version->main_rom, version->main_vram, version->main_size);
    const bool verbose = launch_options().verbose;
    if (verbose) {
        std::printf("[zanth] entrypoint (%s, code class %s): main sections registered at 0x%08X; running "
                    "Boot_Entry\n",
                    std::string(version->short_id).c_str(), std::string(version->code_class).c_str(),
                    version->main_vram);
    }
    std::fflush(stdout);
    entry_state.store(1);
    payload->entry(memory, ctx);
    entry_state.store(2);
    if (verbose) std::printf("[zanth] boot thread returned from Boot_Entry (game threads keep running)\n");
    std::fflush(stdout);
}

void set_tv_type(std::uint8_t* memory, vexil_context*) {
    const std::uint32_t tv = tv_type();
    vexil::guest::write_u32(memory, vexil::tv_type_address, tv);
    if (launch_options().verbose) std::printf("[zanth] osTvType = %d\n", static_cast<int>(tv));
}

} // namespace zanth
