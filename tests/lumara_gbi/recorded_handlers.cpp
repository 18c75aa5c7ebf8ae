// Recording definitions of the handlers the command tables install but whose own tests live
// elsewhere: a table row then shows which handler its opcode reached.
#include "recorded_calls.h"

#include "lumara/dl/gbi_background_object.h"
#include "lumara/dl/gbi_shared_handlers.h"

using lumara_test::call;

namespace Lumara {

namespace {

template <class... Args> void record(const char* name, Args... args) {
    lumara_test::recordedCalls().push_back(call(name, args...));
}

} // namespace

void gbiNoOpExtended(State*, DisplayList** cursor) {
    record("gbiNoOpExtended", (*cursor)->w0, (*cursor)->w1);
}
void gbiBackgroundCopy(State*, DisplayList** cursor) {
    record("gbiBackgroundCopy", (*cursor)->w1);
}
void gbiBackground1Cycle(State*, DisplayList** cursor) {
    record("gbiBackground1Cycle", (*cursor)->w1);
}
void gbiObjectLoadTexture(State*, DisplayList** cursor) {
    record("gbiObjectLoadTexture", (*cursor)->w0, (*cursor)->w1);
}
void gbiRawTriangle(State*, DisplayList** cursor) {
    record("gbiRawTriangle", (*cursor)->w0);
}

} // namespace Lumara
