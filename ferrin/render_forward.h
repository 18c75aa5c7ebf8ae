// Forward declarations of the render interface's twenty abstract classes, for headers that only
// pass them around.
#pragma once

namespace ferrin {

class RenderInterface;
class RenderDevice;
class RenderCommandQueue;
class RenderCommandList;
class RenderSwapChain;
class RenderDescriptorSet;
class RenderBuffer;
class RenderTexture;
class RenderPool;
class RenderQueryPool;
class RenderFramebuffer;
class RenderShader;
class RenderPipeline;
class RenderCommandFence;
class RenderCommandSemaphore;
class RenderBufferFormattedView;
class RenderTextureView;
class RenderAccelerationStructure;
class RenderSampler;
class RenderPipelineLayout;

} // namespace ferrin
