// A texture source for GPU tests that sample no texture: the renderer's slots stay empty.
#pragma once

#include "lumara/frame/texture_source.h"

#include <cstdint>

namespace ferrin_test {

class NoTextures final : public Lumara::RendererTextureSource {
public:
    void snapshot(Lumara::TextureMapSnapshot& out) override { out = Lumara::TextureMapSnapshot(); }
    bool useTexture(std::uint64_t, std::uint64_t, Lumara::TextureUse& use) override {
        use = Lumara::TextureUse();
        return false;
    }
    void holdTextures() override { ++holds; }
    void releaseTextures() override { --holds; }

    int holds = 0; // held now
};

} // namespace ferrin_test
