// Shaders, pipeline layouts and pipelines. A pipeline is created whole from its description record.
#pragma once

#include "ferrin/render_records.h"

#include <string>

namespace ferrin {

class RenderShader {
public:
    virtual ~RenderShader() = default;

    // Room for a back end that finishes a shader after creation; both back ends finish it at
    // creation, so this does nothing there.
    virtual void prepare() = 0;
};

class RenderPipelineLayout {
public:
    virtual ~RenderPipelineLayout() = default;
};

class RenderPipeline {
public:
    virtual ~RenderPipeline() = default;

    // A debug name (no effect on Vulkan).
    virtual void setName(const std::string& name) const = 0;
    // Compute and graphics pipelines: index 0 whatever the name; ray tracing: the index of the named
    // shader group.
    virtual RenderPipelineProgram getProgram(const std::string& name) const = 0;
};

} // namespace ferrin
