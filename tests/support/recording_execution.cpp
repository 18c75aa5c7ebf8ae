/*
 * Carries out the recorded commands that have a visible result: copies between buffers and
 * textures, and timestamps. executeCommands walks the log in order and passes each known name to
 * its function, which turns the logged pointers back into recording objects and checks them before
 * writing to their memory. Texture region copies first describe both ends as a Surface, so one
 * loop serves textures and buffer footprints alike. Bad input is reported to the journal as a
 * fault and ends that command, while the following ones still run.
 */
#include "tests/support/recording_execution.h"

#include "ferrin/render_format.h"
#include "tests/support/recording_buffer.h"
#include "tests/support/recording_objects.h"
#include "tests/support/recording_texture.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ferrin_recording {

namespace {

using ferrin::RenderTextureCopyLocation;
using ferrin::RenderTextureCopyType;

// The log keeps objects as the interface's pointers turned into const void*: they turn back into
// those before the cast to the recording class.
RecordingBuffer* bufferOf(const void* object) {
    // Null stays null, and an object of another class becomes null, so callers test for both at
    // once. The log holds const pointers but a copy has to write, hence the const_cast.
    return const_cast<RecordingBuffer*>(
        dynamic_cast<const RecordingBuffer*>(static_cast<const ferrin::RenderBuffer*>(object)));
}

RecordingTexture* textureOf(const void* object) {
    return const_cast<RecordingTexture*>(
        dynamic_cast<const RecordingTexture*>(static_cast<const ferrin::RenderTexture*>(object)));
}

// A three-dimensional block of bytes addressed in texels: a texture subresource or a placed footprint
// of a buffer. Block-compressed formats are addressed in 4×4 blocks.
struct Surface {
    // Borrowed from the texture's or buffer's byte vector, so it is valid only until that vector
    // is resized.
    std::uint8_t* bytes = nullptr;
    // Bytes available from the start of the surface, not necessarily the size of the whole buffer.
    std::uint64_t size = 0;
    // Bytes of one addressed unit: a texel, or a whole block for block-compressed formats.
    std::uint64_t unitBytes = 1;
    std::uint32_t blockSize = 1;
    std::uint64_t rowPitch = 0;
    std::uint64_t slicePitch = 0;
    // Left, top and front are zero, so right, bottom and back serve as width, height and depth.
    ferrin::RenderBox extent; // the whole surface in texels

    // Sets the layout only; locate fills in bytes, size and extent afterwards.
    static Surface of(ferrin::RenderFormat format, std::uint32_t rowTexels, std::uint32_t height) {
        Surface surface;
        surface.unitBytes = ferrin::renderFormatSize(format);
        surface.blockSize = ferrin::isBlockCompressedFormat(format) ? 4 : 1;
        // Partial blocks count as whole ones. A row of 10 texels in 4-texel blocks takes 13 / 4 =
        // 3 blocks, so with 8-byte blocks the pitch is 24 bytes. 10 rows likewise make 3 block
        // rows and a slice of 72 bytes.
        surface.rowPitch = (rowTexels + surface.blockSize - 1) / surface.blockSize * surface.unitBytes;
        surface.slicePitch = surface.rowPitch * ((height + surface.blockSize - 1) / surface.blockSize);
        return surface;
    }
};

// Fills surface for either kind of location and returns true, or records one fault and returns
// false. On false the caller must not use the surface.
bool locate(const RenderTextureCopyLocation& location, Surface& surface, RecordingJournal& journal) {
    if (location.type == RenderTextureCopyType::SUBRESOURCE) {
        RecordingTexture* texture = textureOf(location.texture);
        // Both indices are checked before subresource is called with them, and the null test comes
        // first because the others read the texture.
        if (texture == nullptr || location.subresource.mipLevel >= texture->desc.mipLevels ||
            location.subresource.arrayIndex >= texture->desc.arraySize) {
            journal.fault("copyTextureRegion: no such texture subresource");
            return false;
        }
        const std::uint32_t level = location.subresource.mipLevel;
        surface = Surface::of(texture->desc.format, texture->levelWidth(level), texture->levelHeight(level));
        // Must stay a reference: with a copy of the vector, writes to the destination would be
        // lost.
        std::vector<std::uint8_t>& bytes = texture->subresource(level, location.subresource.arrayIndex);
        surface.bytes = bytes.data();
        surface.size = bytes.size();
        surface.extent = {
            0, 0, 0, texture->levelWidth(level), texture->levelHeight(level), texture->levelDepth(level)};
        return true;
    }
    if (location.type == RenderTextureCopyType::PLACED_FOOTPRINT && location.buffer != nullptr) {
        RecordingBuffer* buffer = bufferOf(location.buffer);
        const RenderTextureCopyLocation::PlacedFootprint& footprint = location.placedFootprint;
        // An offset equal to the buffer's size passes here and leaves zero bytes, so the row check
        // in copyRegion catches it. Rejecting larger offsets keeps the subtraction for
        // surface.size from wrapping.
        if (footprint.offset > buffer->bytes.size() || footprint.rowWidth < footprint.width) {
            journal.fault(
                "copyTextureRegion: a placed footprint outside its buffer or narrower than its rows");
            return false;
        }
        // Pitch comes from rowWidth and extent from width. With a rowWidth of 256, a width of 100
        // and 4-byte texels, rows start 1024 bytes apart but only 100 texels of each can be
        // copied.
        surface = Surface::of(footprint.format, footprint.rowWidth, footprint.height);
        surface.bytes = buffer->bytes.data() + footprint.offset;
        surface.size = buffer->bytes.size() - footprint.offset;
        // A depth of 0 counts as one slice; otherwise the copy loop would have nothing to do.
        surface.extent = {0, 0, 0, footprint.width, footprint.height, std::max(1u, footprint.depth)};
        return true;
    }
    // A placed footprint with a null buffer also ends up here.
    journal.fault("copyTextureRegion: a location that is neither a subresource nor a buffer footprint");
    return false;
}

void copyRegion(const RecordedCommand& command, RecordingJournal& journal) {
    Surface destination, source;
    if (!locate(command.copyLocations[0], destination, journal) ||
        !locate(command.copyLocations[1], source, journal)) {
        return;
    }
    // Bytes are copied without conversion, so units must match in size. Different formats of equal
    // unit and block size are accepted and keep their raw bytes.
    if (destination.unitBytes != source.unitBytes || destination.blockSize != source.blockSize) {
        journal.fault("copyTextureRegion: the two ends have different texel sizes");
        return;
    }
    ferrin::RenderBox box = source.extent;
    // The logged order is left, top, front, right, bottom, back, the same as in RenderBox. Without
    // the flag, box remains the whole source.
    if (command.values[3] != 0) {
        box = {std::uint32_t(command.values[4]), std::uint32_t(command.values[5]),
               std::uint32_t(command.values[6]), std::uint32_t(command.values[7]),
               std::uint32_t(command.values[8]), std::uint32_t(command.values[9])};
    }
    const std::uint32_t dstX = std::uint32_t(command.values[0]);
    const std::uint32_t dstY = std::uint32_t(command.values[1]);
    const std::uint32_t dstZ = std::uint32_t(command.values[2]);
    // For a reversed box these unsigned differences wrap around, but the test below compares the
    // edges themselves and rejects it before the sizes are used.
    const std::uint32_t width = box.right - box.left;
    const std::uint32_t height = box.bottom - box.top;
    const std::uint32_t depth = box.back - box.front;
    // Compared in texels against both ends: a region 64 wide placed at x 200 in a destination 256
    // wide reaches 264 and is a fault.
    if (box.right < box.left || box.bottom < box.top || box.back < box.front ||
        box.right > source.extent.right || box.bottom > source.extent.bottom ||
        box.back > source.extent.back || dstX + width > destination.extent.right ||
        dstY + height > destination.extent.bottom || dstZ + depth > destination.extent.back) {
        journal.fault("copyTextureRegion: the region lies outside one of its ends");
        return;
    }
    const std::uint32_t block = source.blockSize;
    const std::uint64_t rowBytes = (width + block - 1) / block * source.unitBytes;
    for (std::uint32_t z = 0; z < depth; ++z) {
        // y advances by whole blocks because one byte row holds a block row: a height of 8 in 4×4
        // blocks makes two passes, y 0 and 4.
        for (std::uint32_t y = 0; y < height; y += block) {
            // Texel positions are divided by the block size before being scaled. Left 4 and top 8
            // with 4×4 blocks of 16 bytes and a row pitch of 256 give 2 * 256 + 1 * 16 = 528.
            const std::uint64_t from = (box.front + z) * source.slicePitch +
                                       (box.top + y) / block * source.rowPitch +
                                       box.left / block * source.unitBytes;
            const std::uint64_t to = (dstZ + z) * destination.slicePitch +
                                     (dstY + y) / block * destination.rowPitch +
                                     dstX / block * destination.unitBytes;
            // The extent check above covers texels, not memory: a footprint may describe more rows
            // than its buffer has bytes for. Rows copied before the fault stay copied.
            if (from + rowBytes > source.size || to + rowBytes > destination.size) {
                journal.fault("copyTextureRegion: a row lies outside its buffer");
                return;
            }
            // memmove, because both ends can lie in the same buffer and a row may overlap its
            // target.
            std::memmove(destination.bytes + to, source.bytes + from, rowBytes);
        }
    }
}

void copyBufferRegion(const RecordedCommand& command, RecordingJournal& journal) {
    RecordingBuffer* destination = bufferOf(command.objects[0]);
    RecordingBuffer* source = bufferOf(command.objects[1]);
    const std::uint64_t dstOffset = command.values[0];
    const std::uint64_t srcOffset = command.values[1];
    const std::uint64_t size = command.values[2];
    if (destination == nullptr || source == nullptr) {
        journal.fault("copyBufferRegion: a missing buffer");
        return;
    }
    // Each offset is tested first so that the subtraction cannot wrap, and sizes are compared with
    // the room left rather than added up, which could overflow. In a 100-byte buffer, offset 90
    // with size 20 fails because only 10 bytes remain.
    if (dstOffset > destination->bytes.size() || size > destination->bytes.size() - dstOffset ||
        srcOffset > source->bytes.size() || size > source->bytes.size() - srcOffset) {
        journal.fault("copyBufferRegion: the region lies outside a buffer");
        return;
    }
    std::memmove(destination->bytes.data() + dstOffset, source->bytes.data() + srcOffset, size);
}

void copyBuffer(const RecordedCommand& command, RecordingJournal& journal) {
    RecordingBuffer* destination = bufferOf(command.objects[0]);
    RecordingBuffer* source = bufferOf(command.objects[1]);
    if (destination == nullptr || source == nullptr || destination->bytes.size() != source->bytes.size()) {
        journal.fault("copyBuffer: the buffers are missing or differ in size");
        return;
    }
    // Sizes are equal at this point, so the destination keeps its length.
    destination->bytes = source->bytes;
}

void copyTexture(const RecordedCommand& command, RecordingJournal& journal) {
    RecordingTexture* destination = textureOf(command.objects[0]);
    RecordingTexture* source = textureOf(command.objects[1]);
    // Format sizes are compared rather than formats, so equally sized formats copy as raw bytes.
    if (destination == nullptr || source == nullptr || destination->desc.width != source->desc.width ||
        destination->desc.height != source->desc.height ||
        destination->desc.mipLevels != source->desc.mipLevels ||
        destination->desc.arraySize != source->desc.arraySize ||
        ferrin::renderFormatSize(destination->desc.format) != ferrin::renderFormatSize(source->desc.format)) {
        journal.fault("copyTexture: the textures are missing or differ in shape");
        return;
    }
    for (std::uint32_t slice = 0; slice < source->desc.arraySize; ++slice) {
        for (std::uint32_t level = 0; level < source->desc.mipLevels; ++level) {
            destination->subresource(level, slice) = source->subresource(level, slice);
        }
    }
}

void writeTimestamp(const RecordedCommand& command, RecordingJournal& journal, std::uint64_t& clock) {
    auto* pool = const_cast<RecordingQueryPool*>(dynamic_cast<const RecordingQueryPool*>(
        static_cast<const ferrin::RenderQueryPool*>(command.objects[0])));
    const std::uint64_t index = command.values[0];
    if (pool == nullptr || index >= pool->written.size()) {
        journal.fault("writeTimestamp: no such query");
        return;
    }
    // The clock is advanced before it is stored, so the first timestamp of a new device is 1. A
    // rejected query returns earlier and uses up no tick.
    pool->written[index] = ++clock;
}

} // namespace

// The clock belongs to the caller and is passed by reference, so timestamps keep rising from one
// list to the next.
void executeCommands(const std::vector<RecordedCommand>& commands, RecordingJournal& journal,
                     std::uint64_t& timestampClock) {
    for (const RecordedCommand& command : commands) {
        // Names without a branch fall through silently and are not faults. A new command with an
        // effect needs a branch here, spelled as it is recorded.
        if (command.name == "copyBufferRegion") {
            copyBufferRegion(command, journal);
        } else if (command.name == "copyBuffer") {
            copyBuffer(command, journal);
        } else if (command.name == "copyTextureRegion") {
            copyRegion(command, journal);
        } else if (command.name == "copyTexture") {
            copyTexture(command, journal);
        } else if (command.name == "writeTimestamp") {
            writeTimestamp(command, journal, timestampClock);
        }
    }
}

} // namespace ferrin_recording
