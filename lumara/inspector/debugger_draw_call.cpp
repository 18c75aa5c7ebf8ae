// The debugger's projection nodes and the draw-call inspector inside each draw call's node: its
// attributes, geometry, load operations and tiles with their texture buttons, combiner, other modes
// and colours, and the buttons that hand the call to the preset editor or save its shaders.
#include "lumara/inspector/debugger.h"

#include "lumara/dl/draw_attribute_names.h"
#include "lumara/frame/color_packing.h"
#include "lumara/frame/framebuffer_manager.h"
#include "lumara/frame/workload.h"
#include "lumara/inspector/combiner_texts.h"
#include "lumara/inspector/draw_call_mod_key.h"
#include "lumara/inspector/file_dialog.h"
#include "lumara/inspector/text_lines.h"
#include "lumara/inspector/texture_replacement_pane.h"
#include "lumara/shaders/raster_shader.h"
#include "lumara/textures/texture_cache.h"

#include <imgui.h>

#include <array>
#include <fstream>

namespace Lumara {

namespace {

// Builds the ImGui nodes of a projection and its draw calls from the workload's arrays each time
// it runs. drawProjection opens a header and runs drawCallInspector for each open call, which in
// turn runs drawTiles. While focusRequested is set, focusCall, focusLoadOperation and focusTile
// force the path to one item open and its siblings shut; the flag is only read here, not cleared.
// The pair, projection and call indices are used unchecked, so the caller must keep them in range.
// The PushID, Indent and TreeNode calls must stay paired with their closing calls on every path.
constexpr uint32_t copyCycleType = 2;

void matrixLines(const Matrix4& matrix) {
    ImGui::Indent();
    for (int row = 0; row < 4; row++) {
        ImGui::Text("%f %f %f %f", static_cast<double>(matrix.at(row, 0)), static_cast<double>(matrix.at(row, 1)),
                    static_cast<double>(matrix.at(row, 2)), static_cast<double>(matrix.at(row, 3)));
    }
    ImGui::Unindent();
}

// A matrix of one of the workload's per-transform tables; identity's absence shows as zeros.
Matrix4 tableMatrix(const std::vector<Matrix4>& table, uint32_t index) {
    return index < table.size() ? table[index] : Matrix4();
}

// Resolves the transform in two steps, first to a group index and then to the group, and draws
// nothing if either index is past its table. The caller's label then stands with no text under it.
void groupLine(const Workload& workload, const std::vector<uint32_t>& groupIndices, uint32_t transform) {
    if (transform >= groupIndices.size() || groupIndices[transform] >= workload.transformGroups.size()) return;
    ImGui::Indent();
    ImGui::TextUnformatted(transformGroupText(workload.transformGroups[groupIndices[transform]]).c_str());
    ImGui::Unindent();
}

// An index past the table reads as 0, so the address lines still appear, showing 0x00000000.
uint32_t tableWord(const std::vector<uint32_t>& table, uint32_t index) {
    return index < table.size() ? table[index] : 0;
}

// The one index selects from four parallel tables, and each lookup does its own bounds check, so a
// table that is too short blanks its own entry without hiding the others.
void minMaxMatrix(const Workload& workload, const char* which, uint32_t index) {
    ImGui::Text("%s matrix segmented address: 0x%08X", which, tableWord(workload.worldTransformSegmentedAddresses, index));
    ImGui::Text("%s matrix physical address: 0x%08X", which, tableWord(workload.worldTransformAddresses, index));
    ImGui::Text("%s matrix group:", which);
    groupLine(workload, workload.worldTransformGroups, index);
    ImGui::Text("%s matrix:", which);
    matrixLines(tableMatrix(workload.worldTransforms, index));
}

void tileDescriptorLines(const TileDescriptor& tile) {
    drawTextLines({{0, "Addressing S", clampMirrorName(tile.cms)}, {0, "Addressing T", clampMirrorName(tile.cmt)}});
    ImGui::Text("Mask S %u", static_cast<uint32_t>(tile.masks));
    ImGui::Text("Mask T %u", static_cast<uint32_t>(tile.maskt));
    ImGui::Text("Shift S %u", static_cast<uint32_t>(tile.shifts));
    ImGui::Text("Shift T %u", static_cast<uint32_t>(tile.shiftt));
    // Tile corners are fixed-point numbers with two fraction bits, shown raw and then in texels:
    // 127 becomes 31.75. The divisor is 4.0 because an integer 4 would drop the fraction.
    ImGui::Text("Upper left S %u (%0.2f)", static_cast<uint32_t>(tile.uls), tile.uls / 4.0);
    ImGui::Text("Upper left T %u (%0.2f)", static_cast<uint32_t>(tile.ult), tile.ult / 4.0);
    ImGui::Text("Lower right S %u (%0.2f)", static_cast<uint32_t>(tile.lrs), tile.lrs / 4.0);
    ImGui::Text("Lower right T %u (%0.2f)", static_cast<uint32_t>(tile.lrt), tile.lrt / 4.0);
    drawTextLines({{0, "Color format:", imageFormatName(tile.fmt)}, {0, "Pixel size:", pixelSizeName(tile.siz)}});
    ImGui::Text("Line %u", static_cast<uint32_t>(tile.line));
    ImGui::Text("TMEM %u", static_cast<uint32_t>(tile.tmem));
    ImGui::Text("Palette %u", static_cast<uint32_t>(tile.palette));
}

void loadOperationContent(const LoadOperation& load) {
    ImGui::TextUnformatted("Texture");
    ImGui::Indent();
    ImGui::Text("Address: 0x%08X", load.texture.address);
    drawTextLines({{0, "Color format:", imageFormatName(load.texture.fmt)},
                   {0, "Pixel size:", pixelSizeName(load.texture.siz)}});
    ImGui::Text("Width: %u", static_cast<uint32_t>(load.texture.width));
    ImGui::Unindent();
    ImGui::TextUnformatted("Tile");
    ImGui::Indent();
    tileDescriptorLines(load.tile);
    ImGui::Unindent();
    ImGui::TextUnformatted("Operation");
    ImGui::Indent();
    static constexpr std::array<const char*, 3> types = {"Tile", "Block", "TLUT"};
    ImGui::TextUnformatted("Type:");
    // The type indexes the name array, so a value of 3 or more leaves the bare label and skips the
    // operands, whose reading depends on the type.
    if (load.type < types.size()) {
        ImGui::SameLine();
        ImGui::TextUnformatted(types[load.type]);
        ImGui::Text("Tile #%u", static_cast<uint32_t>(load.tileIndex));
        ImGui::Text("Upper left S %u (%0.2f)", static_cast<uint32_t>(load.uls), load.uls / 4.0);
        ImGui::Text("Upper left T %u (%0.2f)", static_cast<uint32_t>(load.ult), load.ult / 4.0);
        ImGui::Text("Lower right S %u (%0.2f)", static_cast<uint32_t>(load.lrs), load.lrs / 4.0);
        // A block load carries its DXT step in the field that other loads use for the lower T
        // corner, so it is printed raw and not divided by 4.
        if (load.type == LoadOperation::Block) {
            ImGui::Text("DXT %u", static_cast<uint32_t>(load.lrt));
        } else {
            ImGui::Text("Lower right T %u (%0.2f)", static_cast<uint32_t>(load.lrt), load.lrt / 4.0);
        }
    }
    ImGui::Unindent();
}

void colorLine(const char* label, const float* c) {
    ImGui::Text("%s: %f %f %f %f", label, static_cast<double>(c[0]), static_cast<double>(c[1]),
                static_cast<double>(c[2]), static_cast<double>(c[3]));
}

void colourLines(const FramebufferPair& pair, const DrawCall& call) {
    colorLine("Prim color", call.primColor);
    ImGui::Text("Prim LOD (Frac/Min): %f %f", static_cast<double>(call.primLOD[0]), static_cast<double>(call.primLOD[1]));
    ImGui::Text("Prim depth (Z/DZ): %f %f", static_cast<double>(call.primDepth[0]),
                static_cast<double>(call.primDepth[1]));
    colorLine("Env color", call.envColor);
    colorLine("Fog color", call.fogColor);
    // The fill word is the colour image's pixel: RGBA8888 for a 32-bit image, else RGBA5551.
    const Float4 fill = pair.colorImage.siz == 3 ? rgba32ToFloat4(call.fillColor)
                                                 : rgba16ToFloat4(static_cast<uint16_t>(call.fillColor & 0xFFFFu));
    // colorLine reads four consecutive floats through a pointer, so the Float4 is copied into an
    // array first.
    const float fillColor[4] = {fill.x, fill.y, fill.z, fill.w};
    colorLine("Fill color", fillColor);
    colorLine("Blend color", call.blendColor);
    ImGui::Text("Convert K: %d %d %d %d %d %d", call.convertK[0], call.convertK[1], call.convertK[2],
                call.convertK[3], call.convertK[4], call.convertK[5]);
    ImGui::Text("Key center: %f %f %f", static_cast<double>(call.keyCenter[0]), static_cast<double>(call.keyCenter[1]),
                static_cast<double>(call.keyCenter[2]));
    ImGui::Text("Key scale: %f %f %f", static_cast<double>(call.keyScale[0]), static_cast<double>(call.keyScale[1]),
                static_cast<double>(call.keyScale[2]));
    ImGui::Text("Scissor: %d %d %d %d", call.scissor.ulx, call.scissor.uly, call.scissor.lrx, call.scissor.lry);
    ImGui::Text("Scissor Mode: %u", static_cast<uint32_t>(call.scissorMode));
}

// Writes the bytes to the file, replacing what it held; a file that cannot be written is skipped.
void writeFile(const std::filesystem::path& path, const void* bytes, size_t size, std::ios::openmode mode) {
    std::ofstream file(path, mode | std::ios::trunc);
    if (file) file.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

void dumpShaders(FileDialog* dialog, const DrawCall& call) {
    // Both buttons are submitted before the early return. ImGui draws a button only when it is
    // called, so joining the two calls with a short-circuit would make the second one vanish in
    // the frame the first is clicked.
    const bool pixel = ImGui::Button("Dump Pixel Shader");
    const bool vertex = ImGui::Button("Dump Vertex Shader");
    if ((!pixel && !vertex) || dialog == nullptr) return;
    // The shader text is generated only after a click, since this function runs on every frame in
    // which the call's node is open.
    const RasterShaderText text = RasterShader::generateShaderText(call.shaderDescription);
    static const std::array<FileDialog::Filter, 1> filters = {FileDialog::Filter{"HLSL", {"*.hlsl"}}};
    const std::filesystem::path path = dialog->saveFile(filters);
    // An empty path means no file was chosen, and nothing is written.
    if (path.empty()) return;
    const std::string& chosen = pixel ? text.pixelText : text.vertexText;
    writeFile(path, chosen.data(), chosen.size(), std::ios::out);
}

void dumpTMEM(const Workload& workload, const DebuggerServices& services, uint64_t hash) {
    // The button is tested first so that it is drawn even when the cache or the dialog is null; a
    // click then does nothing.
    if (!ImGui::Button("Dump TMEM") || services.textureCache == nullptr || services.fileDialog == nullptr) return;
    uint32_t index = 0;
    // The tile's hash has to be resolved to a texture index before the texture can be fetched; a
    // hash the cache cannot resolve ends the dump before any dialog opens.
    if (!services.textureCache->useTextureIndex(hash, workload.submissionFrame, index)) return;
    std::vector<uint8_t> bytes;
    {
        // The texture pointer is used only under this lock. The bytes are copied out so that the
        // lock is released before the file dialog opens; otherwise textureMapMutex would stay held
        // for as long as the user takes to choose a file.
        std::lock_guard lock(services.textureCache->textureMapMutex);
        const Texture* texture = services.textureCache->getTexture(index);
        if (texture == nullptr) return;
        bytes = texture->bytesTMEM;
    }
    static const std::array<FileDialog::Filter, 1> filters = {FileDialog::Filter{"BIN Files", {"*.bin"}}};
    const std::filesystem::path path = services.fileDialog->saveFile(filters);
    if (path.empty()) return;
    // Binary mode keeps the bytes exactly as they are. The text mode used for shaders would expand
    // newline bytes on Windows.
    writeFile(path, bytes.data(), bytes.size(), std::ios::out | std::ios::binary);
}

} // namespace

// A true highlighted marks all the calls of this projection, and hovering over its header does the
// same. The flag is passed down to the loop over the calls, so the effect is the same whether the
// header is open or closed.
void Debugger::drawProjection(const DrawContext& context, uint32_t f, uint32_t c, bool highlighted) {
    Workload& workload = context.workload;
    Projection& projection = workload.framebufferPairs[f].projections[c];
    ImGui::PushID(static_cast<int>(c));
    // SetNextItemOpen applies to the next item submitted, so it must come directly before the
    // header. During a focus request it opens the projection holding the focused call and closes
    // the others; without one, the user's own choice stands.
    if (focusRequested) ImGui::SetNextItemOpen(c == focusCall.projection && f == focusCall.pair);
    const bool open = ImGui::CollapsingHeader(projectionName(workload, f, c).c_str());
    // IsItemHovered refers to the last item submitted, so this has to follow the header before
    // anything else is drawn.
    highlighted = highlighted || ImGui::IsItemHovered();
    const uint32_t callCount = std::min<uint32_t>(projection.drawCallCount, projection.drawCalls.size());
    if (!open) {
        // The calls of a closed projection have no headers of their own to hover over, so they are
        // highlighted here before the early return, which also has to pop the ID.
        if (highlighted) {
            for (uint32_t j = 0; j < callCount; j++) highlightDrawCall(workload, {f, c, j});
        }
        ImGui::PopID();
        return;
    }

    ImGui::Indent();
    ImGui::Text("Scissor: %d %d %d %d", projection.scissor.ulx, projection.scissor.uly, projection.scissor.lrx,
                projection.scissor.lry);
    ImGui::NewLine();
    if (projection.usesRSP()) {
        const uint32_t t = projection.transformIndex;
        const Viewport viewport = t < workload.viewports.size() ? workload.viewports[t] : Viewport{};
        ImGui::Text("Viewport Scale: %f %f %f", static_cast<double>(viewport.scale[0]),
                    static_cast<double>(viewport.scale[1]), static_cast<double>(viewport.scale[2]));
        ImGui::Text("Viewport Translate: %f %f %f", static_cast<double>(viewport.translate[0]),
                    static_cast<double>(viewport.translate[1]), static_cast<double>(viewport.translate[2]));
        std::array<int, 4> ratios{};
        // Each transform owns four consecutive ratios, so t = 2 reads entries 8 to 11 and needs a
        // table of at least 12. The sum is done in 64 bits so that a huge t cannot wrap round and
        // pass the test. If the entries are missing, four zeros are shown.
        if ((uint64_t{t} + 1) * 4 <= workload.viewportClipRatios.size()) {
            for (size_t i = 0; i < 4; i++) ratios[i] = workload.viewportClipRatios[size_t{t} * 4 + i];
        }
        ImGui::Text("Viewport Clip Ratios: %d %d %d %d", ratios[0], ratios[1], ratios[2], ratios[3]);
        const FixedRect rect = viewportRect(workload, t);
        ImGui::Text("Viewport Rect: %d %d %d %d", rect.ulx, rect.uly, rect.lrx, rect.lry);
        ImGui::NewLine();
        ImGui::TextUnformatted("Matrix group:");
        groupLine(workload, workload.viewProjGroups, t);
        ImGui::TextUnformatted("View (estimate):");
        matrixLines(tableMatrix(workload.viewMatrices, t));
        ImGui::NewLine();
        ImGui::TextUnformatted("Projection (estimate):");
        matrixLines(tableMatrix(workload.projMatrices, t));
        ImGui::NewLine();
        ImGui::TextUnformatted("Merged projection (RSP):");
        matrixLines(tableMatrix(workload.viewProjMatrices, t));
        ImGui::NewLine();
        ImGui::NewLine();
    }

    for (uint32_t j = 0; j < callCount; j++) {
        // The call number goes on the ID stack because the nodes and buttons inside have the same
        // labels in every call; without it ImGui would treat them as the same items.
        ImGui::PushID(static_cast<int>(j));
        const bool focused = focusRequested && f == focusCall.pair && c == focusCall.projection;
        if (focusRequested) ImGui::SetNextItemOpen(focused && j == focusCall.call);
        const std::string label = "Call #" + std::to_string(j);
        const bool callOpen = ImGui::CollapsingHeader(label.c_str());
        // Scrolling here, right after the header is submitted, brings the focused call to the top
        // of the window before its contents are laid out.
        if (focused && j == focusCall.call) ImGui::SetScrollHereY(0.0f);
        if (highlighted || ImGui::IsItemHovered()) highlightDrawCall(workload, {f, c, j});
        if (callOpen) {
            ImGui::Indent();
            drawCallInspector(context, f, c, j);
            ImGui::Unindent();
        }
        ImGui::PopID();
    }
    ImGui::Unindent();
    ImGui::PopID();
}

void Debugger::drawCallInspector(const DrawContext& context, uint32_t f, uint32_t c, uint32_t j) {
    const Workload& workload = context.workload;
    const FramebufferPair& pair = workload.framebufferPairs[f];
    const Projection& projection = pair.projections[c];
    const DrawCall& call = projection.drawCalls[j];

    // A click does not open the preset editor here. It stores the call's key and sets promote in
    // the context, leaving the rest to the code that supplied the context.
    if (ImGui::Button("Create draw call mod")) {
        context.key = drawCallModKey(workload, call);
        context.promote = true;
    }
    if (call.changedAttributes.any()) {
        ImGui::TextUnformatted("Draw Attributes Changed");
        ImGui::Indent();
        for (uint32_t a = 0; a < 28; a++) {
            if (!call.changedAttributes.isSet(a)) continue;
            const std::string_view name = drawAttributeName(a);
            // The end pointer is passed as well because a string_view need not be null-terminated.
            ImGui::TextUnformatted(name.data(), name.data() + name.size());
        }
        ImGui::Unindent();
    }
    if (projection.type == Projection::Rectangle) {
        ImGui::NewLine();
        drawTextLines(rectangleLines(call));
    }
    ImGui::NewLine();
    ImGui::Text("Triangle count: %u", call.triangleCount);

    // Calls of an RSP projection have indexed vertices and model matrices to show. The others have
    // neither, so they list their triangles directly.
    if (projection.usesRSP()) {
        ImGui::Text("Face Indices Start: %u", call.faceIndexStart);
        if (ImGui::TreeNode("Vertex contents")) {
            for (const std::string& line : vertexContentLines(workload, call)) ImGui::TextUnformatted(line.c_str());
            ImGui::TreePop();
        }
        // The first argument is the node's ID and the second its visible text. With a fixed ID the
        // node stays open when the matrix indices in the label change from one frame to the next.
        if (ImGui::TreeNode("Min/Max model matrix", "Min/Max model matrix: %u/%u",
                            static_cast<uint32_t>(call.minWorldTransformIndex),
                            static_cast<uint32_t>(call.maxWorldTransformIndex))) {
            ImGui::Indent();
            minMaxMatrix(workload, "Min", call.minWorldTransformIndex);
            minMaxMatrix(workload, "Max", call.maxWorldTransformIndex);
            ImGui::Unindent();
            ImGui::TreePop();
        }
        ImGui::NewLine();
    } else if (ImGui::TreeNode("Triangle contents")) {
        for (const std::string& line : triangleContentLines(workload, call)) ImGui::TextUnformatted(line.c_str());
        ImGui::TreePop();
    }

    for (uint32_t i = 0; i < call.loadCount; i++) {
        // The sum is made in 64 bits so that a loadIndex near the 32-bit limit cannot wrap round
        // to a valid entry. Since k only grows, the first index past the table ends the loop.
        const uint64_t k = uint64_t{call.loadIndex} + i;
        if (k >= workload.loadOperations.size()) break;
        // Every load operation node has the same ID string, so the loop index is pushed to tell
        // them apart.
        ImGui::PushID(static_cast<int>(i));
        if (focusRequested) {
            // focusLoadOperation indexes the workload's whole list, so it is compared with k and
            // not with i. The value -1, which stands for no load operation, never equals k, and
            // all the load nodes then close.
            const bool focused = static_cast<int64_t>(k) == focusLoadOperation;
            ImGui::SetNextItemOpen(focused);
            if (focused) ImGui::SetScrollHereY(0.0f);
        }
        if (ImGui::TreeNode("Load operation", "Load operation #%d:", static_cast<int>(i))) {
            ImGui::Indent();
            loadOperationContent(workload.loadOperations[k]);
            ImGui::Unindent();
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
    drawTiles(context, call);

    if (ImGui::TreeNode("Combine", "Combine: %u %u", call.combineL, call.combineH)) {
        ImGui::Indent();
        // Both cycles are listed whatever the cycle type, so the second may describe a cycle the
        // call does not run.
        for (uint32_t cycle = 0; cycle < 2; cycle++) {
            ImGui::Text("Cycle #%u:", cycle);
            ImGui::Indent();
            ImGui::Text("Color: %s", colorCombinerText(call.combineL, call.combineH, cycle).c_str());
            ImGui::Text("Alpha: %s", alphaCombinerText(call.combineL, call.combineH, cycle).c_str());
            ImGui::Unindent();
        }
        ImGui::Unindent();
        ImGui::TreePop();
    }
    if (ImGui::TreeNode("Other mode low", "Other mode low: %u", call.otherModeL)) {
        ImGui::Indent();
        drawTextLines(otherModeLowLines(call.otherModeL, call.otherModeH));
        ImGui::Unindent();
        ImGui::TreePop();
    }
    if (ImGui::TreeNode("Other mode high", "Other mode high: %u", call.otherModeH)) {
        ImGui::Indent();
        drawTextLines(otherModeHighLines(call.otherModeH));
        ImGui::Unindent();
        ImGui::TreePop();
    }
    if (ImGui::TreeNode("Geometry mode", "Geometry mode: %u", call.geometryMode)) {
        ImGui::Indent();
        drawTextLines(geometryModeLines(call));
        ImGui::Unindent();
        ImGui::TreePop();
    }
    colourLines(pair, call);
    dumpShaders(context.services.fileDialog, call);
}

// Lists the call's tiles from drawCallTiles, stopping at the first index past the array. Each open
// tile shows its descriptor and then its source, which is either a tile copy held by the
// framebuffer manager or a texture in the cache.
void Debugger::drawTiles(const DrawContext& context, const DrawCall& call) {
    const Workload& workload = context.workload;
    const DebuggerServices& services = context.services;
    const uint32_t filter = (call.otherModeH >> 12) & 3u;
    const uint32_t cycleType = (call.otherModeH >> 20) & 3u;
    // The shift is 2 only when a texture filter is set and the call is not in copy mode, which
    // does not filter. An otherModeH of 0x00002000 gives filter 2 and cycle type 0, so the shift
    // is 2; 0x00202000 gives cycle type 2, so it is 0.
    const uint32_t paneShift = filter != 0 && cycleType != copyCycleType ? 2 : 0;
    for (uint32_t i = 0; i < call.tileCount; i++) {
        const uint64_t k = uint64_t{call.tileIndex} + i;
        if (k >= workload.drawCallTiles.size()) break;
        const DrawCallTile& tile = workload.drawCallTiles[k];
        ImGui::PushID(static_cast<int>(i));
        if (focusRequested) {
            // As with load operations, focusTile is an index into the whole workload's list, and
            // -1 matches no tile.
            const bool focused = static_cast<int64_t>(k) == focusTile;
            ImGui::SetNextItemOpen(focused);
            if (focused) ImGui::SetScrollHereY(0.0f);
        }
        if (ImGui::TreeNode("Texture tile", "Texture tile #%d:", static_cast<int>(i))) {
            ImGui::Indent();
            tileDescriptorLines(tile.tile);
            ImGui::Text("Sample Width %u", static_cast<uint32_t>(tile.sampledWidth));
            ImGui::Text("Sample Height %u", static_cast<uint32_t>(tile.sampledHeight));
            const FixedRect& sample = tile.sampleRect;
            // A rectangle whose lower right lies before its upper left holds no sampled range, so
            // the texcoord lines are left out. Equal corners still count as one position.
            if (sample.lrx >= sample.ulx && sample.lry >= sample.uly) {
                ImGui::Text("Min Texcoord: %d %d", sample.ulx, sample.uly);
                ImGui::Text("Max Texcoord: %d %d", sample.lrx, sample.lry);
            }
            // The texture field is read in two ways: for a tile made from a tile copy it is the
            // key for findTileCopy, otherwise it is the hash of a cached texture. The replacement
            // pane is therefore offered only in the second case.
            if (tile.fromTileCopy != 0) {
                const TileCopy* copy = services.framebufferManager != nullptr
                                           ? services.framebufferManager->findTileCopy(tile.texture)
                                           : nullptr;
                // The null test comes first, so a copy that is not found draws no node. TreePop
                // sits inside the branch because ImGui requires it only after TreeNode has
                // returned true.
                if (copy != nullptr &&
                    ImGui::TreeNode("Tile Copy", "Tile Copy ID %llu", static_cast<unsigned long long>(copy->id))) {
                    ImGui::Indent();
                    ImGui::Text("Address %u / 0x%X", copy->address, copy->address);
                    ImGui::Text("Left %u", copy->left);
                    ImGui::Text("Top %u", copy->top);
                    ImGui::Text("Width %u", copy->width);
                    ImGui::Text("Height %u", copy->height);
                    ImGui::Unindent();
                    ImGui::TreePop();
                }
            } else if (services.textureCache != nullptr) {
                TextureReplacementPane(*services.textureCache, services.fileDialog, services.addReplacement)
                    .draw(tile.texture, paneShift);
            }
            dumpTMEM(workload, services, tile.texture);
            ImGui::Unindent();
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
}

} // namespace Lumara
