// Buffers of the recording device: real memory behind map, whatever the heap, so that a test can
// read what was written and what the executed copies moved.
#pragma once

#include "ferrin/render_buffer.h"
#include "ferrin/render_descriptions.h"
#include "tests/support/recording_journal.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ferrin_recording {

class RecordingBuffer final : public ferrin::RenderBuffer {
public:
    RecordingBuffer(RecordingJournal& journal, const ferrin::RenderBufferDesc& desc);
    ~RecordingBuffer() override;

    void* map(std::uint32_t subresource, const ferrin::RenderRange* readRange) override;
    void unmap(std::uint32_t subresource, const ferrin::RenderRange* writtenRange) override;
    std::unique_ptr<ferrin::RenderBufferFormattedView>
    createBufferFormattedView(ferrin::RenderFormat format) override;
    void setName(const std::string& bufferName) override { name = bufferName; }
    std::uint64_t getDeviceAddress() const override;

    const ferrin::RenderBufferDesc desc;
    std::vector<std::uint8_t> bytes; // desc.size bytes, zeroed at creation
    std::string name;
    std::atomic<std::uint32_t> maps{0};   // map calls so far
    std::atomic<std::uint32_t> unmaps{0}; // unmap calls so far

private:
    RecordingJournal& journal_;
    // Cleared when the buffer goes; its views hold it to notice that they outlived the buffer, which
    // a real device's views must never do.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class RecordingBufferFormattedView final : public ferrin::RenderBufferFormattedView {
public:
    RecordingBufferFormattedView(RecordingJournal& journal, const RecordingBuffer* viewedBuffer,
                                 std::shared_ptr<const bool> bufferAlive, ferrin::RenderFormat viewFormat)
        : buffer(viewedBuffer), format(viewFormat), journal_(journal), bufferAlive_(std::move(bufferAlive)) {}
    ~RecordingBufferFormattedView() override;

    const RecordingBuffer* const buffer;
    const ferrin::RenderFormat format;

private:
    RecordingJournal& journal_;
    std::shared_ptr<const bool> bufferAlive_;
};

} // namespace ferrin_recording
