// Binds the documents' event attributes (onclick="close_menu") to the program's handlers by name.
// Every element naming the same value shares one listener; listeners live as long as the instancer.
#pragma once

#include "ui/doc/event.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace zanth::ui {

using EventHandler = void (*)(doc::Event& event);

class Listener : public doc::EventListener {
public:
    explicit Listener(EventHandler handler) : handler_(handler) {}
    void process_event(doc::Event& event) override { handler_(event); }

private:
    EventHandler handler_;
};

class ListenerInstancer : public doc::EventListenerInstancer {
public:
    // Inserts or replaces the handler of a name.
    void register_handler(const std::string& name, EventHandler handler);
    // Null for a value that names no handler: the attribute then gets no listener.
    doc::EventListener* instance_listener(const std::string& value, doc::Element& element) override;

private:
    std::unordered_map<std::string, EventHandler> registry_;
    std::unordered_map<std::string, std::unique_ptr<Listener>> cache_;
};

// The one instancer the menus register with the document engine.
ListenerInstancer& listener_instancer();

} // namespace zanth::ui
