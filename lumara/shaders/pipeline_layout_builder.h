// Collects push-constant ranges and descriptor-set descriptions into the pipeline-layout description
// that the render device turns into a pipeline layout. The description points into the builder, so
// the builder must outlive the createPipelineLayout call that reads it; begin clears it for reuse.
#pragma once

#include "ferrin/render_descriptions.h"

#include <cstdint>
#include <list>
#include <vector>

namespace Lumara {

class PipelineLayoutBuilder {
public:
    // Empties everything and opens the builder. isLocal asks for a layout local to one shader-table
    // entry; allowInputLayout for one that admits vertex input.
    void begin(bool isLocal, bool allowInputLayout);
    void addPushConstant(const ferrin::RenderPushConstantRange& range);
    // Copies the set's description and ranges (and any immutable-sampler arrays); answers the set's
    // index.
    std::uint32_t addDescriptorSet(const ferrin::RenderDescriptorSetDesc& setDescription);
    // Points the description at the collected arrays, which may have moved while they grew.
    void end();

    const ferrin::RenderPipelineLayoutDesc& getPipelineLayoutDesc() const { return layoutDesc_; }
    bool isOpen() const { return open_; }

private:
    std::vector<ferrin::RenderPushConstantRange> pushConstantRanges_;
    std::list<std::vector<const ferrin::RenderSampler*>> samplerCopies_;
    std::vector<ferrin::RenderDescriptorRange> descriptorRanges_;
    std::vector<ferrin::RenderDescriptorSetDesc> descriptorSetDescs_;
    std::vector<std::uint32_t> rangeStarts_;
    ferrin::RenderPipelineLayoutDesc layoutDesc_;
    bool open_ = false;
};

} // namespace Lumara
