// The no-op of every microcode family.
//
// Stand-in: the extended command set is not built yet, so a no-op marked with the extended magic
// (0x4C554D in w0's low 24 bits) is ignored like any other and says so once on standard output. A
// game's support check therefore reads back the 0 it wrote and does not switch the set on.
#include "lumara/dl/gbi_fields.h"
#include "lumara/dl/gbi_shared_handlers.h"

#include <atomic>
#include <cstdio>

namespace Lumara {

void gbiNoOpExtended(State*, DisplayList** cursor) {
    static std::atomic<bool> told{false};
    if (gbiField(gbiCommand(cursor).w0, 0, 24) != 0x4C554D || told.exchange(true)) return;
    std::printf("[lumara] stand-in: extended display-list commands are not supported yet, ignored\n");
    std::fflush(stdout);
}

} // namespace Lumara
