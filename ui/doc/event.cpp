/*
 * Builds events and decides from the type name whether they bubble: the six names listed do not,
 * while any other string, such as a program's own type, does.
 */
#include "ui/doc/event.h"

#include <array>
#include <string_view>

namespace zanth::doc {

Event::Event(std::string type, Element& target, Dictionary parameters, bool bubbles)
    : type_(std::move(type)), target_(&target), parameters_(std::move(parameters)), bubbles_(bubbles) {}

bool event_bubbles(const std::string& type) {
    static constexpr std::array<std::string_view, 6> non_bubbling = {"focus", "blur", "show",
                                                                     "hide",  "load", "unload"};
    for (std::string_view t : non_bubbling)
        if (type == t) return false;
    return true;
}

} // namespace zanth::doc
