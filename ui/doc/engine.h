// The engine's top: the system interface, the event-listener instancer with its cache of
// listeners, and the contexts.
#pragma once

#include "ui/doc/context.h"
#include "ui/doc/event.h"
#include "ui/doc/geometry.h"
#include "ui/doc/system_interface.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zanth::doc {

class Engine {
public:
    // Without a system interface the built-in one serves.
    explicit Engine(SystemInterface* system = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    SystemInterface& system() const { return *system_; }

    // The instancer is asked for each event attribute value once; what it returns (a
    // listener, or null for a value that names nothing) is kept and shared by every
    // element with that value. A new instancer starts with an empty cache.
    void set_listener_instancer(EventListenerInstancer* instancer);
    EventListener* instance_listener(const std::string& value, Element& element);

    // Null, with a log line, for a name that exists.
    Context* create_context(const std::string& name, Size2i dimensions);
    Context* context(const std::string& name) const;
    void remove_context(const std::string& name);

private:
    SystemInterface builtin_system_;
    SystemInterface* system_;
    EventListenerInstancer* instancer_ = nullptr;
    std::unordered_map<std::string, EventListener*> listener_cache_;
    std::vector<std::unique_ptr<Context>> contexts_;
};

} // namespace zanth::doc
