/*
 * Keeps the published renderer pointers and moves the window along with the fullscreen option.
 * Both functions hold the switch lock across setFullScreen, but take the options lock only to flip
 * or read the option, so the options stay free while the window changes.
 */
#include "gfx/current_application.h"

#include "gfx/graphics_options.h"
#include "host/launch_options.h"
#include "lumara/app/application.h"

#include <cstdio>
#include <mutex>

namespace zanth::gfx {

std::atomic<Lumara::Application*> current_application{nullptr};
std::atomic<std::uint8_t*> current_rdram{nullptr};
AppliedOptions last_applied_options;
std::atomic<std::uint32_t> fullscreen_toggles{0};

namespace {

// Held while the window switches, taken before the options' lock.
std::mutex& switch_lock() {
    static std::mutex lock;
    return lock;
}

} // namespace

void toggle_fullscreen() {
    Lumara::Application* application = current_application.load();
    // Leaves before the flip, so without a renderer the option keeps its value.
    if (application == nullptr) return;
    std::lock_guard switching(switch_lock());
    bool fullscreen = false;
    {
        std::lock_guard options(gfxopts::options_mutex());
        gfxopts::fullscreen = !gfxopts::fullscreen;
        fullscreen = gfxopts::fullscreen;
    }
    application->setFullScreen(fullscreen);
    // Raised after the option has changed, so a reader that sees the count move finds the new
    // value.
    fullscreen_toggles.fetch_add(1);
    if (launch_options().verbose) {
        std::printf("[zanth] fullscreen %s\n", fullscreen ? "on" : "off");
        std::fflush(stdout);
    }
}

void follow_fullscreen_option(Lumara::Application& application) {
    std::lock_guard switching(switch_lock());
    bool fullscreen = false;
    {
        std::lock_guard options(gfxopts::options_mutex());
        fullscreen = gfxopts::fullscreen;
    }
    // The window does nothing when it already is what the option says.
    application.setFullScreen(fullscreen);
}

} // namespace zanth::gfx
