// Decoder for the packed chunks in which the game keeps its main code image: a
// container with an 18-byte header ("ERZ" or "RNC" magic) and one of two methods.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zanth::erz {

// Container header as the decoder read it. Callers zero-initialise it before the call.
struct Header {
    uint32_t method;
    uint32_t unpacked_size;
    uint32_t packed_size;
    uint16_t unpacked_crc;
    uint16_t packed_crc;
    bool packed_crc_ok;   // set only when CRC checking was asked for
    bool unpacked_crc_ok; // set only when CRC checking was asked for
};

// Decodes one container into out (emptied first). On success out holds at least
// unpacked_size bytes and may hold more. A CRC mismatch is not a failure: it only
// leaves the matching flag false. On failure error holds the reason.
bool unpack(const uint8_t* data, size_t size, std::vector<uint8_t>& out, Header& header, std::string& error,
            bool check_crc);

// CRC-16/ARC: reflected polynomial 0xA001, initial value 0, no final XOR.
uint16_t crc16(const uint8_t* data, size_t length);

} // namespace zanth::erz
