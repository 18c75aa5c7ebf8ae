/*
 * Computes SHA-1 through OpenSSL's EVP interface, in pieces or in one call, and writes it as 40
 * lowercase hex digits. One flag carries a failure in set-up or update through to the end, where
 * the result is then an empty string.
 */
#include "gamedata/sha1.h"

#include <openssl/evp.h>

#include <cstdio>

namespace zanth {

struct Sha1::Context {
    EVP_MD_CTX* digest = EVP_MD_CTX_new();
    bool good = digest != nullptr && EVP_DigestInit_ex(digest, EVP_sha1(), nullptr) == 1;
};

Sha1::Sha1() : context_(new Context) {}

Sha1::~Sha1() {
    EVP_MD_CTX_free(context_->digest);
    delete context_;
}

void Sha1::update(std::span<const uint8_t> data) {
    if (context_->good && !data.empty())
        context_->good = EVP_DigestUpdate(context_->digest, data.data(), data.size()) == 1;
}

void Sha1::finish_hex(char (&out)[41]) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    out[0] = '\0';
    if (!context_->good || EVP_DigestFinal_ex(context_->digest, digest, &length) != 1 || length != 20) return;
    // The digest is finalised, so later updates are skipped and a second finish yields an empty
    // string.
    context_->good = false;
    for (unsigned i = 0; i < 20; ++i) std::snprintf(out + 2 * i, 3, "%02x", digest[i]);
}

void sha1_hex(std::span<const uint8_t> data, char (&out)[41]) {
    Sha1 sha1;
    sha1.update(data);
    sha1.finish_hex(out);
}

} // namespace zanth
