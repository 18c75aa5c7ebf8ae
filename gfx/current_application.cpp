#include "gfx/current_application.h"

#include "gfx/graphics_options.h"
#include "host/launch_options.h"
#include "lumara/app/application.h"

#include <cstdio>

namespace zanth::gfx {

std::atomic<Lumara::Application*> current_application{nullptr};
std::atomic<std::uint8_t*> current_rdram{nullptr};
AppliedOptions last_applied_options;

void toggle_fullscreen() {
    Lumara::Application* application = current_application.load();
    if (application == nullptr) return;
    gfxopts::fullscreen = !gfxopts::fullscreen;
    application->setFullScreen(gfxopts::fullscreen);
    if (launch_options().verbose) {
        std::printf("[zanth] fullscreen %s\n", gfxopts::fullscreen ? "on" : "off");
        std::fflush(stdout);
    }
}

} // namespace zanth::gfx
