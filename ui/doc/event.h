// One event travelling through the element tree, and the listener interfaces.
#pragma once

#include "ui/doc/value.h"

#include <string>

namespace zanth::doc {

class Element;

enum class EventPhase { capture, target, bubble };

class Event {
public:
    Event(std::string type, Element& target, Dictionary parameters, bool bubbles);

    const std::string& type() const { return type_; }
    Element& target() const { return *target_; }
    // The element whose listeners run now.
    Element* current_element() const { return current_; }
    EventPhase phase() const { return phase_; }
    bool bubbles() const { return bubbles_; }

    const Dictionary& parameters() const { return parameters_; }
    // A parameter converted to T, or the fallback when it is absent.
    template <class T> T parameter(const std::string& name, T fallback) const {
        auto it = parameters_.find(name);
        return it == parameters_.end() ? fallback : it->second.get<T>();
    }

    // Stops the event after the listeners of the current element; default actions do not run.
    void stop_propagation() { propagating_ = false; }
    // Stops the event at once, skipping the current element's remaining listeners too.
    void stop_immediate_propagation() { propagating_ = immediate_ = false; }
    bool is_propagating() const { return propagating_; }
    bool is_immediate_propagating() const { return immediate_; }

    // Used by the dispatcher.
    void set_current(Element* element, EventPhase phase) {
        current_ = element;
        phase_ = phase;
    }

private:
    std::string type_;
    Element* target_;
    Element* current_ = nullptr;
    EventPhase phase_ = EventPhase::capture;
    Dictionary parameters_;
    bool bubbles_;
    bool propagating_ = true;
    bool immediate_ = true;
};

// Whether events of a type bubble (focus, blur, show, hide and load do not).
bool event_bubbles(const std::string& type);

// A listener added by the program must stay alive until it is removed or its element goes.
class EventListener {
public:
    virtual ~EventListener() = default;
    virtual void process_event(Event& event) = 0;
    // Told when the listener is added to an element and when it is taken off again (also
    // when the element goes away). Listeners made by an instancer stay owned by it.
    virtual void on_attach(Element&) {}
    virtual void on_detach(Element&) {}
};

// Makes the listeners of event attributes such as onclick="close_menu": asked once per
// distinct attribute value; the engine keeps what it returns and shares it between elements.
class EventListenerInstancer {
public:
    virtual ~EventListenerInstancer() = default;
    // Null when the value names nothing: the attribute then gets no listener.
    virtual EventListener* instance_listener(const std::string& value, Element& element) = 0;
};

} // namespace zanth::doc
