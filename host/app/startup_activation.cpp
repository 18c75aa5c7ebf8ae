/*
 * Makes the given edition the active one and prints its title, short id, code class and TV type.
 */
#include "host/app/startup_activation.h"

#include "firstrun/activation.h"

#include <cstdio>
#include <string>

namespace zanth::startup {

void activate_edition(const VersionInfo& edition) {
    // Activation comes first, so the TV type printed below is the one in force afterwards.
    activate(edition);
    // The temporary strings give `%s` terminated text and live until the call has finished.
    std::printf("[zanth] version: %s (%s), code class %s, osTvType %d\n", std::string(edition.title).c_str(),
                std::string(edition.short_id).c_str(), std::string(edition.code_class).c_str(),
                static_cast<int>(tv_type()));
    std::fflush(stdout);
}

// Stand-in until the host callbacks join: the runtime cannot be started without them.
int start_runtime(const Startup&, const VersionInfo& edition) {
    std::fprintf(stderr, "[zanth] stand-in: starting the runtime for %s is not part of this build yet\n",
                 std::string(edition.short_id).c_str());
    std::fflush(stderr);
    return 1;
}

} // namespace zanth::startup
