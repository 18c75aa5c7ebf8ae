// Listeners and the three-phase dispatch of one element's events.
#include "ui/doc/context.h"
#include "ui/doc/element.h"
#include "ui/doc/engine.h"

#include <algorithm>

namespace zanth::doc {

void Element::add_event_listener(const std::string& type, EventListener* listener, bool in_capture) {
    if (!listener) return;
    // The same listener added twice is held twice: it then runs twice per event, and each removal
    // takes off one entry.
    listeners_.push_back({type, listener, in_capture});
    listener->on_attach(*this);
}

void Element::remove_event_listener(const std::string& type, EventListener* listener, bool in_capture) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
        return l.listener == listener && l.type == type && l.capture == in_capture;
    });
    if (it == listeners_.end()) return;
    // The entry leaves the list before on_detach runs, so the callback already sees the element
    // without it.
    listeners_.erase(it);
    listener->on_detach(*this);
}

void Element::add_owned_listener(const std::string& type, std::unique_ptr<EventListener> listener) {
    // The raw pointer is taken first because the move empties the unique_ptr. Taking the listener
    // off later does not free it; owned_listeners_ keeps it.
    EventListener* raw = listener.get();
    owned_listeners_.push_back(std::move(listener));
    add_event_listener(type, raw, false);
}

// Works from the attribute's present value, so it must run after the attribute has changed. The
// old listener goes first; an absent attribute, or a value for which the engine gives null, leaves
// none in its place.
void Element::attach_attribute_listener(const std::string& attribute_name) {
    // Drops the "on" prefix: "onclick" becomes "click". The name needs at least two characters, or
    // substr throws.
    std::string type = attribute_name.substr(2);
    auto it = std::find_if(attribute_listeners_.begin(), attribute_listeners_.end(),
                           [&](const auto& entry) { return entry.first == type; });
    if (it != attribute_listeners_.end()) {
        EventListener* old = it->second;
        attribute_listeners_.erase(it);
        remove_event_listener(type, old, false);
    }
    const std::string* value = attribute(attribute_name);
    if (!value) return;
    EventListener* listener = context_->engine().instance_listener(*value, *this);
    if (!listener) return;
    attribute_listeners_.emplace_back(type, listener);
    add_event_listener(type, listener, false);
}

void Element::detach_all_listeners() {
    // The list is moved out before the callbacks run, so an on_detach that adds or removes
    // listeners does not disturb this loop.
    std::vector<Listener> listeners = std::move(listeners_);
    listeners_.clear();
    for (const Listener& l : listeners) l.listener->on_detach(*this);
    attribute_listeners_.clear();
}

void Element::invoke_listeners(Event& event, bool capture_phase) {
    // A copy of the pointers is walked because process_event may change listeners_. A listener
    // added meanwhile waits for the next call.
    std::vector<EventListener*> matching;
    for (const Listener& l : listeners_)
        if (l.capture == capture_phase && l.type == event.type()) matching.push_back(l.listener);
    for (EventListener* listener : matching) {
        if (!event.is_immediate_propagating()) return;
        // A listener may take another off while the event runs; that one is skipped.
        bool still_there = std::any_of(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
            return l.listener == listener && l.capture == capture_phase && l.type == event.type();
        });
        if (still_there) listener->process_event(event);
    }
}

bool Element::dispatch_event(const std::string& type, Dictionary parameters) {
    Event event(type, *this, std::move(parameters), event_bubbles(type));
    std::vector<Element*> path;
    // The route, target first and root last, is fixed before any listener runs. Moving an element
    // in the tree during the event does not alter who is visited.
    for (Element* e = this; e; e = e->parent_) path.push_back(e);

    context_->enter_dispatch();
    // Walks from the root down and stops short of the target: with a path of 3 the indices are 2,
    // then 1.
    for (size_t i = path.size(); i-- > 1 && event.is_propagating();) {
        event.set_current(path[i], EventPhase::capture);
        path[i]->invoke_listeners(event, true);
    }
    // Both kinds of listener run on the target, capturing ones first. stop_propagation in the
    // first group still lets the second run; only stop_immediate_propagation prevents that.
    if (event.is_propagating()) {
        event.set_current(this, EventPhase::target);
        invoke_listeners(event, true);
        invoke_listeners(event, false);
    }
    if (event.bubbles()) {
        for (size_t i = 1; i < path.size() && event.is_propagating(); ++i) {
            event.set_current(path[i], EventPhase::bubble);
            path[i]->invoke_listeners(event, false);
        }
    }
    bool handled = false;
    if (event.is_propagating()) {
        // Default actions are offered from the target outwards, and the first element that acts
        // ends the search.
        for (Element* e : path)
            if ((handled = e->process_default_action(event))) break;
    }
    bool propagated = event.is_propagating() && !handled;
    context_->leave_dispatch();
    return propagated;
}

bool Element::process_default_action(Event&) {
    return false;
}

} // namespace zanth::doc
