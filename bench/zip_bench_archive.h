// A 64 MiB sample entry and a one-entry zip archive around it, for the benchmarks that read zip
// entries against their codec's own one-shot call.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace bench_zip {

using Bytes = std::vector<std::uint8_t>;

// This comes to 67,108,864 bytes, which fits both zlib's 32-bit lengths and the 32-bit size fields
// of a zip header, so the narrowing casts below lose nothing.
constexpr std::size_t entry_size = 64u << 20;

// Text-like data: words of a small vocabulary in random order, which deflates about 3:1.
inline Bytes sample_data() {
    static const char* const words[] = {"mod ",     "patch ",  "texture ", "pack ",       "zip ",    "entry ",
                                        "deflate ", "stream ", "frame ",   "0x80000000 ", "vertex ", "\n"};
    // The fixed seed makes each run produce the same bytes, so timings stay comparable.
    std::mt19937 random(64);
    Bytes data;
    // The loop can overshoot by at most 10 bytes, when the 11-character word is added at
    // entry_size - 1, so 16 spare bytes avoid a reallocation.
    data.reserve(entry_size + 16);
    while (data.size() < entry_size) {
        const char* word = words[random() % std::size(words)];
        data.insert(data.end(), word, word + std::char_traits<char>::length(word));
    }
    // Cuts the last word where it runs past the exact size.
    data.resize(entry_size);
    return data;
}

// A negative `window_bits` gives raw deflate, the form a zip entry of method 8 holds; a positive
// one up to 15 adds the zlib wrapper.
inline Bytes deflate_with(const Bytes& data, int window_bits) {
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the stream's settings, so it is asked for after the initialisation.
    // With that much room, a single Z_FINISH call can complete the stream.
    Bytes out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Little-endian, as zip requires: 0x04034B50 in 4 bytes becomes 50 4B 03 04. `bytes` must not
// exceed 4, since shifting a 32-bit value by 32 is undefined.
inline void put(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One entry "data.bin" packed by `method` (8 deflate, 93 Zstandard): local header, data, central record,
// end record.
inline Bytes single_entry_zip(const Bytes& data, const Bytes& packed, std::uint32_t method) {
    const std::string name = "data.bin";
    // Zip stores the checksum of the unpacked bytes, not of `packed`.
    const auto crc = static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
    Bytes zip;
    put(zip, 0x04034B50, 4);
    for (std::uint32_t field : {20u, 0u, method, 0u, 0u}) put(zip, field, 2);
    put(zip, crc, 4);
    put(zip, static_cast<std::uint32_t>(packed.size()), 4);
    put(zip, static_cast<std::uint32_t>(data.size()), 4);
    put(zip, static_cast<std::uint32_t>(name.size()), 2);
    put(zip, 0, 2);
    zip.insert(zip.end(), name.begin(), name.end());
    zip.insert(zip.end(), packed.begin(), packed.end());
    // The end record needs this offset, so it is taken before the central record is appended: 30
    // header bytes, 8 of name, then the packed size.
    const auto directory = static_cast<std::uint32_t>(zip.size());
    put(zip, 0x02014B50, 4);
    for (std::uint32_t field : {20u, 20u, 0u, method, 0u, 0u}) put(zip, field, 2);
    put(zip, crc, 4);
    put(zip, static_cast<std::uint32_t>(packed.size()), 4);
    put(zip, static_cast<std::uint32_t>(data.size()), 4);
    for (std::uint32_t field : {static_cast<std::uint32_t>(name.size()), 0u, 0u, 0u, 0u}) put(zip, field, 2);
    put(zip, 0, 4);
    // The local header's offset, zero because the archive begins with it.
    put(zip, 0, 4);
    zip.insert(zip.end(), name.begin(), name.end());
    const auto directory_size = static_cast<std::uint32_t>(zip.size()) - directory;
    put(zip, 0x06054B50, 4);
    for (std::uint32_t field : {0u, 0u, 1u, 1u}) put(zip, field, 2);
    put(zip, directory_size, 4);
    put(zip, directory, 4);
    put(zip, 0, 2);
    return zip;
}

} // namespace bench_zip
