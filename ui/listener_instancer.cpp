/*
 * Matches an event attribute's text exactly against the registered names and builds its listener
 * on the first request.
 */
#include "ui/listener_instancer.h"

namespace zanth::ui {

void ListenerInstancer::register_handler(const std::string& name, EventHandler handler) {
    registry_[name] = handler;
}

doc::EventListener* ListenerInstancer::instance_listener(const std::string& value, doc::Element&) {
    if (auto cached = cache_.find(value); cached != cache_.end()) return cached->second.get();
    auto handler = registry_.find(value);
    // A miss is not cached, so a name registered later is still found by the next request.
    if (handler == registry_.end()) return nullptr;
    return cache_.emplace(value, std::make_unique<Listener>(handler->second)).first->second.get();
}

ListenerInstancer& listener_instancer() {
    static ListenerInstancer instancer;
    return instancer;
}

} // namespace zanth::ui
