// libFuzzer entry: any bytes as a texture pack's image through the texture cache's loader (PNG and
// DDS), on a render device that records instead of drawing. A texture it makes must have a size and
// a mip count the upload could hold.
#include "lumara/textures/texture_cache.h"
#include "tests/support/recording_device.h"

#include "ferrin/render_command_queue.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A device per input: its journal of the objects made would grow over a long run.
    ferrin_recording::RecordingDevice device;
    std::unique_ptr<ferrin::RenderCommandQueue> queue = device.createCommandQueue(ferrin::RenderCommandListType::DIRECT);
    std::unique_ptr<ferrin::RenderCommandList> list = queue->createCommandList();
    std::unique_ptr<ferrin::RenderBuffer> upload;
    list->begin();
    std::unique_ptr<Lumara::Texture> texture =
        Lumara::TextureCache::loadTextureFromBytes(&device, list.get(), data, size, upload);
    list->end();
    if (texture && (texture->width == 0 || texture->height == 0 || texture->mipmaps == 0)) std::abort();
    return 0;
}
