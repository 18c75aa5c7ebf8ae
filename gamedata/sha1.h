// SHA-1, used to name ROM dumps the way players and dump lists know them. The digest comes from the
// system's libcrypto, which uses the processor's SHA instructions where it has them.
#pragma once

#include <cstdint>
#include <span>

namespace zanth {

// A digest computed over data given in pieces.
class Sha1 {
public:
    Sha1();
    ~Sha1();
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;

    void update(std::span<const uint8_t> data);
    // Writes the digest as 40 lower-case hex digits and a NUL into `out`; an empty text when the
    // library could not compute it.
    void finish_hex(char (&out)[41]);

private:
    struct Context;
    Context* context_;
};

// The digest of `data`, as `Sha1::finish_hex` writes it.
void sha1_hex(std::span<const uint8_t> data, char (&out)[41]);

} // namespace zanth
