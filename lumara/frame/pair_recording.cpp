// The first phase of the framebuffer renderer: a pair's projections and draw calls become
// instructions, with each draw's pipeline, target-pixel scissor and screen transform, under the
// widescreen rules that decide what stretches to a wider target and what keeps the game's aspect.
#include "lumara/frame/pair_recording.h"

#include "lumara/frame/color_packing.h"
#include "lumara/frame/framebuffer_renderer.h"
#include "lumara/frame/render_target.h"
#include "lumara/frame/shader_cache.h"
#include "lumara/frame/widescreen_debug.h"
#include "lumara/frame/widescreen_flags.h"
#include "lumara/frame/widescreen_rules.h"
#include "lumara/frame/workload.h"

#include <cstring>

namespace Lumara {

namespace {

// A transform index past the end of the origins gives NoOrigin, which recordFramebufferPair takes
// as a view without an anchor.
uint16_t projectionOrigin(const Projection& projection, const Workload& workload) {
    const uint32_t i = projection.transformIndex;
    return i < workload.viewportOrigins.size() ? static_cast<uint16_t>(workload.viewportOrigins[i]) : NoOrigin;
}

// True when at least one of the draw's tiles came from a tile copy. The tile index is summed in 64
// bits so that a large start index cannot wrap round to a valid entry; entries past the end are
// ignored.
bool samplesFramebuffer(const DrawCall& drawCall, const Workload& workload) {
    for (uint32_t i = 0; i < drawCall.tileCount; ++i) {
        const uint64_t tile = uint64_t{drawCall.tileIndex} + i;
        if (tile < workload.drawCallTiles.size() && workload.drawCallTiles[tile].fromTileCopy != 0) {
            return true;
        }
    }
    return false;
}

std::array<float, 4> toArray(const Float4& color) { return {color.x, color.y, color.z, color.w}; }

} // namespace

// The default rectangle stands for no view: the projection does not use the RSP, or its viewport
// or clip ratios are out of range. Each viewport owns four consecutive clip ratios, so index 2
// reads entries 8 to 11 and needs at least 12 of them.
FixedRect projectionView(const Projection& projection, const Workload& workload) {
    if (!projection.usesRSP()) {
        return FixedRect();
    }
    const uint32_t i = projection.transformIndex;
    if (i >= workload.viewports.size() || uint64_t{i} * 4 + 4 > workload.viewportClipRatios.size()) {
        return FixedRect();
    }
    const Viewport& viewport = workload.viewports[i];
    return viewRectangle(viewport.scale, viewport.translate, &workload.viewportClipRatios[i * 4]);
}

// Gathers one bit for each half of the pair's rectangle that a visible view occupies, by OR over
// the projections, so several views in the same half count once. Views are cut to their scissor
// first, and those left null are skipped. With requireWide the result is 0 while the wide flag is
// off, which lets the caller ask for the halves with or without that condition.
uint32_t splitScreenHalves(const FramebufferPair& pair, const Workload& workload, const FixedRect& pairRect,
                           bool requireWide) {
    if (pair.projectionCount == 0) {
        return 0;
    }
    if (requireWide && zanth::widescreen::task_wide_flag.load(std::memory_order_relaxed) == 0) {
        return 0;
    }
    uint32_t halves = 0;
    for (uint32_t i = 0; i < pair.projectionCount; ++i) {
        const Projection& projection = pair.projections[i];
        if (projection.scissor.isEmpty()) {
            continue;
        }
        const FixedRect view = projectionView(projection, workload).intersection(projection.scissor);
        if (view.isNull() || pairRect.isNull()) {
            continue;
        }
        halves |= screenHalfBit(view, pairRect);
    }
    return halves;
}

// Hands out the next record of a pool that grows on demand; a record already in the pool keeps its
// buffer and descriptor sets and is used again. The records are held by pointer, so the returned
// reference stays valid when the vector grows. The 256-byte buffer must hold a whole
// FramebufferParams, which recordFramebufferPair copies in, and it sits in the upload heap so that
// it can be mapped.
FramebufferRenderer::PairRecord& FramebufferRenderer::nextPairRecord(RenderWorker* worker) {
    pairRecordCount_++;
    while (pairRecords_.size() < pairRecordCount_) {
        auto record = std::make_unique<PairRecord>();
        ferrin::RenderBufferDesc desc;
        desc.size = 256;
        desc.heapType = ferrin::RenderHeapType::UPLOAD;
        desc.flags = ferrin::RenderBufferFlag::CONSTANT;
        record->paramsBuffer = worker->device->createBuffer(desc);
        record->depthReadSet = std::make_unique<FramebufferPairDescriptorSet>(worker->device);
        record->depthWriteSet = std::make_unique<FramebufferPairDescriptorSet>(worker->device);
        pairRecords_.push_back(std::move(record));
    }
    return *pairRecords_[pairRecordCount_ - 1];
}

// Fills the pair's constants and descriptors, then walks its projections and draw calls in order.
// Each projection settles a view placement that its draws share; each draw appends one entry to
// renderIndices_ and one to instructions_, and the record keeps only the indices of its own
// instructions. The targets may be absent, in which case dummy textures take their place in the
// descriptors.
void FramebufferRenderer::recordFramebufferPair(const PairParams& p) {
    PairRecord& record = nextPairRecord(p.worker);
    const ResolutionScale scale{p.resolutionScale[0], p.resolutionScale[1]};

    const FramebufferParams fbParams =
        framebufferParams(p.targetWidth, p.targetHeight, scale.x, scale.y, p.horizontalMisalignment);
    if (record.paramsBuffer != nullptr) {
        if (void* mapped = record.paramsBuffer->map(0, nullptr)) {
            std::memcpy(mapped, &fbParams, sizeof(fbParams));
            record.paramsBuffer->unmap(0, nullptr);
        }
    }

    TargetFramebuffer* target = p.targetFramebuffer;
    RenderTarget* colorTarget = target != nullptr ? target->colorTarget : nullptr;
    RenderTarget* depthTarget = target != nullptr ? target->depthTarget : nullptr;
    ferrin::RenderTexture* colorInput = colorTarget != nullptr ? colorTarget->getTexture() : dummyColorTexture_.get();
    ferrin::RenderTextureView* colorInputView =
        colorTarget != nullptr ? colorTarget->getTextureView() : dummyColorView_.get();
    for (FramebufferPairDescriptorSet* set : {record.depthReadSet.get(), record.depthWriteSet.get()}) {
        ferrin::RenderDescriptorSet* descriptors = set->get();
        if (descriptors == nullptr) {
            continue;
        }
        descriptors->setBuffer(set->FbParams, record.paramsBuffer.get(), sizeof(FramebufferParams), nullptr, nullptr);
        descriptors->setTexture(set->colorInput, colorInput, ferrin::RenderTextureLayout::SHADER_READ, colorInputView);
        // Only the read set binds the pair's own depth as background. The write set gets the
        // dummy, so the depth texture is not bound as shader input while draws write to it.
        const bool readsTarget = set == record.depthReadSet.get() && depthTarget != nullptr;
        descriptors->setTexture(set->gBackgroundDepth,
                                readsTarget ? depthTarget->texture.get() : dummyDepthTexture_.get(),
                                ferrin::RenderTextureLayout::DEPTH_READ,
                                readsTarget ? depthTarget->textureView.get() : dummyDepthView_.get());
    }

    const RasterShaderUber* uber = p.shaderCache != nullptr ? p.shaderCache->getUberShader() : nullptr;
    // Without an uber shader the layout and noise pipelines from an earlier call stay in place.
    if (uber != nullptr) {
        uberPipelineLayout_ = uber->pipelineLayout();
        noisePipelines_[0] = uber->postBlendNoiseAddPipeline();
        noisePipelines_[1] = uber->postBlendNoiseSubtractPipeline();
        noisePipelines_[2] = uber->postBlendNoiseNegativePipeline();
    }
    Workload& workload = *p.workload;

    // The record may come from the pool with an earlier pair's lists, which must go before new
    // ones are added.
    record.instructionLists.clear();
    record.groups.clear();
    record.targetFramebuffer = target;

    const FramebufferPair& pair = workload.framebufferPairs[p.pairIndex];
    const FixedRect& pairRect = pair.rectArea;
    const AspectAdjustment aspect = aspectAdjustment(pairRect, p.sourceAspectRatio, p.targetAspectRatio);
    const float inverseFactor = 1.0f / aspect.factor;

    const float W = scale.x * static_cast<float>(p.fbWidth);
    const float H = static_cast<float>(p.targetHeight);
    record.viewport = {0.0f, 0.0f, W, H, 0.0f, 1.0f};
    const float halfWidth = W / 2.0f;
    // Half a pixel in clip units: clip space is 2 wide, so one pixel of a target W wide spans 2 /
    // W.
    const float pixelOffset[2] = {1.0f / W, -1.0f / H};
    // The space left on each side when the image is as wide as the vertical scale alone would make
    // it. With fbWidth 320 and a scale of 4 × 3, W is 1280, the image 960 and the margin 160;
    // wideScale below is then 0.75.
    const float margin = W / 2.0f - scale.y * static_cast<float>(p.fbWidth) / 2.0f;
    const float wideScale = scale.y / scale.x;

    const bool wideFlag = zanth::widescreen::task_wide_flag.load(std::memory_order_relaxed) != 0;
    const bool splitFlag = zanth::widescreen::task_split_flag.load(std::memory_order_relaxed) != 0;
    // The first count is 0 while the wide flag is off; the one passed to pairHasBands ignores the
    // flag, since that function receives it separately.
    const uint32_t split = splitScreenHalves(pair, workload, pairRect, true);
    const bool bands = pairHasBands(splitFlag, wideFlag, aspect.factor, splitScreenHalves(pair, workload, pairRect, false));
    const int debugInterval = widescreenDebugInterval();
    const bool hasColor = colorTarget != nullptr;
    const bool colorIs32Bit = pair.colorImage.siz == 3;
    const int32_t misalignment = static_cast<int32_t>(p.horizontalMisalignment);

    std::vector<uint32_t> list;
    uint32_t recorded = 0;
    uint32_t compactedCount = 0;
    // Index of the open vertex test in instructions_, or -1 when no section is open. An index is
    // kept rather than a pointer because push_back may move the instructions.
    int64_t section = -1;
    // The budget runs across projections: with a budget of 5, projections of 3 and 4 draws record
    // 3 and then 2.
    for (uint32_t pi = 0; pi < pair.projectionCount && recorded < p.drawCallBudget; ++pi) {
        const Projection& projection = pair.projections[pi];
        if (projection.scissor.isEmpty()) {
            continue;
        }
        float screenScale[2] = {1.0f, 1.0f};
        float screenOffset[2] = {pixelOffset[0], pixelOffset[1]};
        // A section never carries over into the next projection, even without a closing draw call.
        section = -1;
        float viewHScale = inverseFactor;
        ferrin::RenderViewport projectionViewport;
        if (projection.usesRSP()) {
            const FixedRect view = projectionView(projection, workload);
            const FixedRect clipped = view.intersection(projection.scissor);
            const uint16_t origin = projectionOrigin(projection, workload);
            const ViewPlacement placement = placeView(clipped, pairRect, origin, split, wideFlag);
            if (placement.countsView) {
                zanth::widescreen::renderer_counters.views.fetch_add(1, std::memory_order_relaxed);
            }
            if (debugInterval >= 1) {
                // Only the projection at index 0 advances the count; later ones read it, so the
                // lines of one pair share the same decision on whether they are due.
                const uint64_t count = pi == 0 ? countWidescreenDebugPair() : widescreenDebugPairCount();
                if (widescreenDebugDue(count, debugInterval)) {
                    WidescreenDebugLine line;
                    line.pairRect = pairRect;
                    line.ratio = aspect.ratio;
                    line.sourceAspectRatio = p.sourceAspectRatio;
                    line.adjust = aspect.adjust;
                    line.projectionIndex = pi;
                    line.projectionKind = static_cast<int32_t>(projection.type);
                    line.drawCallCount = projection.drawCallCount;
                    line.scissor = projection.scissor;
                    line.view = view;
                    line.origin = origin;
                    line.covers = placement.covers;
                    line.horizontal = placement.horizontal;
                    line.wide = placement.wide;
                    writeWidescreenDebugLine(line);
                }
            }
            // A view that is not wide is squeezed horizontally by wideScale to keep its
            // proportions, and an origin moves it from the centre towards its anchor. A wide view
            // keeps the scale 1 and fills the width.
            if (!placement.wide) {
                screenScale[0] = wideScale;
                if (origin < NoOrigin) {
                    screenOffset[0] =
                        anchoredScreenOffsetX(origin, margin, p.extensionWeight, halfWidth, pixelOffset[0]);
                }
                viewHScale = inverseFactor;
            } else {
                viewHScale = 1.0f;
            }
            // Kept for the draws below, whose scissors are clamped to it when the projection uses
            // the RSP.
            projectionViewport =
                viewportFromFixedRect(view, scale, p.fbWidth, viewHScale, p.extensionWeight, 0.0f, origin, origin);
        }

        for (uint32_t di = 0; di < projection.drawCallCount && recorded < p.drawCallBudget; ++di, ++recorded) {
            const DrawCall& d = projection.drawCalls[di];
            // Pushed once per draw, as is the instruction at the end of the loop body, so the two
            // arrays grow in step. A continue between the two pushes would shift the later entries
            // against each other.
            renderIndices_.push_back({d.index, d.faceIndexStart, d.tileIndex, d.tileCount, d.highlightColor});
            Instruction instruction;
            instruction.screenScale[0] = screenScale[0];
            instruction.screenScale[1] = screenScale[1];
            instruction.screenOffset[0] = screenOffset[0];
            instruction.screenOffset[1] = screenOffset[1];
            const uint16_t rectLeftOrigin = d.rectHorizontalOrigin;
            // Despite its name, this field serves as the origin of the right edge: it goes into
            // the right-origin argument of the rectangle helpers, as scissorVerticalOrigin does
            // for the scissor.
            const uint16_t rectRightOrigin = d.rectVerticalOrigin;
            if (isFillCycle(d.otherModeH)) {
                instruction.type = InstructionType::Clear;
                // A highlight colour overrides the draw's own fill colour. Otherwise the target
                // decides how the fill is read: as 16-bit depth in the first lane when there is no
                // colour target, else as a 32-bit or 16-bit colour by the image's size code.
                if (d.highlightColor != 0) {
                    instruction.fillValue = toArray(rgba32ToFloat4(d.highlightColor));
                } else if (!hasColor) {
                    instruction.fillValue = {depth16ToFloat(static_cast<uint16_t>(d.fillColor)), 0.0f, 0.0f, 0.0f};
                } else if (colorIs32Bit) {
                    instruction.fillValue = toArray(rgba32ToFloat4(d.fillColor));
                } else {
                    instruction.fillValue = toArray(rgba16ToFloat4(static_cast<uint16_t>(d.fillColor)));
                }
                const FillPlacement fill =
                    placeFill(d.rect, rectLeftOrigin, pairRect, split, wideFlag, bands, hasColor);
                if (fill.countsFill) {
                    zanth::widescreen::renderer_counters.fills.fetch_add(1, std::memory_order_relaxed);
                }
                // A band needs a second rectangle: the same area, always compressed, with no left
                // origin but with the draw's right origin. The main rectangle below is still set
                // for the same instruction.
                if (fill.band) {
                    instruction.hasSecondClearRect = true;
                    instruction.secondClearRect = scissorFromFixedRect(d.rect, scale, p.fbWidth, inverseFactor,
                                                                       p.extensionWeight, misalignment, NoOrigin,
                                                                       rectRightOrigin);
                    zanth::widescreen::renderer_counters.bands.fetch_add(1, std::memory_order_relaxed);
                }
                // The misalignment is applied only together with the compression; a stretched fill
                // uses scale 1 and no shift.
                instruction.clearRect = scissorFromFixedRect(
                    d.rect, scale, p.fbWidth, fill.compress ? inverseFactor : 1.0f, p.extensionWeight,
                    fill.compress ? misalignment : 0, rectLeftOrigin, rectRightOrigin);
            } else if (d.vertexTestMode == 1) {
                // Opens a section: the draws that follow take their indices from the compacted
                // range that starts at dstIndexStart. The source starts three indices, one
                // triangle, after the draw's own first index. The index count starts at 0 and is
                // raised as draws join the section.
                instruction.type = InstructionType::VertexTestZ;
                instruction.vertexTest.resolutionScale[0] = scale.x;
                instruction.vertexTest.resolutionScale[1] = scale.y;
                instruction.vertexTest.vertexIndex = d.vertexTestIndex;
                instruction.vertexTest.srcIndexStart = d.faceIndexStart + 3;
                instruction.vertexTest.dstIndexStart = compactedCount;
                instruction.vertexTest.indexCount = 0;
                // The instruction is pushed only at the end of the loop body, so the present size
                // is the index it will get.
                section = static_cast<int64_t>(instructions_.size());
            } else if (d.vertexTestMode == 2) {
                // Closes the section. An empty instruction is still pushed, which keeps
                // renderIndices_ and instructions_ in step.
                instruction.type = InstructionType::None;
                section = -1;
            } else {
                instruction.description = d.shaderDescription;
                instruction.pipeline =
                    p.shaderCache != nullptr ? p.shaderCache->pipelineFor(d.shaderDescription, p.ubershadersOnly)
                                             : nullptr;
                instruction.triangleCount = d.triangleCount;
                instruction.flags = section >= 0 ? InstructionInSection : 0;
                float hScale = inverseFactor;
                float offset = 0.0f;
                switch (projection.type) {
                case Projection::Perspective:
                case Projection::Orthographic:
                    instruction.type = InstructionType::DrawIndexed;
                    // Inside a section the draw reads from the compacted indices, at the count
                    // reached before it is added below. With the count at 0, draws of 10 and 4
                    // triangles start at 0 and 30, and the test ends with 42 indices.
                    instruction.first = section >= 0 ? compactedCount : d.faceIndexStart;
                    hScale = viewHScale;
                    break;
                case Projection::Rectangle: {
                    instruction.type = InstructionType::DrawRect;
                    instruction.first = d.rawFaceIndexStart;
                    const bool compress = compressesRectangle(d.rectAdjustMode, samplesFramebuffer(d, workload),
                                                              d.rect, rectLeftOrigin, rectRightOrigin, pairRect);
                    // The scale and offset chosen here also shape the scissor further down, so a
                    // rectangle and its scissor are squeezed and shifted alike.
                    hScale = compress ? inverseFactor : 1.0f;
                    offset = compress ? p.horizontalMisalignment : 0.0f;
                    const ferrin::RenderViewport rectViewport =
                        viewportFromFixedRect(d.rect, scale, p.fbWidth, hScale, p.extensionWeight, offset,
                                              rectLeftOrigin, rectRightOrigin);
                    // Replaces the projection's screen transform with one made from the
                    // rectangle's own viewport, which is why rectangles skip the pixel transform
                    // below.
                    const ScreenTransform transform = rectangleScreenTransform(rectViewport, W, H);
                    std::memcpy(instruction.screenScale, transform.scale, sizeof(transform.scale));
                    std::memcpy(instruction.screenOffset, transform.offset, sizeof(transform.offset));
                    instruction.flags |= postBlendNoiseFlags(d.shaderDescription.omL, d.shaderDescription.omH,
                                                             p.postBlendNoise, p.postBlendNoiseNegative);
                    break;
                }
                default:
                    // Raw draws keep the compressed hScale set before the switch and read the raw
                    // face indices, even inside a section.
                    instruction.type = InstructionType::DrawRaw;
                    instruction.first = d.rawFaceIndexStart;
                    break;
                }
                // Combines the projection's placement with the conversion from pixels. The view is
                // copied out first because the result is written back to the same instruction
                // fields.
                if (instruction.type != InstructionType::DrawRect) {
                    ScreenTransform view;
                    std::memcpy(view.scale, instruction.screenScale, sizeof(view.scale));
                    std::memcpy(view.offset, instruction.screenOffset, sizeof(view.offset));
                    const float resolutionScale[2] = {scale.x, scale.y};
                    const ScreenTransform transform = pixelScreenTransform(resolutionScale, W, H, view);
                    std::memcpy(instruction.screenScale, transform.scale, sizeof(transform.scale));
                    std::memcpy(instruction.screenOffset, transform.offset, sizeof(transform.offset));
                }
                instruction.scissor =
                    scissorFromFixedRect(d.scissor, scale, p.fbWidth, hScale, p.extensionWeight,
                                         static_cast<int32_t>(offset), d.scissorHorizontalOrigin, d.scissorVerticalOrigin);
                if (projection.usesRSP()) {
                    // The clamp to the viewport comes before the clamp to the target, which
                    // applies to these draws and to those without the RSP.
                    instruction.scissor = clampScissorToViewport(projectionViewport, instruction.scissor);
                    if (section >= 0) {
                        // Reaches back to the test that opened the section, so its index count
                        // covers the draws recorded so far. The compacted count moves on by the
                        // same amount, which keeps a later section's destination clear of this
                        // one.
                        instructions_[static_cast<size_t>(section)].vertexTest.indexCount += 3 * d.triangleCount;
                        compactedCount += 3 * d.triangleCount;
                    }
                }
                instruction.scissor = clampScissorToTarget(instruction.scissor);
            }
            list.push_back(static_cast<uint32_t>(instructions_.size()));
            instructions_.push_back(instruction);
        }
    }
    // The pair forms a single list and a single group that holds the list's index, 0 after the
    // clearing above. A pair that recorded nothing leaves both empty.
    if (!list.empty()) {
        record.groups.push_back(static_cast<uint32_t>(record.instructionLists.size()));
        record.instructionLists.push_back(std::move(list));
    }
}

} // namespace Lumara
