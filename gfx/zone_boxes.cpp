/*
 * Sorts the distinct boxes of a course's trigger data into kinds, in two passes over the nodes.
 * The first gathers, per box, whether a trigger can reach a hide or a show with it. The second
 * starts from the trigger items and counts how many stand near a box they hide with. Only a box
 * the first pass found to be culling can become a room in the second.
 */
#include "gfx/zone_boxes.h"

#include <cmath>
#include <set>

namespace zanth::zones {

namespace {

constexpr std::uint8_t hides = 1;
constexpr std::uint8_t shows = 2;
constexpr std::uint8_t seen = 4;
constexpr float edge_reach = 300.0f;
constexpr float widest_trigger = 1e7f;

// Gap between a value and the range low..high, 0 within it: for 0..10, 13 gives 3 and -4 gives 4.
float outside_by(float value, std::int32_t low, std::int32_t high) {
    if (value < static_cast<float>(low)) return static_cast<float>(low) - value;
    if (value > static_cast<float>(high)) return value - static_cast<float>(high);
    return 0.0f;
}

float distance_to(const BoxKey& box, const TriggerItem& item) {
    const float dx = outside_by(item.x, box[0], box[3]);
    const float dy = outside_by(item.y, box[1], box[4]);
    const float dz = outside_by(item.z, box[2], box[5]);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

bool covers(const BoxKey& box, float x, float y, float z) {
    const bool inside = x >= static_cast<float>(box[0]) && x <= static_cast<float>(box[3]) &&
                        y >= static_cast<float>(box[1]) && y <= static_cast<float>(box[4]) &&
                        z >= static_cast<float>(box[2]) && z <= static_cast<float>(box[5]);
    // With box[6] at 0 the test is reversed, so a point within the corners is not covered. A point
    // on a face counts as within.
    return inside == (box[6] != 0);
}

ZoneBoxes classify_boxes(const TriggerData& data,
                         const std::unordered_map<std::uint32_t, TriggerItem>& items) {
    const std::vector<bool> reached = reachable_from_triggers(data);
    std::map<BoxKey, std::uint8_t> marks;
    for (std::size_t i = 0; i < data.nodes.size(); ++i) {
        for (const TriggerBox& box : data.nodes[i].boxes) {
            std::uint8_t& mark = marks[box.key];
            mark |= seen;
            if (reached[i]) mark |= box.show ? shows : hides;
        }
    }
    ZoneBoxes result;
    for (const auto& [key, mark] : marks) {
        // A single unparsed list leaves every box a state box, as the marks could then miss a use.
        const bool culling = (mark & hides) != 0 && (mark & shows) != 0 && data.unparsed == 0;
        result.boxes.emplace_hint(result.boxes.end(), key, culling ? BoxKind::culling : BoxKind::state);
    }

    // The nodes that hide with each culling box.
    std::map<BoxKey, std::set<std::uint32_t>> listed;
    for (std::uint32_t i = 0; i < data.nodes.size(); ++i) {
        for (const TriggerBox& box : data.nodes[i].boxes) {
            if (!box.show && result.boxes.at(box.key) == BoxKind::culling) listed[box.key].insert(i);
        }
    }
    if (listed.empty()) return result;

    for (std::uint32_t i = 0; i < data.nodes.size(); ++i) {
        const TriggerNode& node = data.nodes[i];
        if (node.type != 6 || node.item_id == 0) continue;
        const auto found = items.find(node.item_id);
        if (found == items.end()) continue;
        const TriggerItem& item = found->second;
        const float reach = std::fabs(item.radius);
        // Such a trigger enters neither count, so it cannot sway the share tested below.
        if (!std::isfinite(reach) || reach >= widest_trigger) continue;
        std::vector<bool> group(data.nodes.size(), false);
        mark_reachable(data, i, group);
        for (const auto& [key, nodes] : listed) {
            bool in_group = false;
            for (std::uint32_t n : nodes) in_group = in_group || group[n];
            if (!in_group) continue;
            BoxTriggers& triggers = result.triggers[key];
            ++triggers.count;
            // A trigger 900 away with a reach of 650 leaves 250 and counts; one inside the box has
            // distance 0 and counts too.
            if (distance_to(key, item) - reach <= edge_reach) ++triggers.at_edge;
        }
    }
    for (const auto& [key, triggers] : result.triggers) {
        // At least two triggers and two thirds of them: 2 of 3 passes (6 >= 6), 2 of 4 does not (6
        // < 8).
        if (triggers.count >= 2 && 3 * triggers.at_edge >= 2 * triggers.count)
            result.boxes[key] = BoxKind::room;
    }
    return result;
}

} // namespace zanth::zones
