#include "ui/doc/engine.h"

#include <algorithm>

namespace zanth::doc {

Engine::Engine(SystemInterface* system) : system_(system ? system : &builtin_system_) {}

Engine::~Engine() {
    contexts_.clear();
}

void Engine::set_listener_instancer(EventListenerInstancer* instancer) {
    instancer_ = instancer;
    listener_cache_.clear();
}

EventListener* Engine::instance_listener(const std::string& value, Element& element) {
    auto cached = listener_cache_.find(value);
    if (cached != listener_cache_.end()) return cached->second;
    if (!instancer_) return nullptr;
    EventListener* listener = instancer_->instance_listener(value, element);
    listener_cache_.emplace(value, listener);
    return listener;
}

Context* Engine::create_context(const std::string& name, Size2i dimensions) {
    if (context(name)) {
        system_->log_message(LogType::error, "Context name '" + name + "' already exists.");
        return nullptr;
    }
    contexts_.push_back(std::make_unique<Context>(*this, name, dimensions));
    return contexts_.back().get();
}

Context* Engine::context(const std::string& name) const {
    for (const auto& c : contexts_)
        if (c->name() == name) return c.get();
    return nullptr;
}

void Engine::remove_context(const std::string& name) {
    contexts_.erase(
        std::remove_if(contexts_.begin(), contexts_.end(), [&](const auto& c) { return c->name() == name; }),
        contexts_.end());
}

} // namespace zanth::doc
