/*
 * Backs a buffer with a byte vector and reports misuse to the journal. Mapping hands out that
 * memory directly, and formatted views share a liveness flag with the buffer so that a wrong
 * release order is noticed.
 */
#include "tests/support/recording_buffer.h"

namespace ferrin_recording {

RecordingBuffer::RecordingBuffer(RecordingJournal& journal, const ferrin::RenderBufferDesc& bufferDesc)
    : desc(bufferDesc), bytes(bufferDesc.size), journal_(journal) {
    if (desc.size == 0) journal_.fault("createBuffer: a buffer of 0 bytes");
}

RecordingBuffer::~RecordingBuffer() {
    *alive_ = false;
    journal_.event("release buffer");
}

void* RecordingBuffer::map(std::uint32_t subresource, const ferrin::RenderRange*) {
    if (subresource != 0) journal_.fault("map: a buffer has only subresource 0");
    ++maps;
    return bytes.data();
}

void RecordingBuffer::unmap(std::uint32_t, const ferrin::RenderRange* writtenRange) {
    // A null range is accepted unchecked. An empty range passes, as does an end equal to the size,
    // since end is exclusive.
    if (writtenRange && (writtenRange->begin > writtenRange->end || writtenRange->end > bytes.size())) {
        journal_.fault("unmap: the written range lies outside the buffer");
    }
    ++unmaps;
}

std::unique_ptr<ferrin::RenderBufferFormattedView>
RecordingBuffer::createBufferFormattedView(ferrin::RenderFormat format) {
    if ((desc.flags & ferrin::RenderBufferFlag::FORMATTED) == 0) {
        journal_.fault("createBufferFormattedView: the buffer was not created FORMATTED");
    }
    return std::make_unique<RecordingBufferFormattedView>(journal_, this, alive_, format);
}

RecordingBufferFormattedView::~RecordingBufferFormattedView() {
    // Reads the shared flag and not the buffer pointer, which dangles once the buffer is gone.
    if (!*bufferAlive_) journal_.fault("a formatted view released after its buffer");
}

std::uint64_t RecordingBuffer::getDeviceAddress() const {
    // The host address of the bytes, the same one map returns.
    return reinterpret_cast<std::uint64_t>(bytes.data());
}

} // namespace ferrin_recording
