/*
 * Gathers the parts of a pipeline layout in growing arrays and links them only at the end. The
 * expected order is begin, then any number of additions, then end, after which the description can
 * be read. Additions made after end can move the arrays, so end must run again before the
 * description is used.
 */
#include "lumara/shaders/pipeline_layout_builder.h"

namespace Lumara {

void PipelineLayoutBuilder::begin(bool isLocal, bool allowInputLayout) {
    pushConstantRanges_.clear();
    samplerCopies_.clear();
    descriptorRanges_.clear();
    descriptorSetDescs_.clear();
    rangeStarts_.clear();
    // Assigning a fresh description also resets the counts and drops pointers into the arrays just
    // cleared.
    layoutDesc_ = ferrin::RenderPipelineLayoutDesc();
    layoutDesc_.isLocal = isLocal;
    layoutDesc_.allowInputLayout = allowInputLayout;
    open_ = true;
}

void PipelineLayoutBuilder::addPushConstant(const ferrin::RenderPushConstantRange& range) {
    pushConstantRanges_.push_back(range);
    layoutDesc_.pushConstantRangesCount++;
}

std::uint32_t PipelineLayoutBuilder::addDescriptorSet(const ferrin::RenderDescriptorSetDesc& setDescription) {
    const auto index = static_cast<std::uint32_t>(descriptorSetDescs_.size());
    // Records a position instead of a pointer, because later sets may make the vector reallocate.
    // With sets of 3 and 2 ranges, the starts are 0 and 3.
    rangeStarts_.push_back(static_cast<std::uint32_t>(descriptorRanges_.size()));
    descriptorSetDescs_.push_back(setDescription);
    for (std::uint32_t i = 0; i < setDescription.descriptorRangesCount; ++i) {
        ferrin::RenderDescriptorRange range = setDescription.descriptorRanges[i];
        if (range.immutableSampler != nullptr) {
            // The range refers to an array of count sampler pointers owned by the caller, so the
            // array is copied. List nodes do not move as more are added, which keeps copy.data()
            // valid until begin clears the list.
            const auto& copy =
                samplerCopies_.emplace_back(range.immutableSampler, range.immutableSampler + range.count);
            range.immutableSampler = copy.data();
        }
        descriptorRanges_.push_back(range);
    }
    layoutDesc_.descriptorSetDescsCount++;
    return index;
}

void PipelineLayoutBuilder::end() {
    if (!pushConstantRanges_.empty()) {
        layoutDesc_.pushConstantRanges = pushConstantRanges_.data();
    }
    for (std::size_t i = 0; i < descriptorSetDescs_.size(); ++i) {
        // Until this point each copied set still points at the caller's ranges. A set without
        // ranges gets null.
        descriptorSetDescs_[i].descriptorRanges =
            descriptorSetDescs_[i].descriptorRangesCount > 0 ? descriptorRanges_.data() + rangeStarts_[i] : nullptr;
    }
    if (!descriptorSetDescs_.empty()) {
        layoutDesc_.descriptorSetDescs = descriptorSetDescs_.data();
    }
    open_ = false;
}

} // namespace Lumara
