/*
 * Places successive ranges in one mapped buffer by advancing `used`. Each map() starts over at
 * offset 0. Since reserve() may swap in another buffer, `buffer` and `mapped` must be read after
 * it returns, not before.
 */
#include "ui/upload_buffer.h"

#include <limits>

namespace zanthui {

UploadBuffer UploadBuffer::create(ferrin::RenderDevice& device, std::uint32_t capacity) {
    UploadBuffer upload;
    upload.buffer = device.createBuffer({capacity, ferrin::RenderHeapType::UPLOAD,
                                         ferrin::RenderBufferFlag::VERTEX | ferrin::RenderBufferFlag::INDEX});
    upload.capacity = upload.buffer != nullptr ? capacity : 0;
    return upload;
}

void UploadBuffer::map() {
    if (buffer != nullptr && mapped == nullptr) mapped = static_cast<std::uint8_t*>(buffer->map(0, nullptr));
    used = 0;
}

void UploadBuffer::unmap() {
    if (buffer != nullptr && mapped != nullptr) buffer->unmap(0, nullptr);
    mapped = nullptr;
}

bool UploadBuffer::reserve(ferrin::RenderDevice& device, std::uint32_t bytes,
                           std::vector<UploadBuffer>& retired, std::uint32_t& offset) {
    // Summed in 64 bits, so a total past 4 GiB cannot wrap and seem to fit.
    const std::uint64_t needed = std::uint64_t(used) + bytes;
    if (needed > capacity) {
        const std::uint64_t grown = needed + needed / 2;
        if (grown > std::numeric_limits<std::uint32_t>::max()) return false;
        UploadBuffer replacement = create(device, static_cast<std::uint32_t>(grown));
        if (replacement.buffer == nullptr) return false;
        replacement.map();
        if (replacement.mapped == nullptr) return false;
        // Swapped only once the replacement is mapped, so a failure leaves this buffer as it was.
        // With 600 of 1000 bytes used, 600 more give 1800 bytes and offset 0.
        std::swap(*this, replacement);
        // What was written stays for the GPU; only the CPU's view goes.
        replacement.unmap();
        retired.push_back(std::move(replacement));
    }
    offset = used;
    used += bytes;
    return true;
}

} // namespace zanthui
