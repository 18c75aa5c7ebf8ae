#include "gamedata/payload.h"

#include <mutex>
#include <vector>

namespace zanth {

namespace {

// Registration happens on the main thread before the runtime starts; the lock only
// guards against a loader running on the build thread at the same time as a look-up.
struct Registry {
    std::mutex mutex;
    std::vector<Payload*> payloads;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

} // namespace

void register_payload(Payload* payload) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.payloads.push_back(payload);
}

Payload* find_payload(std::string_view class_name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (Payload* payload : r.payloads) {
        if (payload != nullptr && payload->class_name != nullptr && class_name == payload->class_name)
            return payload;
    }
    return nullptr;
}

} // namespace zanth
