// Stand-ins for the background, object-texture and raw-triangle handlers: each tells once that its
// command is not drawn yet.
#include "lumara/dl/gbi_background_object.h"

#include <atomic>
#include <cstdio>

namespace Lumara {

namespace {

void notBuiltYet(std::atomic<bool>& told, const char* command) {
    if (told.exchange(true)) return;
    std::printf("[lumara] stand-in: %s commands are ignored, nothing is drawn for them\n", command);
    std::fflush(stdout);
}

} // namespace

void gbiBackgroundCopy(State*, DisplayList**) {
    static std::atomic<bool> told{false};
    notBuiltYet(told, "background copy");
}

void gbiBackground1Cycle(State*, DisplayList**) {
    static std::atomic<bool> told{false};
    notBuiltYet(told, "scaled background");
}

void gbiObjectLoadTexture(State*, DisplayList**) {
    static std::atomic<bool> told{false};
    notBuiltYet(told, "object texture load");
}

void gbiRawTriangle(State*, DisplayList**) {
    static std::atomic<bool> told{false};
    notBuiltYet(told, "raw edge-coefficient triangle");
}

} // namespace Lumara
