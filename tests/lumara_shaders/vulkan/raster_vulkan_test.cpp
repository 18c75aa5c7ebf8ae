// The raster pass on lavapipe with validation on: the ubershader's eight pipelines and three noise
// pipelines, and single-triangle scenes whose colours are worked out from the console's combiner
// formula (a - b) * c + d and blender formula (P * A + M * B) / (A + B) at pixel centres, with
// alpha compare and a mirrored tile mask among them, tiles read from raw TMEM bytes (RGBA16, IA8
// and a 4-bit palette tile, odd rows word-swapped) checked against texels worked out by hand, and
// coverage: multiplied by alpha, read by the blender, written to memory's alpha or added to it. Every
// scene is drawn three ways that must give the same image: the ubershader reading the words from its
// buffer, our specialised module, and the unspecialised module with the five words handed to the
// driver as specialisation constants (the driver's own specialisation as an outside oracle).
#include "compute_pass_fixture.h"
#include "raster_draw.h"
#include "raster_modules.h"

#include "ferrin/render_descriptor_set.h"
#include "lumara/frame/draw_data_records.h"
#include "lumara/shaders/raster_descriptor_sets.h"
#include "lumara/shaders/raster_shader.h"
#include "lumara/shaders/raster_shader_uber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace ferrin_test {
namespace raster_vulkan_test {

using ferrin::RenderFormat;
using ferrin::RenderTextureLayout;
using Lumara::RasterShader;
using Lumara::ShaderDescription;

constexpr std::uint32_t size = 4;      // the target; the texture is 2 x 2, each texel covering 2 x 2 pixels
constexpr std::uint32_t forceBlend = 1u << 14;
// The other mode's coverage bits: the destination (clamp 0, wrap 1, full 2, save 3 in bits 8-9),
// coverage times alpha and alpha from coverage.
constexpr std::uint32_t coverageWrap = 1u << 8, coverageFull = 2u << 8, coverageSave = 3u << 8;
constexpr std::uint32_t coverageTimesAlpha = 1u << 12, alphaFromCoverage = 1u << 13;
constexpr std::uint32_t noDither = 3u << 6; // RGB dither off in the other mode's high word

using Color = std::array<float, 4>;

// The draw's constants and inputs, shared by every scene.
const Color prim = {0.2f, 0.4f, 0.6f, 0.25f};
const Color env = {0.2f, 0.4f, 0.6f, 1.0f};
const Color shade = {0.5f, 0.25f, 1.0f, 0.5f};
const Color fog = {0.0f, 1.0f, 0.5f, 1.0f};
const Color memoryColor = {1.0f, 0.0f, 0.5f, 1.0f};
const float alphaThreshold = 0.3f; // the blend colour's alpha
const std::uint8_t texels[2][2][4] = {{{255, 0, 0, 255}, {0, 255, 0, 128}}, {{0, 0, 255, 64}, {255, 255, 255, 0}}};

Color texel(std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* t = texels[y / 2][x / 2];
    return {t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f, t[3] / 255.0f};
}

// Raw TMEM: three 2 x 2 tiles of one 8-byte line per row. An odd row's bytes sit with its two 32-bit
// words swapped, so the words it must not read hold a decoy (0xEE).
constexpr std::uint32_t tmemSize = 4096;
constexpr std::uint32_t rgba16Address = 0, ia8Address = 16, ci4Address = 32;
constexpr std::uint32_t tlutRGBA16 = 0x8000; // the other mode's palette bits: RGBA16 entries
constexpr std::uint32_t palette = 1;

std::vector<std::uint8_t> tmemBytes() {
    std::vector<std::uint8_t> tmem(tmemSize, 0xEE);
    // RGBA16 5-5-5-1 words, high byte first: green, red / grey (16 of 31, alpha 0), blue.
    const std::uint8_t rgba16[2][4] = {{0x07, 0xC1, 0xF8, 0x01}, {0x84, 0x20, 0x00, 0x3F}};
    std::memcpy(&tmem[rgba16Address], rgba16[0], 4);
    std::memcpy(&tmem[rgba16Address + 12], rgba16[1], 4);
    // IA8: intensity in the high nibble, alpha in the low.
    const std::uint8_t ia8[2][2] = {{0xF8, 0x3C}, {0x90, 0x0F}};
    std::memcpy(&tmem[ia8Address], ia8[0], 2);
    std::memcpy(&tmem[ia8Address + 12], ia8[1], 2);
    // CI4: two indices per byte, the first in the high nibble; palette 1's entries are 8 bytes apart
    // from 2048 + 128, each an RGBA16 word.
    tmem[ci4Address] = 0x25;
    tmem[ci4Address + 12] = 0xAF;
    const std::pair<std::uint32_t, std::uint16_t> entries[] = {
        {2, 0x07C1}, {5, 0xF801}, {10, 0x8420}, {15, 0x003F}};
    for (const auto& [index, word] : entries) {
        tmem[2048 + (palette << 7) + (index << 3)] = std::uint8_t(word >> 8);
        tmem[2048 + (palette << 7) + (index << 3) + 1] = std::uint8_t(word);
    }
    return tmem;
}

// The tiles' texels by hand: 5-bit channels widen as (c << 3) | (c >> 2), 4-bit ones as (n << 4) | n.
const std::uint8_t rgba16Texels[2][2][4] = {{{0, 255, 0, 255}, {255, 0, 0, 255}},
                                            {{132, 132, 132, 0}, {0, 0, 255, 255}}};
const std::uint8_t ia8Texels[2][2][4] = {{{255, 255, 255, 136}, {51, 51, 51, 204}},
                                         {{153, 153, 153, 0}, {0, 0, 0, 255}}};

std::function<Color(std::uint32_t, std::uint32_t)> texelsOf(const std::uint8_t (&table)[2][2][4]) {
    return [&table](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* t = table[y / 2][x / 2];
        return Color{t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f, t[3] / 255.0f};
    };
}

float clamp01(float v) {
    return std::min(std::max(v, 0.0f), 1.0f);
}

// The combine words: the first word holds a and c of both cycles with the alpha a and c of the
// first; the second b and d of both cycles with the remaining alpha inputs.
struct CombineCycle {
    std::uint32_t a, b, c, d, aa, ab, ac, ad;
};

ShaderDescription combineWords(const CombineCycle& first, const CombineCycle& second) {
    ShaderDescription d;
    d.ccL = first.a << 20 | first.c << 15 | first.aa << 12 | first.ac << 9 | second.a << 5 | second.c;
    d.ccH = first.b << 28 | second.b << 24 | second.aa << 21 | second.ac << 18 | first.d << 15 |
            first.ab << 12 | first.ad << 9 | second.d << 6 | second.ab << 3 | second.ad;
    return d;
}

std::uint32_t blenderFirst(std::uint32_t p, std::uint32_t a, std::uint32_t m, std::uint32_t b) {
    return p << 30 | a << 26 | m << 22 | b << 18;
}
std::uint32_t blenderSecond(std::uint32_t p, std::uint32_t a, std::uint32_t m, std::uint32_t b) {
    return p << 28 | a << 24 | m << 20 | b << 16;
}

struct Scene {
    const char* name;
    ShaderDescription description;
    std::function<Color(std::uint32_t x, std::uint32_t y)> expected;
    std::uint32_t renderIndex = 0; // 0 samples tile 0, 1 the mirrored tile 1, 2 to 4 the raw TMEM tiles
    float memoryAlpha = memoryColor[3]; // memory's coverage before the draw
};

// A texel's coverage in eighths when multiplied by an alpha in 8 bits, rounded to the nearest.
std::uint32_t coverageTimes(long alpha) {
    return (8u * std::uint32_t(alpha) + 127u) / 255u;
}

std::vector<Scene> scenes() {
    using namespace Lumara::RenderFlag;
    // Selectors: colour a 1 TEXEL0, 3 PRIM, 5 ENV, 6 ONE; b 5 ENV, 8 zero; c 3 PRIM, 4 SHADE; d 5 ENV,
    // 7 zero; alpha 0 COMBINED, 1 TEXEL0, 3 PRIM, 4 SHADE, 7 zero.
    const CombineCycle primitive{6, 8, 3, 7, 7, 7, 7, 3};
    const CombineCycle texelEnvShade{1, 5, 4, 5, 1, 7, 4, 7};
    const CombineCycle combinedShade{0, 8, 4, 7, 7, 7, 7, 0};
    // (0 - 0) * 0 + TEXEL0 for colour and alpha.
    const CombineCycle texelPassed{8, 8, 16, 1, 7, 7, 7, 1};
    std::vector<Scene> list;

    ShaderDescription flat = combineWords(primitive, primitive);
    flat.omH = 0u << 20 | noDither;
    flat.omL = blenderFirst(0, 0, 0, 0);
    flat.flags = SmoothShade;
    list.push_back({"one cycle: (1 - 0) * PRIM + 0, no blend", flat, [](std::uint32_t, std::uint32_t) {
                        return Color{prim[0], prim[1], prim[2], 1.0f};
                    }});

    ShaderDescription textured = combineWords(texelEnvShade, texelEnvShade);
    textured.omH = 0u << 20 | noDither;
    textured.omL = blenderFirst(0, 0, 0, 0);
    textured.flags = UsesTexel0; // flat shading: the flat colour is the shade
    list.push_back({"one cycle: (TEXEL0 - ENV) * SHADE + ENV", textured, [](std::uint32_t x, std::uint32_t y) {
                        const Color t = texel(x, y);
                        Color c;
                        for (int i = 0; i < 3; ++i) c[i] = clamp01((t[i] - env[i]) * shade[i] + env[i]);
                        c[3] = 1.0f; // memory's alpha holds the pixel's full coverage
                        return c;
                    }});

    ShaderDescription memoryMix = combineWords(primitive, primitive);
    memoryMix.omH = 0u << 20 | noDither;
    memoryMix.omL = forceBlend | blenderFirst(0, 0, 1, 0); // pixel * alpha + memory * (1 - alpha)
    memoryMix.flags = SmoothShade;
    list.push_back({"one cycle, force-blend: the blender's memory mix", memoryMix,
                    [](std::uint32_t, std::uint32_t) {
                        Color c;
                        for (int i = 0; i < 3; ++i) c[i] = prim[i] * prim[3] + memoryColor[i] * (1.0f - prim[3]);
                        c[3] = 1.0f;
                        return c;
                    }});

    ShaderDescription fogged = combineWords(primitive, combinedShade);
    fogged.omH = 1u << 20 | noDither;
    // First cycle: fog * shade alpha + pixel * (1 - shade alpha); second: that * alpha + memory * (1 - alpha).
    fogged.omL = forceBlend | blenderFirst(3, 2, 0, 0) | blenderSecond(0, 0, 1, 0);
    fogged.flags = SmoothShade;
    list.push_back({"two cycles: COMBINED * SHADE, fog then the memory mix", fogged,
                    [](std::uint32_t, std::uint32_t) {
                        Color c;
                        for (int i = 0; i < 3; ++i) {
                            const float combined = prim[i] * shade[i];
                            const float withFog = fog[i] * shade[3] + combined * (1.0f - shade[3]);
                            c[i] = withFog * prim[3] + memoryColor[i] * (1.0f - prim[3]);
                        }
                        c[3] = 1.0f;
                        return c;
                    }});
    ShaderDescription compared = combineWords(texelPassed, texelPassed);
    compared.omH = 0u << 20 | noDither;
    compared.omL = blenderFirst(0, 0, 0, 0) | 1u; // alpha compare against the blend colour's alpha
    compared.flags = SmoothShade | UsesTexel0;
    list.push_back({"alpha compare drops texels below the blend colour's alpha", compared,
                    [](std::uint32_t x, std::uint32_t y) {
                        const Color t = texel(x, y);
                        return t[3] < alphaThreshold ? memoryColor : Color{t[0], t[1], t[2], 1.0f};
                    }});

    // Copy mode writes the texel's own alpha, so these show the texels whole.
    ShaderDescription mirrored = combineWords(texelPassed, texelPassed);
    mirrored.omH = 2u << 20 | noDither;
    mirrored.omL = blenderFirst(0, 0, 0, 0);
    mirrored.flags = SmoothShade | UsesTexel0;
    list.push_back({"a mirrored two-texel mask in S: texel columns 0, 1, 1, 0", mirrored,
                    [](std::uint32_t x, std::uint32_t y) {
                        const std::uint32_t columns[4] = {0, 1, 1, 0};
                        return texel(2 * columns[x], y);
                    },
                    1});

    ShaderDescription raw = mirrored;
    list.push_back({"raw TMEM: RGBA16", raw, texelsOf(rgba16Texels), 2});
    list.push_back({"raw TMEM: IA8", raw, texelsOf(ia8Texels), 3});
    raw.omH |= tlutRGBA16;
    list.push_back({"raw TMEM: 4-bit palette indices, RGBA16 entries", raw, texelsOf(rgba16Texels), 4});

    // Coverage times TEXEL0 * PRIM alpha: the combined alpha in eighths.
    const CombineCycle texelTimesPrimAlpha{8, 8, 16, 1, 1, 7, 3, 7};
    const auto texelCoverage = [](std::uint32_t x, std::uint32_t y) {
        return coverageTimes(std::lround(texels[y / 2][x / 2][3] * prim[3]));
    };

    // Texture edges: that coverage is the blender's alpha against memory; a texel of alpha 0 leaves
    // no coverage and is not drawn.
    ShaderDescription edge = combineWords(texelTimesPrimAlpha, texelTimesPrimAlpha);
    edge.omH = 0u << 20 | noDither;
    edge.omL = forceBlend | coverageTimesAlpha | alphaFromCoverage | blenderFirst(0, 0, 1, 0);
    edge.flags = SmoothShade | UsesTexel0;
    list.push_back({"texture edge: coverage times alpha blends against memory", edge,
                    [texelCoverage](std::uint32_t x, std::uint32_t y) {
                        const std::uint32_t eighths = texelCoverage(x, y);
                        if (eighths == 0) return memoryColor;
                        const float coverage = float(eighths) / 8.0f;
                        const Color t = texel(x, y);
                        Color c;
                        for (int i = 0; i < 3; ++i)
                            c[i] = t[i] * coverage + memoryColor[i] * (1.0f - coverage);
                        c[3] = coverage;
                        return c;
                    }});

    // The same coverage written to memory.
    ShaderDescription eighths = combineWords(texelTimesPrimAlpha, texelTimesPrimAlpha);
    eighths.omH = 0u << 20 | noDither;
    eighths.omL = coverageTimesAlpha | blenderFirst(0, 0, 0, 0);
    eighths.flags = SmoothShade | UsesTexel0;
    list.push_back({"coverage times the combined alpha, written to memory", eighths,
                    [texelCoverage](std::uint32_t x, std::uint32_t y) {
                        const std::uint32_t e = texelCoverage(x, y);
                        if (e == 0) return memoryColor;
                        const Color t = texel(x, y);
                        return Color{t[0], t[1], t[2], float(e) / 8.0f};
                    }});

    // Over memory of a quarter's coverage, the primitive's quarter alpha as coverage: wrap adds it,
    // save keeps memory's, full writes all of it.
    struct Destination {
        std::uint32_t bits;
        float written;
        const char* name;
    };
    const Destination destinations[] = {
        {coverageWrap, 0.5f, "coverage wrap adds the pixel's coverage to memory's"},
        {coverageSave, 0.25f, "coverage save keeps memory's"},
        {coverageFull, 1.0f, "coverage full writes full coverage"}};
    for (const Destination& destination : destinations) {
        ShaderDescription covered = combineWords(primitive, primitive);
        covered.omH = 0u << 20 | noDither;
        covered.omL = destination.bits | coverageTimesAlpha | blenderFirst(0, 0, 0, 0);
        covered.flags = SmoothShade;
        const float written = destination.written;
        list.push_back({destination.name, covered,
                        [written](std::uint32_t, std::uint32_t) {
                            return Color{prim[0], prim[1], prim[2], written};
                        },
                        0, 0.25f});
    }
    return list;
}

class RasterTest : public ComputePassTest {
protected:
    void SetUp() override {
        ComputePassTest::SetUp();
        const bool raytracing = device_->getCapabilities().raytracing;
        common_ = std::make_unique<Lumara::RasterCommonDescriptorSet>(device_.get(), *library_, raytracing);
        textures_ = std::make_unique<Lumara::TextureArrayDescriptorSet>(device_.get(), 4);
        tmem_ = std::make_unique<Lumara::TextureArrayDescriptorSet>(device_.get(), 4);
        pair_ = std::make_unique<Lumara::FramebufferPairDescriptorSet>(device_.get());

        std::uint8_t bytes[2 * 2 * 4];
        std::memcpy(bytes, texels, sizeof(bytes));
        texture_ = uploadedTexture(2, 2, RenderFormat::R8G8B8A8_UNORM, bytes, sizeof(bytes));
        const float depth[size * size] = {};
        background_ = uploadedTexture(size, size, RenderFormat::R32_FLOAT, depth, sizeof(depth));
        textures_->get()->setTexture(textures_->gTextures, texture_.get(), RenderTextureLayout::SHADER_READ,
                                     nullptr);
        const std::vector<std::uint8_t> tmem = tmemBytes();
        tmemTexture_ = device_->createTexture(
            textureDesc(ferrin::RenderTextureDimension::TEXTURE_1D, tmemSize, 1, RenderFormat::R8_UINT));
        upload(tmemTexture_.get(), tmemSize, 1, RenderFormat::R8_UINT, tmem.data(), tmemSize);
        tmem_->get()->setTexture(tmem_->gTMEM, tmemTexture_.get(), RenderTextureLayout::SHADER_READ, nullptr);
        pair_->get()->setTexture(pair_->gBackgroundDepth, background_.get(), RenderTextureLayout::SHADER_READ,
                                 nullptr);

        const std::uint32_t frameParams[4] = {0, 0, 0x3F800000u, 0};
        frameBuffer_ = filledBuffer(*device_, frameParams, sizeof(frameParams), ferrin::RenderBufferFlag::CONSTANT);
        common_->get()->setBuffer(common_->FrParams, frameBuffer_.get(), sizeof(frameParams), nullptr, nullptr);
        const float fbParams[8] = {float(size), float(size), 1.0f, 1.0f, 0.0f};
        fbBuffer_ = filledBuffer(*device_, fbParams, sizeof(fbParams), ferrin::RenderBufferFlag::CONSTANT);
        pair_->get()->setBuffer(pair_->FbParams, fbBuffer_.get(), sizeof(fbParams), nullptr, nullptr);

        Lumara::RDPParams rdp{};
        std::memcpy(rdp.primColor, prim.data(), 16);
        std::memcpy(rdp.envColor, env.data(), 16);
        std::memcpy(rdp.fogColor, fog.data(), 16);
        rdp.blendColor[3] = alphaThreshold;
        rdpBuffer_ = structured(&rdp, sizeof(rdp), common_->instanceRDPParams);

        Lumara::RDPTile tiles[5]{};
        tiles[0].shiftScaleS = 1.0f;
        tiles[0].shiftScaleT = 1.0f;
        tiles[0].lrs = 4.0f; // 10.2: the tile is two texels wide and high
        tiles[0].lrt = 4.0f;
        // Tile 1 reads S at twice the rate through a mirrored mask of two texels.
        tiles[1] = tiles[0];
        tiles[1].shiftScaleS = 2.0f;
        tiles[1].maskWidth = 2;
        tiles[1].cms = 1;
        // Tiles 2 to 4 are the raw TMEM tiles, one 8-byte line per row.
        const std::uint32_t rawFormats[3][3] = {
            {0, 2, rgba16Address}, {3, 1, ia8Address}, {2, 0, ci4Address}}; // fmt, siz, address
        for (int i = 0; i < 3; ++i) {
            tiles[2 + i] = tiles[0];
            tiles[2 + i].fmt = rawFormats[i][0];
            tiles[2 + i].siz = rawFormats[i][1];
            tiles[2 + i].address = rawFormats[i][2];
            tiles[2 + i].stride = 8;
            tiles[2 + i].palette = palette;
        }
        tilesBuffer_ = structured(tiles, sizeof(tiles), common_->RDPTiles, sizeof(Lumara::RDPTile));
        Lumara::GPUTile gpuTile{};
        gpuTile.tcScale[0] = gpuTile.tcScale[1] = 1.0f;
        gpuTile.ulScale[0] = gpuTile.ulScale[1] = 1.0f;
        gpuTile.texelMask[0] = gpuTile.texelMask[1] = 0xFFFFFFFFu;
        gpuTile.textureDimensions[0] = gpuTile.textureDimensions[1] = 2.0f;
        gpuTile.textureDimensions[2] = 1.0f;
        Lumara::GPUTile rawTile = gpuTile;
        rawTile.flags = Lumara::GPUTile::rawTMEMFlag; // slot 0 of gTMEM; slot 0 of gTextures is a decoy
        const Lumara::GPUTile gpuTiles[5] = {gpuTile, gpuTile, rawTile, rawTile, rawTile};
        gpuTilesBuffer_ = structured(gpuTiles, sizeof(gpuTiles), common_->GPUTiles, sizeof(Lumara::GPUTile));
        // Draw i samples tile i; all are draw call 0.
        std::uint32_t indices[5][5] = {};
        for (std::uint32_t i = 0; i < 5; ++i) {
            indices[i][2] = i;
            indices[i][3] = 1;
        }
        indicesBuffer_ = structured(indices, sizeof(indices), common_->instanceRenderIndices, 20);

        // One triangle over the whole target: the texture coordinate runs over two texels across it.
        const float positions[3][4] = {{-1, 1, 0.5f, 1}, {3, 1, 0.5f, 1}, {-1, -3, 0.5f, 1}};
        const float uvs[3][2] = {{0, 0}, {4, 0}, {0, 4}};
        float colors[3][4];
        for (auto& c : colors) std::memcpy(c, shade.data(), 16);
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
        kept_.clear();
        for (auto* buffer : {&frameBuffer_, &fbBuffer_, &rdpBuffer_, &tilesBuffer_, &gpuTilesBuffer_,
                             &indicesBuffer_, &positions_, &uvs_, &colors_}) {
            buffer->reset();
        }
        texture_.reset();
        tmemTexture_.reset();
        background_.reset();
        pair_.reset();
        tmem_.reset();
        textures_.reset();
        common_.reset();
        ComputePassTest::TearDown();
    }

    std::unique_ptr<ferrin::RenderBuffer> structured(const void* data, std::uint32_t bytes, std::uint32_t index,
                                                     std::uint32_t stride = 0) {
        auto buffer = filledBuffer(*device_, data, bytes, ferrin::RenderBufferFlag::STORAGE);
        const ferrin::RenderBufferStructuredView view{stride != 0 ? stride : bytes, 0};
        common_->get()->setBuffer(index, buffer.get(), bytes, &view, nullptr);
        return buffer;
    }

    // The pipeline the driver specialises: the carried module as it is, with the words as constants.
    std::unique_ptr<ferrin::RenderPipeline> driverSpecialised(const ShaderDescription& description) {
        const std::uint8_t* vertex = description.flags & Lumara::RenderFlag::SmoothShade ? Lumara::spirv::rasterVertSlot0
                                                                                        : Lumara::spirv::rasterVertSlot1;
        const std::size_t vertexSize = description.flags & Lumara::RenderFlag::SmoothShade
                                           ? sizeof(Lumara::spirv::rasterVertSlot0)
                                           : sizeof(Lumara::spirv::rasterVertSlot1);
        const std::uint8_t* pixel = description.flags & Lumara::RenderFlag::SmoothShade ? Lumara::spirv::rasterFragSlot2
                                                                                       : Lumara::spirv::rasterFragSlot8;
        const std::size_t pixelSize = description.flags & Lumara::RenderFlag::SmoothShade
                                          ? sizeof(Lumara::spirv::rasterFragSlot2)
                                          : sizeof(Lumara::spirv::rasterFragSlot8);
        auto vertexShader = device_->createShader(vertex, vertexSize, "VSMain", ferrin::RenderShaderFormat::SPIRV);
        auto pixelShader = device_->createShader(pixel, pixelSize, "PSMain", ferrin::RenderShaderFormat::SPIRV);
        RasterShader::PipelineCreation creation;
        creation.device = device_.get();
        creation.pipelineLayout = uber_->pipelineLayout();
        creation.vertexShader = vertexShader.get();
        creation.pixelShader = pixelShader.get();
        for (const ferrin::RenderSpecConstant& constant : description.specConstants()) {
            creation.specConstants.push_back(constant);
        }
        RasterShader::applyPipelineState(description, creation);
        return RasterShader::createPipeline(creation);
    }

    // Draws the triangle with the pipeline over the memory colour; answers the RGBA8 pixels.
    std::vector<std::uint8_t> draw(const ShaderDescription& description,
                                   const ferrin::RenderPipeline* pipeline, std::uint32_t renderIndex,
                                   float memoryAlpha) {
        auto paramsBuffer = structured(&description, sizeof(description), common_->DynamicRenderParams);
        ColorDepthTarget target = colorDepthTarget(*device_, size, size, RenderFormat::R8G8B8A8_UNORM);
        const ferrin::RenderTextureBarrier barriers[] = {{target.texture.get(), RenderTextureLayout::COLOR_WRITE},
                                                         {target.depth.get(), RenderTextureLayout::DEPTH_WRITE}};
        list_->barriers(ferrin::RenderBarrierStage::GRAPHICS, nullptr, 0, barriers, 2);
        list_->setFramebuffer(target.framebuffer.get());
        list_->clearColor(0, {memoryColor[0], memoryColor[1], memoryColor[2], memoryAlpha}, nullptr, 0);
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
        recordRasterTriangle(*list_, inputs, renderIndex, size);
        list_->setFramebuffer(nullptr);
        auto readback = readBack(target.texture.get(), size, size, RenderFormat::R8G8B8A8_UNORM, size * size * 4);
        run();
        kept_.push_back(std::move(paramsBuffer));
        return bufferBytes(*readback, size * size * 4);
    }

    std::unique_ptr<Lumara::RasterCommonDescriptorSet> common_;
    std::unique_ptr<Lumara::TextureArrayDescriptorSet> textures_;
    std::unique_ptr<Lumara::TextureArrayDescriptorSet> tmem_;
    std::unique_ptr<Lumara::FramebufferPairDescriptorSet> pair_;
    std::unique_ptr<ferrin::RenderTexture> texture_;
    std::unique_ptr<ferrin::RenderTexture> tmemTexture_;
    std::unique_ptr<ferrin::RenderTexture> background_;
    std::unique_ptr<ferrin::RenderBuffer> frameBuffer_, fbBuffer_, rdpBuffer_, tilesBuffer_, gpuTilesBuffer_,
        indicesBuffer_, positions_, uvs_, colors_;
    std::vector<std::unique_ptr<ferrin::RenderBuffer>> kept_;
    std::unique_ptr<Lumara::RasterShaderUber> uber_;
    RasterShader::SpecializationModules modules_;
};

TEST_F(RasterTest, TheUbershaderMakesEightPipelinesAndThreeNoisePipelines) {
    for (std::uint32_t i = 0; i < Lumara::RasterShaderUber::pipelineCount; ++i) {
        EXPECT_NE(uber_->getPipeline(i & 1, i & 2, i & 4), nullptr) << i;
    }
    EXPECT_NE(uber_->postBlendNoiseAddPipeline(), nullptr);
    EXPECT_NE(uber_->postBlendNoiseSubtractPipeline(), nullptr);
    EXPECT_NE(uber_->postBlendNoiseNegativePipeline(), nullptr);
    EXPECT_TRUE(newValidationErrors().empty());
}

TEST_F(RasterTest, ScenesMatchTheFormulasThreeWays) {
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name);
        RasterShader specialised(device_.get(), scene.description, uber_->pipelineLayout(),
                                 ferrin::RenderShaderFormat::SPIRV, Lumara::Multisampling(), nullptr, modules_);
        const auto driver = driverSpecialised(scene.description);
        const std::uint32_t at = scene.renderIndex;
        const bool coverageAdd = (scene.description.omL & coverageWrap) != 0;
        const std::vector<std::uint8_t> viaUber =
            draw(scene.description, uber_->getPipeline(false, false, coverageAdd), at, scene.memoryAlpha);
        const std::vector<std::uint8_t> viaOurs =
            draw(scene.description, specialised.pipeline(), at, scene.memoryAlpha);
        const std::vector<std::uint8_t> viaDriver =
            draw(scene.description, driver.get(), at, scene.memoryAlpha);
        for (std::uint32_t y = 0; y < size; ++y) {
            for (std::uint32_t x = 0; x < size; ++x) {
                const Color expected = scene.expected(x, y);
                for (int c = 0; c < 4; ++c) {
                    const std::size_t byte = (y * size + x) * 4 + c;
                    EXPECT_NEAR(viaUber[byte], std::round(expected[c] * 255.0f), 1.0)
                        << x << "," << y << " channel " << c;
                }
            }
        }
        EXPECT_EQ(viaOurs, viaUber);
        EXPECT_EQ(viaDriver, viaUber);
    }
    EXPECT_TRUE(newValidationErrors().empty());
}

} // namespace raster_vulkan_test
} // namespace ferrin_test
