// The interpolation tags of modelview and projection levels, and the vertex overrides of the
// extended command set.
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"
#include "lumara/frame/workload.h"

namespace Lumara {

namespace {

// The id is left alone, so a group that is re-tagged through its address keeps its identity.
void applySettings(MatrixGroup& group, const RSP::GroupSettings& s) {
    group.decompose = s.decompose;
    group.translationMode = s.position;
    group.rotationMode = s.rotation;
    group.scaleMode = s.scale;
    group.skewMode = s.skew;
    group.perspectiveMode = s.perspective;
    group.vertexMode = s.vertices;
    group.texcoordMode = s.texcoords;
    group.tileMode = s.tile;
    group.extraMode = s.lookAt;
    group.drawCallMatching = s.order;
    group.aspectMode = s.aspect;
    group.editable = s.editable;
}

} // namespace

// With both address flags set, this edits groups already recorded and leaves the stacks as they
// are. Otherwise it writes the top level of one stack, and the value is stored as the group's id.
void RSP::setMatrixGroup(uint32_t idOrAddress, bool push, bool projection, const GroupSettings& settings,
                         bool byAddress, bool editAddress) {
    if (byAddress && editAddress) {
        // Re-tags what the workload already holds for the matrix at this address.
        Workload& workload = state->workload();
        // One address can have several entries, as a matrix loaded again from the same place is
        // recorded again. An entry's value is a position in a tag list, and the tag there is an
        // index into transformGroups.
        const auto matches = workload.addressMap.equal_range(fromSegmentedMasked(idOrAddress));
        for (auto it = matches.first; it != matches.second; ++it) {
            const uint32_t index = it->second;
            const std::vector<uint32_t>* tags = nullptr;
            if (projection && index < workload.viewProjGroups.size()) {
                tags = &workload.viewProjGroups;
            } else if (index < workload.worldTransformGroups.size()) {
                tags = &workload.worldTransformGroups;
            }
            if (tags == nullptr || (*tags)[index] >= workload.transformGroups.size()) continue;
            MatrixGroup& group = workload.transformGroups[(*tags)[index]];
            // The settings include the editable field itself, so one edit can close the group to
            // later ones.
            if (group.editable == 1) applySettings(group, settings);
        }
        return;
    }
    auto& stack = projection ? projectionGroupStack : modelViewGroupStack;
    int32_t& size = projection ? projectionGroupStackSize : modelViewGroupStackSize;
    // The new level need not copy its parent, because the id and settings are written right below.
    // At full depth the current top is overwritten.
    if (push && size < GroupDepth) size++;
    MatrixGroup& top = stack[size - 1];
    top.id = idOrAddress;
    // The group reaches the workload later: the next vertex load appends a modelview group, and
    // addProjection a projection group.
    applySettings(top, settings);
    (projection ? projectionGroupChanged : modelViewGroupChanged) = true;
}

// The flag is set only when a level really goes, so a pop at the base appends no further group.
// After a real pop the uncovered group is appended anew.
void RSP::popMatrixGroup(uint8_t count, bool projection) {
    int32_t& size = projection ? projectionGroupStackSize : modelViewGroupStackSize;
    bool& changed = projection ? projectionGroupChanged : modelViewGroupChanged;
    for (uint8_t i = 0; i < count && size > 1; i++) {
        size--;
        changed = true;
    }
}

// Slot 0 replaces positions and slot 1 velocities. Addresses are kept segmented and resolved at
// each vertex load, so they follow the segment table as it stands then.
void RSP::setVertexOverride(bool enabled, uint32_t slot, uint32_t address, uint32_t baseAddress) {
    if (slot >= vertexOverrides.size()) return;
    vertexOverrides[slot] = VertexOverride{address, baseAddress, enabled};
}

} // namespace Lumara
