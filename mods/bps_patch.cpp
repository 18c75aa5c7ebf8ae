#include "mods/bps_patch.h"

#include "zip/crc32.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace vexil::mods {

namespace {

constexpr int patch_ok = 0;
constexpr int patch_invalid = 1;
constexpr int patch_wrong_source = 2;
// Larger numbers name nothing a patch could address; refusing them keeps every sum in range.
constexpr std::uint64_t number_limit = std::uint64_t{1} << 48;
constexpr std::size_t checksums_size = 12;

enum ActionKind { source_read = 0, target_read = 1, source_copy = 2, target_copy = 3 };

class PatchReader {
public:
    explicit PatchReader(std::span<const std::uint8_t> patch) : patch_(patch) {}

    std::size_t position() const { return position_; }
    std::size_t left() const { return patch_.size() - position_; }
    const std::uint8_t* here() const { return patch_.data() + position_; }
    void skip(std::size_t count) { position_ += count; }

    // Seven bits a byte, lowest first; bit 7 ends the number. Each further byte also adds the
    // weight it starts at, so that every value has exactly one encoding.
    bool number(std::uint64_t& value) {
        value = 0;
        std::uint64_t shift = 1;
        for (;;) {
            if (position_ >= patch_.size()) {
                return false;
            }
            const std::uint8_t byte = patch_[position_++];
            value += (byte & 0x7Fu) * shift;
            if ((byte & 0x80u) != 0) {
                return value <= number_limit;
            }
            shift <<= 7;
            if (shift > number_limit) {
                return false;
            }
            value += shift;
        }
    }

    // Half the number, negative when it is odd.
    bool signed_number(std::int64_t& value) {
        std::uint64_t raw = 0;
        if (!number(raw)) {
            return false;
        }
        const auto magnitude = static_cast<std::int64_t>(raw >> 1);
        value = (raw & 1) != 0 ? -magnitude : magnitude;
        return true;
    }

    std::uint32_t le32() {
        const std::uint8_t* p = here();
        position_ += 4;
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }

private:
    std::span<const std::uint8_t> patch_;
    std::size_t position_ = 0;
};

// The state the actions share: the result so far and the two copy positions.
struct Builder {
    std::span<const std::uint8_t> source;
    std::vector<std::uint8_t> result;
    std::uint64_t target_size = 0;
    std::int64_t source_position = 0;
    std::int64_t target_position = 0;

    // Grows the result by `length` bytes for an action to fill; null beyond the declared size.
    std::uint8_t* grow(std::uint64_t length) {
        if (length > target_size - result.size()) {
            return nullptr;
        }
        result.resize(result.size() + static_cast<std::size_t>(length));
        return result.data() + result.size() - length;
    }
};

// Appends `length` bytes of the result starting at `from`, byte for byte: a copy that overlaps its
// own output repeats the bytes between `from` and the output. Once one such period is out, the
// output is copied onto itself in doubling pieces, which gives the same bytes.
void repeat_result(std::uint8_t* out, const std::uint8_t* from, std::uint64_t length) {
    const auto gap = static_cast<std::uint64_t>(out - from);
    if (gap >= length) {
        std::memcpy(out, from, length);
        return;
    }
    std::memcpy(out, from, gap);
    for (std::uint64_t done = gap; done < length;) {
        const std::uint64_t piece = std::min(done, length - done);
        std::memcpy(out + done, out, piece);
        done += piece;
    }
}

bool perform_action(PatchReader& reader, Builder& builder) {
    std::uint64_t word = 0;
    if (!reader.number(word)) {
        return false;
    }
    const std::uint64_t length = (word >> 2) + 1;
    const std::size_t at = builder.result.size();
    const auto source_size = static_cast<std::int64_t>(builder.source.size());
    const auto kind = static_cast<ActionKind>(word & 3);
    // Where the bytes come from: the source, the patch, or (target copy) the result itself, which
    // may move as it grows.
    const std::uint8_t* from = nullptr;
    std::size_t result_from = 0;
    std::int64_t offset = 0;
    switch (kind) {
    case source_read:
        if (at > builder.source.size() || length > builder.source.size() - at) {
            return false;
        }
        from = builder.source.data() + at;
        break;
    case target_read:
        if (length > reader.left()) {
            return false;
        }
        from = reader.here();
        reader.skip(static_cast<std::size_t>(length));
        break;
    case source_copy: {
        if (!reader.signed_number(offset)) {
            return false;
        }
        const std::int64_t position = builder.source_position += offset;
        if (position < 0 || position > source_size ||
            length > static_cast<std::uint64_t>(source_size - position)) {
            return false;
        }
        from = builder.source.data() + position;
        builder.source_position += static_cast<std::int64_t>(length);
        break;
    }
    case target_copy: {
        if (!reader.signed_number(offset)) {
            return false;
        }
        const std::int64_t position = builder.target_position += offset;
        if (position < 0 || static_cast<std::uint64_t>(position) >= at) {
            return false;
        }
        result_from = static_cast<std::size_t>(position);
        builder.target_position += static_cast<std::int64_t>(length);
        break;
    }
    }
    std::uint8_t* out = builder.grow(length);
    if (out == nullptr) {
        return false;
    }
    if (kind == target_copy) {
        repeat_result(out, builder.result.data() + result_from, length);
    } else {
        std::memcpy(out, from, length);
    }
    return true;
}

int apply(std::span<const std::uint8_t> source, std::span<const std::uint8_t> patch,
          std::vector<std::uint8_t>& target) {
    if (patch.size() < 4 || std::memcmp(patch.data(), "BPS1", 4) != 0) {
        return patch_invalid;
    }
    PatchReader reader(patch);
    reader.skip(4);
    std::uint64_t source_size = 0;
    std::uint64_t target_size = 0;
    std::uint64_t metadata_size = 0;
    if (!reader.number(source_size) || !reader.number(target_size) || !reader.number(metadata_size) ||
        metadata_size >= reader.left()) {
        return patch_invalid;
    }
    reader.skip(static_cast<std::size_t>(metadata_size));
    if (source_size != source.size()) {
        return patch_wrong_source;
    }
    if (target_size > bps_target_limit) {
        return patch_invalid;
    }
    Builder builder{source, {}, target_size};
    builder.result.reserve(static_cast<std::size_t>(target_size));
    const std::size_t actions_end = patch.size() > checksums_size ? patch.size() - checksums_size : 0;
    while (reader.position() < actions_end) {
        if (!perform_action(reader, builder)) {
            return patch_invalid;
        }
    }
    if (reader.left() != checksums_size) {
        return patch_invalid;
    }
    const std::uint32_t source_crc = reader.le32();
    const std::uint32_t target_crc = reader.le32();
    const std::uint32_t patch_crc = reader.le32();
    if (source_crc != crc32(source) || target_crc != crc32(builder.result) ||
        patch_crc != crc32(patch.first(patch.size() - 4))) {
        return patch_invalid;
    }
    target = std::move(builder.result);
    return patch_ok;
}

} // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    return zanth::zip::crc32(bytes);
}

int apply_bps_patch(std::span<const std::uint8_t> source, std::span<const std::uint8_t> patch,
                    std::vector<std::uint8_t>& target) {
    try {
        return apply(source, patch, target);
    } catch (const std::bad_alloc&) {
        return patch_invalid;
    }
}

} // namespace vexil::mods
