// Pieces of the chunk decoder shared by its method decoders; not for other callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zanth {

// The one failure the method decoders raise; only zanth::erz::unpack catches it.
class DecodeError {
public:
    explicit DecodeError(std::string message) : message_(std::move(message)) {}
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

} // namespace zanth

namespace zanth::erz {

// Both decoders read the packed bytes from a buffer padded with eight zero bytes
// (padded_size includes them) and append to out. They throw DecodeError.
void unpack_method1(const uint8_t* padded, size_t padded_size, uint32_t unpacked_size,
                    std::vector<uint8_t>& out);
void unpack_method2(const uint8_t* padded, size_t padded_size, uint32_t unpacked_size,
                    std::vector<uint8_t>& out);

// Appends length bytes copied from distance places back, one at a time, so that an
// overlapping copy repeats the pattern.
void append_match(std::vector<uint8_t>& out, size_t distance, size_t length);

} // namespace zanth::erz
