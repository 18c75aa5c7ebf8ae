// The debugger window: pause and view limits on top, the colouring pass with the frame's counts, the
// free camera switch, the frame's registers and lists, and the tree of framebuffer pairs.
#include "lumara/inspector/debugger.h"

#include "lumara/frame/vi.h"
#include "lumara/frame/workload.h"
#include "lumara/inspector/imgui_compat.h"
#include "lumara/inspector/text_lines.h"
#include "lumara/inspector/texture_replacement_pane.h"

#include <imgui.h>

#include <algorithm>

namespace Lumara {

namespace {

constexpr int pauseKey = 4;

// Every draw call of a run of one projection; a run past the workload's lists is cut short.
void highlightRun(Workload& workload, uint32_t pair, uint32_t projection, uint32_t first, uint32_t count) {
    // The sum is taken in 64 bits so that it can't wrap, and the second test keeps the cast back
    // to 32 bits lossless. With first 0xFFFFFFFF and count 2, one call is highlighted and the loop
    // stops; in 32 bits the end would wrap to 1.
    for (uint64_t call = first; call < uint64_t{first} + count && call <= UINT32_MAX; call++) {
        Debugger::highlightDrawCall(workload, {pair, projection, static_cast<uint32_t>(call)});
    }
}

// Both indexes are checked before use, so a caller may pass a pair or projection that the workload
// doesn't hold and nothing happens.
void highlightProjection(Workload& workload, uint32_t pair, uint32_t projection) {
    if (pair >= workload.framebufferPairs.size()) return;
    const FramebufferPair& framebufferPair = workload.framebufferPairs[pair];
    if (projection >= framebufferPair.projections.size()) return;
    highlightRun(workload, pair, projection, 0, framebufferPair.projections[projection].drawCallCount);
}

// The loop runs to the pair's own projectionCount, which may be larger than its projection vector;
// highlightProjection drops the surplus indexes.
void highlightPair(Workload& workload, uint32_t pair) {
    if (pair >= workload.framebufferPairs.size()) return;
    for (uint32_t c = 0; c < workload.framebufferPairs[pair].projectionCount; c++) {
        highlightProjection(workload, pair, c);
    }
}

// A group is one consecutive run of draw calls inside a single projection, so its start and count
// go straight to highlightRun.
void highlightBackground(Workload& workload, const DrawCallGroup& group) {
    highlightRun(workload, group.pairIndex, group.projectionIndex, group.drawCallIndex, group.drawCallCount);
}

} // namespace

// Draws the whole window for one frame. The context carries the workload, the services, key and
// promote down to the nested drawing methods. The order matters: colouring comes first, then the
// lists, whose clicks can move the focus, then the pair tree that reads that focus.
void Debugger::draw(const VI& vi, Workload& workload, const DebuggerServices& services, DrawCallKey& key,
                    bool& promote) {
    // Cleared on entry, so a request left over from an earlier frame isn't seen again by the
    // caller.
    promote = false;
    const DrawContext context{workload, services, key, promote};
    ImGui::BeginChild("##debugger", ImVec2(0.0f, 0.0f), false, 0);

    // The label is chosen before the toggle, so it changes on the next frame. A button click
    // short-circuits the key test, so a click and the key in the same frame toggle once, not
    // twice.
    if (ImGui::Button(paused ? "Resume (F4)" : "Pause (F4)") || imgui::functionKeyPressed(pauseKey)) {
        paused = !paused;
    }

    // An empty frame gives -1, the same value that stands for no selected pair; three pairs give
    // 2.
    const int32_t lastPair = static_cast<int32_t>(workload.pairCount) - 1;
    ImGui::SliderInt("View Framebuffer", &viewFramebufferIndex, -1, lastPair, "%d");
    // The index outlives the frame, and the slider doesn't pull back a value that nobody is
    // editing. An index of 5 from a longer frame drops to 2 here when the new one has three pairs,
    // and to -1 when it has none.
    viewFramebufferIndex = std::min(viewFramebufferIndex, lastPair);
    ImGui::SameLine();
    // Without a selected pair the checkbox is greyed out, but viewDepthBuffer keeps its value for
    // the next selection.
    ImGui::BeginDisabled(viewFramebufferIndex < 0);
    ImGui::Checkbox("View Depth Buffer", &viewDepthBuffer);
    ImGui::EndDisabled();
    // Capping at INT32_MAX before the cast keeps a huge count from turning into a negative slider
    // limit.
    const int32_t callLimit = static_cast<int32_t>(std::min<uint32_t>(workload.drawCallCount, INT32_MAX));
    ImGui::SliderInt("View Draw Call", &viewDrawCallIndex, -1, callLimit, "%d");
    viewDrawCallIndex = std::min(viewDrawCallIndex, callLimit);
    ImGui::SliderFloat("Interpolation Weight", &interpolationWeight, 0.0f, 1.0f, "%.3f");
    ImGui::Checkbox("View Transform Groups", &viewTransformGroups);
    ImGui::Checkbox("View Native Samplers", &viewNativeSamplers);
    ImGui::NewLine();

    // Keep this pass ahead of the lists and the tree. Their hover handling calls highlightDrawCall
    // on the same workload, so the highlights must come after the general colouring.
    const FrameStatistics statistics = colourDrawCalls(workload);
    ImGui::TextUnformatted("Frame stats");
    ImGui::Text("Draw calls: %u", statistics.drawCalls);
    ImGui::Text("Triangles: %u", statistics.triangles);
    ImGui::Text("Framebuffer Pairs: %u", statistics.framebufferPairs);
    ImGui::Text("RDRAM Synchronizations: %u", statistics.rdramSynchronizations);
    ImGui::NewLine();

    // The state before the checkbox is kept to spot the frame in which the camera is switched on.
    // Setting the camera on every enabled frame would undo each movement made by the user.
    const bool cameraWasEnabled = camera.enabled;
    ImGui::Checkbox("Free Camera Enabled", &camera.enabled);
    if (camera.enabled && !cameraWasEnabled) {
        // The camera ends up with the view of the last pair that has a perspective projection.
        const uint32_t pairCount = std::min<uint32_t>(workload.pairCount, workload.framebufferPairs.size());
        for (uint32_t f = 0; f < pairCount; f++) {
            const FramebufferPair& pair = workload.framebufferPairs[f];
            const uint32_t projectionCount = std::min<uint32_t>(pair.projectionCount, pair.projections.size());
            for (uint32_t c = 0; c < projectionCount; c++) {
                if (pair.projections[c].type != Projection::Perspective) continue;
                setCameraFromProjection(workload, f, c);
                // This leaves only the inner loop: the first perspective projection of a pair is
                // used, and the outer loop goes on, so a later pair replaces the view set by an
                // earlier one.
                break;
            }
        }
    }

    // Drawn before the pair tree so that focusWarning, called for a clicked warning, has run by
    // the time drawPair looks at focusRequested and focusCall.
    drawFrameLists(vi, context);

    ImGui::NewLine();
    // The frame's count and the vector's size can differ; taking the smaller one gives drawPair
    // the valid index it relies on.
    const uint32_t pairCount = std::min<uint32_t>(workload.pairCount, workload.framebufferPairs.size());
    for (uint32_t f = 0; f < pairCount; f++) drawPair(context, f);

    ImGui::EndChild();
    // Cleared only after the last pair, because each drawPair reads it to decide whether to open
    // or close its header. Clearing it earlier would leave the remaining headers as they were.
    focusRequested = false;
}

void Debugger::drawFrameLists(const VI& vi, const DrawContext& context) {
    Workload& workload = context.workload;
    if (ImGui::CollapsingHeader("VI")) {
        ImGui::Indent();
        drawTextLines(viRegisterLines(vi));
        ImGui::Unindent();
    }

    // The emptiness test stands first, so an empty list shows no header at all. The other optional
    // lists below follow the same pattern.
    if (!workload.warnings.empty() && ImGui::CollapsingHeader("Warnings")) {
        ImGui::Indent();
        for (size_t i = 0; i < workload.warnings.size(); i++) {
            // ImGui derives an item's identity from its label, so two warnings with the same text
            // would collide without the index on the ID stack.
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(workload.warnings[i].message.c_str())) {
                focusWarning(workload, static_cast<uint32_t>(i));
            }
            ImGui::PopID();
        }
        ImGui::Unindent();
    }

    if (!workload.drawCallGroups.empty()) {
        // The result is stored because the hover test must directly follow the header:
        // IsItemHovered refers to the last item submitted. This way hovering also works while the
        // header is closed.
        const bool open = ImGui::CollapsingHeader("S2D Commands");
        if (ImGui::IsItemHovered()) {
            for (const DrawCallGroup& group : workload.drawCallGroups) highlightBackground(workload, group);
        }
        if (open) {
            ImGui::Indent();
            for (size_t i = 0; i < workload.drawCallGroups.size(); i++) {
                const DrawCallGroup& group = workload.drawCallGroups[i];
                ImGui::PushID(static_cast<int>(i));
                const std::string label = "Command #" + std::to_string(i);
                const bool commandOpen = ImGui::CollapsingHeader(label.c_str());
                if (ImGui::IsItemHovered()) highlightBackground(workload, group);
                // Without a texture cache the command still opens and highlights, but has no
                // replacement pane beneath it.
                if (commandOpen && context.services.textureCache != nullptr) {
                    ImGui::Indent();
                    const DebuggerServices& services = context.services;
                    TextureReplacementPane(*services.textureCache, services.fileDialog, services.addReplacement)
                        .draw(group.key, 2);
                    ImGui::Unindent();
                }
                ImGui::PopID();
            }
            ImGui::Unindent();
        }
    }

    if (!workload.fogs.empty() && ImGui::CollapsingHeader("Fog")) {
        ImGui::Indent();
        for (size_t i = 0; i < workload.fogs.size(); i++) {
            ImGui::Text("Fog #%zu: Mul %f Offset %f", i, static_cast<double>(workload.fogs[i].multiplier),
                        static_cast<double>(workload.fogs[i].offset));
        }
        ImGui::Unindent();
    }

    if (!workload.rspLights.empty() && ImGui::CollapsingHeader("Lights")) {
        ImGui::Indent();
        for (size_t i = 0; i < workload.rspLights.size(); i++) {
            const RSPLight& l = workload.rspLights[i];
            ImGui::Text("Light #%zu: DirPos %f %f %f COL %f %f %f COLC %f %f %f KC %u KL %u KQ %u", i,
                        static_cast<double>(l.directionOrPosition[0]), static_cast<double>(l.directionOrPosition[1]),
                        static_cast<double>(l.directionOrPosition[2]), static_cast<double>(l.color[0]),
                        static_cast<double>(l.color[1]), static_cast<double>(l.color[2]),
                        static_cast<double>(l.copyColor[0]), static_cast<double>(l.copyColor[1]),
                        static_cast<double>(l.copyColor[2]), l.attenuation[0], l.attenuation[1], l.attenuation[2]);
        }
        ImGui::Unindent();
    }

    if (!workload.lookAts.empty() && ImGui::CollapsingHeader("LookAt")) {
        ImGui::Indent();
        for (size_t i = 0; i < workload.lookAts.size(); i++) {
            const LookAt& l = workload.lookAts[i];
            ImGui::Text("LookAt #%zu: X %f %f %f Y %f %f %f", i, static_cast<double>(l.x[0]),
                        static_cast<double>(l.x[1]), static_cast<double>(l.x[2]), static_cast<double>(l.y[0]),
                        static_cast<double>(l.y[1]), static_cast<double>(l.y[2]));
        }
        ImGui::Unindent();
    }

    // Entries are two words long, so a list with a single word has nothing to show.
    if (workload.modifyPositions.size() >= 2 && ImGui::CollapsingHeader("Modify")) {
        ImGui::Indent();
        // Testing i + 1 skips an unpaired last word: with five words the loop handles the entries
        // at 0 and 2 and stops.
        for (size_t i = 0; i + 1 < workload.modifyPositions.size(); i += 2) {
            // The lowest bit picks Z or XY and the remaining bits are the index shown. A first
            // word of 13 reads as "Modify Z" for #6, and 12 as "Modify XY" for #6.
            const uint32_t target = workload.modifyPositions[i];
            ImGui::TextUnformatted((target & 1u) != 0 ? "Modify Z" : "Modify XY");
            ImGui::SameLine();
            ImGui::Text("#%u: %u (Raw value)", target >> 1, workload.modifyPositions[i + 1]);
        }
        ImGui::Unindent();
    }
}

// Draws one pair's header and, when open, its images, operations and projections. The index isn't
// checked here; draw passes only those below the vector's size.
void Debugger::drawPair(const DrawContext& context, uint32_t f) {
    Workload& workload = context.workload;
    FramebufferPair& pair = workload.framebufferPairs[f];
    ImGui::PushID(static_cast<int>(f));
    // On a focus frame this opens the wanted pair and closes all the others. On other frames
    // nothing is forced, so the user's own choice stands.
    if (focusRequested) ImGui::SetNextItemOpen(f == focusCall.pair);
    const bool open = ImGui::CollapsingHeader(framebufferPairName(f).c_str());
    // Read right after the header, before other items replace it as the last one; the value is
    // needed both in the closed case and by drawProjection further down.
    const bool hovered = ImGui::IsItemHovered();
    if (!open) {
        // A closed pair draws no projections that could react to the hover, so the whole pair is
        // highlighted here.
        if (hovered) highlightPair(workload, f);
        // The early return has to balance the PushID above, or the following pairs would get
        // shifted IDs.
        ImGui::PopID();
        return;
    }

    ImGui::Indent();
    ImGui::Text("Display List Address: 0x%08X", pair.displayListAddress);
    ImGui::Text("Display List Counter: %llu", static_cast<unsigned long long>(pair.displayListCounter));
    ImGui::TextUnformatted("Flush Reason:");
    ImGui::SameLine();
    ImGui::TextUnformatted(flushReasonText(pair.flushReason));
    ImGui::NewLine();
    ImGui::TextUnformatted("Color:");
    ImGui::Indent();
    ImGui::Text("Address: %u / 0x%X", pair.colorImage.address, pair.colorImage.address);
    drawTextLines({{0, "Color format:", imageFormatName(pair.colorImage.fmt)},
                   {0, "Pixel size:", pixelSizeName(pair.colorImage.siz)}});
    ImGui::Text("Width: %u", static_cast<uint32_t>(pair.colorImage.width));
    ImGui::Unindent();
    ImGui::TextUnformatted("Depth:");
    ImGui::Indent();
    ImGui::Text("Address: %u / 0x%X", pair.depthImageAddress, pair.depthImageAddress);
    ImGui::Text("Read: %d", pair.depthRead ? 1 : 0);
    ImGui::Text("Write: %d", pair.depthWrite ? 1 : 0);
    ImGui::Unindent();
    ImGui::Text("Draw Color Area: %d %d %d %d", pair.colorArea.ulx, pair.colorArea.uly, pair.colorArea.lrx,
                pair.colorArea.lry);
    ImGui::Text("Draw Depth Area: %d %d %d %d", pair.depthArea.ulx, pair.depthArea.uly, pair.depthArea.lrx,
                pair.depthArea.lry);
    ImGui::NewLine();

    const std::vector<FramebufferOperation>* lists[2] = {&pair.startOperations, &pair.endOperations};
    for (int l = 0; l < 2; l++) {
        // Both nodes use the ID "##operations"; the list number keeps the start and end lists from
        // opening and closing together.
        ImGui::PushID(l);
        if (!lists[l]->empty() &&
            ImGui::TreeNode("##operations", "Framebuffer Operations%s", l == 0 ? "(Start)" : "(End)")) {
            ImGui::Indent();
            for (size_t i = 0; i < lists[l]->size(); i++) {
                const std::string label = "Operation #" + std::to_string(i);
                // A closed TreeNode pushes nothing, so skipping the TreePop here is what keeps the
                // stack balanced.
                if (!ImGui::TreeNode(label.c_str())) continue;
                ImGui::Indent();
                drawTextLines(framebufferOperationLines((*lists[l])[i]));
                ImGui::Unindent();
                ImGui::TreePop();
            }
            ImGui::Unindent();
            ImGui::TreePop();
        }
        ImGui::PopID();
    }

    ImGui::Indent();
    const uint32_t projectionCount = std::min<uint32_t>(pair.projectionCount, pair.projections.size());
    for (uint32_t c = 0; c < projectionCount; c++) drawProjection(context, f, c, hovered);
    ImGui::Unindent();
    ImGui::Unindent();
    ImGui::PopID();
}

} // namespace Lumara
