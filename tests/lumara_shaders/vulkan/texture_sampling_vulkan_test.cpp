// The raster pass's texture sampling on lavapipe with validation on. A replacement of four times the
// console texture's size, drawn at one
// replacement texel per pixel, under each of the tile's modes: clamp, mirror, mask, the tile's shift
// with its origin, and the filter's half shift. The ubershader and our specialised module must agree
// byte for byte, and both must match a reference worked out on the CPU the console's way: the console
// texel the coordinate falls in (clamped, masked or mirrored by the console's rules), then the block
// of replacement texels that texel stands for (read backwards in a mirrored period). A replacement's
// mip chain, and the console's texture LOD over a draw's tiles.
#include "compute_pass_fixture.h"
#include "raster_draw.h"
#include "raster_modules.h"

#include "lumara/frame/draw_data_records.h"
#include "lumara/shaders/raster_descriptor_sets.h"
#include "lumara/shaders/raster_shader.h"
#include "lumara/shaders/raster_shader_uber.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace ferrin_test {
namespace texture_sampling_vulkan_test {

using ferrin::RenderFormat;
using ferrin::RenderTextureLayout;
using Lumara::RasterShader;
using Lumara::ShaderDescription;

constexpr int consoleSize = 4;                  // the console's texture: 4 x 4 texels
constexpr int factor = 4;                       // replacement texels per console texel
constexpr int replacementSize = consoleSize * factor;
constexpr std::uint32_t target = 32;            // pixels; one replacement texel per pixel
constexpr float firstTexel = -2.0f;             // the console coordinate at the target's left edge
constexpr std::uint32_t noDither = 3u << 6;

// Every replacement texel a colour of its own.
std::array<std::uint8_t, 4> replacementTexel(int x, int y) {
    return {std::uint8_t(x * 16 + 8), std::uint8_t(y * 16 + 8), std::uint8_t((x * 7 + y * 3) & 0xFF), 255};
}

struct Mode {
    const char* name;
    std::uint32_t clampMirror; // cms and cmt: bit 0 mirror, bit 1 clamp
    std::uint32_t mask;        // texels, 0 none
    float shiftScale;
    float origin;              // uls and ult in texels
    bool halfShift;            // bilinear, with the filter offset half a console texel
};

const Mode modes[] = {
    {"clamp", 2, 0, 1.0f, 0.0f, false},
    {"mirror", 1, 2, 1.0f, 0.0f, false},
    {"mask", 0, 2, 1.0f, 0.0f, false},
    {"shift and origin", 0, 4, 0.5f, 1.0f, false},
    {"half shift", 0, 2, 1.0f, 0.0f, true},
};

// The replacement texel that image texel j (of the tile, origin 0) reads on one axis, the console's way.
int consoleAxis(const Mode& mode, int j) {
    int texel = j >= 0 ? j / factor : -((-j + factor - 1) / factor);
    int sub = j - texel * factor;
    const bool clamped = (mode.clampMirror & 2u) != 0 || mode.mask == 0;
    if (clamped && texel < 0) {
        texel = 0;
        sub = 0;
    }
    if (clamped && texel > consoleSize - 1) {
        texel = consoleSize - 1;
        sub = factor - 1;
    }
    if (mode.mask != 0) {
        const int m = int(mode.mask);
        const int period = texel >= 0 ? texel / m : -((-texel + m - 1) / m);
        texel -= period * m;
        if ((mode.clampMirror & 1u) != 0 && (period & 1) != 0) {
            texel = m - 1 - texel;
            sub = factor - 1 - sub;
        }
    }
    return texel * factor + sub;
}

// The expected colour of pixel (x, y): the coordinate at its centre in image texels, then a point
// sample, or a bilinear blend of four texels around it moved back by half a console texel.
std::array<float, 4> expected(const Mode& mode, std::uint32_t x, std::uint32_t y) {
    const auto imageCoordinate = [&](std::uint32_t pixel) {
        const double uv = firstTexel + (pixel + 0.5) / factor;
        return (uv * mode.shiftScale - mode.origin) * factor;
    };
    const double s = imageCoordinate(x), t = imageCoordinate(y);
    std::array<float, 4> color{};
    if (!mode.halfShift) {
        const auto texel = replacementTexel(consoleAxis(mode, int(std::floor(s))), consoleAxis(mode, int(std::floor(t))));
        for (int c = 0; c < 4; ++c) color[c] = texel[c] / 255.0f;
        return color;
    }
    const double cs = s - 0.5 * factor, ct = t - 0.5 * factor;
    const int s0 = int(std::floor(cs)), t0 = int(std::floor(ct));
    const double fs = cs - s0, ft = ct - t0;
    for (int corner = 0; corner < 4; ++corner) {
        const int ds = corner & 1, dt = corner >> 1;
        const auto texel = replacementTexel(consoleAxis(mode, s0 + ds), consoleAxis(mode, t0 + dt));
        const double weight = (ds ? fs : 1 - fs) * (dt ? ft : 1 - ft);
        for (int c = 0; c < 4; ++c) color[c] += float(weight * texel[c] / 255.0);
    }
    return color;
}

// TEXEL0 passed through, one cycle, no blending; point sampling or bilinear.
ShaderDescription description(const Mode& mode) {
    using namespace Lumara::RenderFlag;
    ShaderDescription d;
    // Colour (0 - 0) * 0 + TEXEL0 and alpha (0 - 0) * 0 + TEXEL0, in both cycles.
    d.ccL = 8u << 20 | 16u << 15 | 7u << 12 | 7u << 9 | 8u << 5 | 16u;
    d.ccH = 8u << 28 | 8u << 24 | 7u << 21 | 7u << 18 | 1u << 15 | 7u << 12 | 1u << 9 | 1u << 6 | 7u << 3 | 1u;
    d.omH = noDither | (mode.halfShift ? 2u << 12 : 0u);
    d.omL = 0;
    d.flags = SmoothShade | UsesTexel0 | (mode.halfShift ? LinearFiltering : 0u);
    return d;
}

class TextureSamplingTest : public ComputePassTest {
protected:
    void SetUp() override {
        ComputePassTest::SetUp();
        const bool raytracing = device_->getCapabilities().raytracing;
        common_ = std::make_unique<Lumara::RasterCommonDescriptorSet>(device_.get(), *library_, raytracing);
        textures_ = std::make_unique<Lumara::TextureArrayDescriptorSet>(device_.get(), 4);
        tmem_ = std::make_unique<Lumara::TextureArrayDescriptorSet>(device_.get(), 4);
        pair_ = std::make_unique<Lumara::FramebufferPairDescriptorSet>(device_.get());

        std::vector<std::uint8_t> image;
        for (int y = 0; y < replacementSize; ++y) {
            for (int x = 0; x < replacementSize; ++x) {
                const auto texel = replacementTexel(x, y);
                image.insert(image.end(), texel.begin(), texel.end());
            }
        }
        replacement_ = uploadedTexture(replacementSize, replacementSize, RenderFormat::R8G8B8A8_UNORM, image.data(),
                                       image.size());
        textures_->get()->setTexture(textures_->gTextures, replacement_.get(), RenderTextureLayout::SHADER_READ,
                                     nullptr);
        const std::vector<float> depth(target * target, 0.0f);
        background_ = uploadedTexture(target, target, RenderFormat::R32_FLOAT, depth.data(), depth.size() * 4);
        pair_->get()->setTexture(pair_->gBackgroundDepth, background_.get(), RenderTextureLayout::SHADER_READ,
                                 nullptr);
        const std::uint8_t tmemBytes[16] = {};
        tmemTexture_ = device_->createTexture(
            textureDesc(ferrin::RenderTextureDimension::TEXTURE_1D, 16, 1, RenderFormat::R8_UINT));
        upload(tmemTexture_.get(), 16, 1, RenderFormat::R8_UINT, tmemBytes, sizeof(tmemBytes));
        tmem_->get()->setTexture(tmem_->gTMEM, tmemTexture_.get(), RenderTextureLayout::SHADER_READ, nullptr);

        const std::uint32_t frameParams[4] = {0, 0, 0x3F800000u, 0};
        buffers_.push_back(filledBuffer(*device_, frameParams, sizeof(frameParams), ferrin::RenderBufferFlag::CONSTANT));
        common_->get()->setBuffer(common_->FrParams, buffers_.back().get(), sizeof(frameParams), nullptr, nullptr);
        const float fbParams[8] = {float(target), float(target), 1.0f, 1.0f, 0.0f};
        buffers_.push_back(filledBuffer(*device_, fbParams, sizeof(fbParams), ferrin::RenderBufferFlag::CONSTANT));
        pair_->get()->setBuffer(pair_->FbParams, buffers_.back().get(), sizeof(fbParams), nullptr, nullptr);
        const Lumara::RDPParams rdp{};
        structured(&rdp, sizeof(rdp), common_->instanceRDPParams);

        // One console tile and one replacement tile per mode; draw i samples tile i.
        constexpr std::size_t count = std::size(modes);
        Lumara::RDPTile tiles[count]{};
        Lumara::GPUTile gpuTiles[count]{};
        std::uint32_t indices[count][5] = {};
        for (std::size_t i = 0; i < count; ++i) {
            const Mode& mode = modes[i];
            tiles[i].shiftScaleS = tiles[i].shiftScaleT = mode.shiftScale;
            tiles[i].uls = tiles[i].ult = mode.origin * 4.0f;
            tiles[i].lrs = tiles[i].lrt = (mode.origin + consoleSize - 1) * 4.0f;
            tiles[i].cms = tiles[i].cmt = mode.clampMirror | (mode.mask == 0 ? 2u : 0u);
            tiles[i].maskWidth = tiles[i].maskHeight = mode.mask;
            gpuTiles[i].tcScale[0] = gpuTiles[i].tcScale[1] = float(factor);
            gpuTiles[i].ulScale[0] = gpuTiles[i].ulScale[1] = float(factor);
            gpuTiles[i].texelMask[0] = gpuTiles[i].texelMask[1] = 0xFFFFFFFFu;
            gpuTiles[i].textureDimensions[0] = gpuTiles[i].textureDimensions[1] = float(replacementSize);
            gpuTiles[i].textureDimensions[2] = 1.0f;
            gpuTiles[i].flags = Lumara::GPUTile::ownResolutionFlag | (mode.halfShift ? Lumara::GPUTile::halfShiftFlag : 0u);
            indices[i][2] = std::uint32_t(i);
            indices[i][3] = 1;
        }
        structured(tiles, sizeof(tiles), common_->RDPTiles, sizeof(Lumara::RDPTile));
        structured(gpuTiles, sizeof(gpuTiles), common_->GPUTiles, sizeof(Lumara::GPUTile));
        structured(indices, sizeof(indices), common_->instanceRenderIndices, 20);

        // One triangle over the target; the coordinate runs from firstTexel over target / factor texels.
        const float span = 2.0f * target / factor;
        const float positions[3][4] = {{-1, 1, 0.5f, 1}, {3, 1, 0.5f, 1}, {-1, -3, 0.5f, 1}};
        const float uvs[3][2] = {{firstTexel, firstTexel}, {firstTexel + span, firstTexel}, {firstTexel, firstTexel + span}};
        float colors[3][4] = {};
        positions_ = filledBuffer(*device_, positions, sizeof(positions), ferrin::RenderBufferFlag::VERTEX);
        uvs_ = filledBuffer(*device_, uvs, sizeof(uvs), ferrin::RenderBufferFlag::VERTEX);
        colors_ = filledBuffer(*device_, colors, sizeof(colors), ferrin::RenderBufferFlag::VERTEX);

        uber_ = std::make_unique<Lumara::RasterShaderUber>(device_.get(), ferrin::RenderShaderFormat::SPIRV,
                                                           Lumara::Multisampling(), *library_, 2);
        uber_->waitForPipelineCreation();
        ASSERT_TRUE(parseRasterModules(modules_));
    }

    void TearDown() override {
        uber_.reset();
        buffers_.clear();
        positions_.reset();
        uvs_.reset();
        colors_.reset();
        replacement_.reset();
        tmemTexture_.reset();
        background_.reset();
        pair_.reset();
        tmem_.reset();
        textures_.reset();
        common_.reset();
        ComputePassTest::TearDown();
    }

    void structured(const void* data, std::uint32_t bytes, std::uint32_t index, std::uint32_t stride = 0) {
        buffers_.push_back(filledBuffer(*device_, data, bytes, ferrin::RenderBufferFlag::STORAGE));
        const ferrin::RenderBufferStructuredView view{stride != 0 ? stride : bytes, 0};
        common_->get()->setBuffer(index, buffers_.back().get(), bytes, &view, nullptr);
    }

    // Draws the triangle with the pipeline; answers the RGBA8 pixels.
    std::vector<std::uint8_t> draw(const ShaderDescription& description, const ferrin::RenderPipeline* pipeline,
                                   std::uint32_t renderIndex) {
        structured(&description, sizeof(description), common_->DynamicRenderParams);
        ColorDepthTarget color = colorDepthTarget(*device_, target, target, RenderFormat::R8G8B8A8_UNORM);
        const ferrin::RenderTextureBarrier barriers[] = {{color.texture.get(), RenderTextureLayout::COLOR_WRITE},
                                                         {color.depth.get(), RenderTextureLayout::DEPTH_WRITE}};
        list_->barriers(ferrin::RenderBarrierStage::GRAPHICS, nullptr, 0, barriers, 2);
        list_->setFramebuffer(color.framebuffer.get());
        list_->clearColor(0, {0.0f, 0.0f, 0.0f, 0.0f}, nullptr, 0);
        list_->clearDepth(true, false, 1.0f, 0, nullptr, 0);
        RasterDrawInputs inputs;
        inputs.pipeline = pipeline;
        inputs.layout = uber_->pipelineLayout();
        inputs.sets[0] = common_->get();
        inputs.sets[1] = textures_->get();
        inputs.sets[2] = tmem_->get();
        inputs.sets[3] = pair_->get();
        inputs.positions = positions_.get();
        inputs.uvs = uvs_.get();
        inputs.colors = colors_.get();
        recordRasterTriangle(*list_, inputs, renderIndex, target);
        list_->setFramebuffer(nullptr);
        auto readback = readBack(color.texture.get(), target, target, RenderFormat::R8G8B8A8_UNORM,
                                 target * target * 4);
        run();
        return bufferBytes(*readback, target * target * 4);
    }

    std::unique_ptr<Lumara::RasterCommonDescriptorSet> common_;
    std::unique_ptr<Lumara::TextureArrayDescriptorSet> textures_;
    std::unique_ptr<Lumara::TextureArrayDescriptorSet> tmem_;
    std::unique_ptr<Lumara::FramebufferPairDescriptorSet> pair_;
    std::unique_ptr<ferrin::RenderTexture> replacement_, tmemTexture_, background_;
    std::unique_ptr<ferrin::RenderBuffer> positions_, uvs_, colors_;
    std::vector<std::unique_ptr<ferrin::RenderBuffer>> buffers_;
    std::unique_ptr<Lumara::RasterShaderUber> uber_;
    RasterShader::SpecializationModules modules_;
};

TEST_F(TextureSamplingTest, EveryTileModeReadsTheReplacementTexelTheConsoleTexelStandsFor) {
    for (std::uint32_t i = 0; i < std::size(modes); ++i) {
        const Mode& mode = modes[i];
        SCOPED_TRACE(mode.name);
        const ShaderDescription d = description(mode);
        RasterShader specialised(device_.get(), d, uber_->pipelineLayout(), ferrin::RenderShaderFormat::SPIRV,
                                 Lumara::Multisampling(), nullptr, modules_);
        const std::vector<std::uint8_t> viaUber = draw(d, uber_->getPipeline(false, false, false), i);
        const std::vector<std::uint8_t> viaOurs = draw(d, specialised.pipeline(), i);
        EXPECT_EQ(viaOurs, viaUber);
        int wrong = 0;
        for (std::uint32_t y = 0; y < target; ++y) {
            for (std::uint32_t x = 0; x < target; ++x) {
                const auto want = expected(mode, x, y);
                for (int c = 0; c < 4; ++c) {
                    const int got = viaUber[(y * target + x) * 4 + c];
                    const int expectedByte = int(std::lround(want[c] * 255.0f));
                    // Point samples are exact; a blend may round either way.
                    if (std::abs(got - expectedByte) > (mode.halfShift ? 1 : 0) && ++wrong <= 8) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << got << ", expected "
                                      << expectedByte;
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_TRUE(newValidationErrors().empty());
}

// A replacement with a mip chain of five flat levels (16 x 16 down to 1 x 1), its console texture
// again 4 x 4, drawn one console texel per pixel: four replacement texels per pixel, so a point sample
// reads level 2; a tile read at 2^1.5 replacement texels per pixel blends levels 1 and 2 evenly.
TEST_F(TextureSamplingTest, AMipChainShowsTheLevelsItsSizeOnScreenCallsFor) {
    const std::array<std::uint8_t, 4> levelColors[5] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}};
    ferrin::RenderTextureDesc desc = textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, replacementSize,
                                                 replacementSize, RenderFormat::R8G8B8A8_UNORM);
    desc.mipLevels = 5;
    auto chain = device_->createTexture(desc);
    toLayout(chain.get(), RenderTextureLayout::COPY_DEST, ferrin::RenderBarrierStage::COPY);
    for (std::uint32_t level = 0; level < 5; ++level) {
        const std::uint32_t side = replacementSize >> level;
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t i = 0; i < side * side; ++i) bytes.insert(bytes.end(), levelColors[level].begin(), levelColors[level].end());
        buffers_.push_back(filledBuffer(*device_, bytes.data(), bytes.size(), ferrin::RenderBufferFlag::NONE));
        ferrin::RenderTextureCopyLocation destination = subresource(chain.get());
        destination.subresource.mipLevel = level;
        list_->copyTextureRegion(destination, footprint(buffers_.back().get(), side, side, RenderFormat::R8G8B8A8_UNORM), 0, 0, 0,
                                 nullptr);
    }
    toLayout(chain.get(), RenderTextureLayout::SHADER_READ, ferrin::RenderBarrierStage::GRAPHICS);
    run();
    textures_->get()->setTexture(textures_->gTextures, chain.get(), RenderTextureLayout::SHADER_READ, nullptr);

    // Tile 0 at one console texel per pixel, point sampled; tile 1 at 2^-0.5 of that, bilinear.
    Lumara::RDPTile tiles[2]{};
    Lumara::GPUTile gpuTiles[2]{};
    for (int i = 0; i < 2; ++i) {
        tiles[i].shiftScaleS = tiles[i].shiftScaleT = i == 0 ? 1.0f : std::sqrt(0.5f);
        tiles[i].lrs = tiles[i].lrt = (consoleSize - 1) * 4.0f;
        tiles[i].maskWidth = tiles[i].maskHeight = consoleSize;
        gpuTiles[i].tcScale[0] = gpuTiles[i].tcScale[1] = float(factor);
        gpuTiles[i].ulScale[0] = gpuTiles[i].ulScale[1] = float(factor);
        gpuTiles[i].texelMask[0] = gpuTiles[i].texelMask[1] = 0xFFFFFFFFu;
        gpuTiles[i].textureDimensions[0] = gpuTiles[i].textureDimensions[1] = float(replacementSize);
        gpuTiles[i].textureDimensions[2] = 5.0f;
        gpuTiles[i].flags = Lumara::GPUTile::ownResolutionFlag | Lumara::GPUTile::mipmapsFlag;
    }
    structured(tiles, sizeof(tiles), common_->RDPTiles, sizeof(Lumara::RDPTile));
    structured(gpuTiles, sizeof(gpuTiles), common_->GPUTiles, sizeof(Lumara::GPUTile));
    const float span = 2.0f * target;
    const float uvs[3][2] = {{0, 0}, {span, 0}, {0, span}};
    uvs_ = filledBuffer(*device_, uvs, sizeof(uvs), ferrin::RenderBufferFlag::VERTEX);

    for (std::uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "point sampled at level 2" : "bilinear between levels 1 and 2");
        Mode mode{"", 0, consoleSize, 1.0f, 0.0f, i == 1};
        const ShaderDescription d = description(mode);
        RasterShader specialised(device_.get(), d, uber_->pipelineLayout(), ferrin::RenderShaderFormat::SPIRV,
                                 Lumara::Multisampling(), nullptr, modules_);
        const std::vector<std::uint8_t> viaUber = draw(d, uber_->getPipeline(false, false, false), i);
        EXPECT_EQ(draw(d, specialised.pipeline(), i), viaUber);
        int wrong = 0;
        for (std::uint32_t p = 0; p < target * target; ++p) {
            for (int c = 0; c < 4; ++c) {
                const float want = i == 0 ? levelColors[2][c] : (levelColors[1][c] + levelColors[2][c]) / 2.0f;
                if (std::abs(viaUber[p * 4 + c] - want) > 2.0f && ++wrong <= 4) {
                    ADD_FAILURE() << "pixel " << p % target << "," << p / target << " channel " << c << ": "
                                  << int(viaUber[p * 4 + c]) << ", expected " << want;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    textures_->get()->setTexture(textures_->gTextures, replacement_.get(), RenderTextureLayout::SHADER_READ, nullptr);
    EXPECT_TRUE(newValidationErrors().empty());
    run();
}

// Texture LOD over three tiles, each a flat texture of its own, combined as (TEXEL1 - TEXEL0) *
// LOD_FRACTION + TEXEL0: below one texel per pixel the first tile; at three texels per pixel the
// second tile halfway (3 / 2 - 1) to the third; at eight, past the last tile, the third. At
// resolution scale 2 the same draw steps half as many texels per target pixel and picks the same.
TEST_F(TextureSamplingTest, TextureLODPicksTheConsolesTileAndLinearFraction) {
    const std::array<std::uint8_t, 4> tileColors[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    std::vector<std::unique_ptr<ferrin::RenderTexture>> flats;
    for (std::uint32_t i = 0; i < 3; ++i) {
        std::vector<std::uint8_t> bytes;
        for (int t = 0; t < 16; ++t) bytes.insert(bytes.end(), tileColors[i].begin(), tileColors[i].end());
        flats.push_back(uploadedTexture(4, 4, RenderFormat::R8G8B8A8_UNORM, bytes.data(), bytes.size()));
        textures_->get()->setTexture(textures_->gTextures + i + 1, flats.back().get(),
                                     RenderTextureLayout::SHADER_READ, nullptr);
    }
    Lumara::RDPTile tiles[3]{};
    Lumara::GPUTile gpuTiles[3]{};
    for (std::uint32_t i = 0; i < 3; ++i) {
        tiles[i].shiftScaleS = tiles[i].shiftScaleT = 1.0f;
        tiles[i].lrs = tiles[i].lrt = 3 * 4.0f;
        tiles[i].maskWidth = tiles[i].maskHeight = 4;
        gpuTiles[i].tcScale[0] = gpuTiles[i].tcScale[1] = gpuTiles[i].ulScale[0] = gpuTiles[i].ulScale[1] = 1.0f;
        gpuTiles[i].texelMask[0] = gpuTiles[i].texelMask[1] = 0xFFFFFFFFu;
        gpuTiles[i].textureIndex = i + 1;
        gpuTiles[i].textureDimensions[0] = gpuTiles[i].textureDimensions[1] = 4.0f;
        gpuTiles[i].textureDimensions[2] = 1.0f;
    }
    structured(tiles, sizeof(tiles), common_->RDPTiles, sizeof(Lumara::RDPTile));
    structured(gpuTiles, sizeof(gpuTiles), common_->GPUTiles, sizeof(Lumara::GPUTile));
    const std::uint32_t indices[5] = {0, 0, 0, 3, 0};
    structured(indices, sizeof(indices), common_->instanceRenderIndices, 20);

    using namespace Lumara::RenderFlag;
    ShaderDescription d;
    // Colour (TEXEL1 - TEXEL0) * LOD_FRACTION + TEXEL0, alpha TEXEL0, in both cycles (two-cycle mode
    // reads TEXEL1 as the draw's second texel in its first cycle).
    d.ccL = 2u << 20 | 13u << 15 | 7u << 12 | 7u << 9 | 0u << 5 | 16u;
    d.ccH = 1u << 28 | 8u << 24 | 7u << 21 | 7u << 18 | 1u << 15 | 7u << 12 | 1u << 9 | 0u << 6 | 7u << 3 | 0u;
    d.omH = 1u << 20 | 1u << 16 | noDither; // two cycles, texture LOD
    d.flags = SmoothShade | UsesTexel0 | UsesTexel1 | TextureLOD;
    RasterShader specialised(device_.get(), d, uber_->pipelineLayout(), ferrin::RenderShaderFormat::SPIRV,
                             Lumara::Multisampling(), nullptr, modules_);
    struct Case {
        float texelsPerPixel;
        float resolutionScale;
        std::array<float, 3> expected;
    };
    const Case cases[] = {{0.5f, 1.0f, {255, 0, 0}}, {3.0f, 1.0f, {0, 127.5f, 127.5f}}, {8.0f, 1.0f, {0, 0, 255}},
                          {1.5f, 2.0f, {0, 127.5f, 127.5f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.texelsPerPixel) + " texels per pixel at scale " +
                     std::to_string(c.resolutionScale));
        const float fbParams[8] = {float(target) / c.resolutionScale, float(target) / c.resolutionScale,
                                   c.resolutionScale, c.resolutionScale, 0.0f};
        buffers_.push_back(filledBuffer(*device_, fbParams, sizeof(fbParams), ferrin::RenderBufferFlag::CONSTANT));
        pair_->get()->setBuffer(pair_->FbParams, buffers_.back().get(), sizeof(fbParams), nullptr, nullptr);
        const float span = 2.0f * target * c.texelsPerPixel;
        const float uvs[3][2] = {{0, 0}, {span, 0}, {0, span}};
        uvs_ = filledBuffer(*device_, uvs, sizeof(uvs), ferrin::RenderBufferFlag::VERTEX);
        const std::vector<std::uint8_t> viaUber = draw(d, uber_->getPipeline(false, false, false), 0);
        EXPECT_EQ(draw(d, specialised.pipeline(), 0), viaUber);
        int wrong = 0;
        for (std::uint32_t p = 0; p < target * target; ++p) {
            for (int channel = 0; channel < 3; ++channel) {
                if (std::abs(viaUber[p * 4 + channel] - c.expected[channel]) > 2.0f && ++wrong <= 4) {
                    ADD_FAILURE() << "pixel " << p % target << "," << p / target << " channel " << channel << ": "
                                  << int(viaUber[p * 4 + channel]) << ", expected " << c.expected[channel];
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    for (std::uint32_t i = 0; i < 3; ++i) {
        textures_->get()->setTexture(textures_->gTextures + i + 1, replacement_.get(),
                                     RenderTextureLayout::SHADER_READ, nullptr);
    }
    EXPECT_TRUE(newValidationErrors().empty());
}

} // namespace texture_sampling_vulkan_test
} // namespace ferrin_test
