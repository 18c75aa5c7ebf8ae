// The zone boxes of a course: every distinct box of the trigger data, classified as a culling box (the
// zone culling both hides and shows with it), a room (a culling box whose hiding triggers sit at its
// edge) or a state box (anything else, kept for reasons of play).
#pragma once

#include "gfx/trigger_nodes.h"

#include <cstdint>
#include <map>
#include <unordered_map>

namespace zanth::zones {

enum class BoxKind : std::uint8_t { state = 0, culling = 1, room = 2 };

using BoxSet = std::map<BoxKey, BoxKind>;

// A trigger's item: where it stands and how far it reaches.
struct TriggerItem {
    float x = 0, y = 0, z = 0, radius = 0;
};

// The hiding triggers of a culling box (or room), and how many of them stand at its edge.
struct BoxTriggers {
    std::uint32_t count = 0;
    std::uint32_t at_edge = 0;
};

struct ZoneBoxes {
    BoxSet boxes;
    std::map<BoxKey, BoxTriggers> triggers; // only boxes with hiding triggers
};

// Classifies the boxes of `data`; `items` maps an item id to its trigger item.
ZoneBoxes classify_boxes(const TriggerData& data,
                         const std::unordered_map<std::uint32_t, TriggerItem>& items);

// Inside a box whose inside value is not 0, outside one whose inside value is 0.
bool covers(const BoxKey& box, float x, float y, float z);

} // namespace zanth::zones
