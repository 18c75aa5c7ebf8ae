// Graphics pipeline states: the platform values of comparison, stencil, blend, logic and cull
// settings, topologies, strip cuts and input stepping.
#include "ferrin/d3d12/pipeline_translations.h"

#include <gtest/gtest.h>

namespace pipeline_translations_test {

// Checks that the renderer's pipeline settings become the right Direct3D 12 numbers, including
// values outside the known range. This template casts a raw number to the source enumeration,
// calls the translator and casts the result back, so translators with different types fit one
// table. The second test covers results that do not fit this pattern: an optional cull mode, the
// strip cut value, and the stepping found by searching the input slots.
template <typename To, typename From> std::uint32_t number(To (*translate)(From), std::uint32_t value) {
    return static_cast<std::uint32_t>(translate(static_cast<From>(value)));
}

TEST(D3D12PipelineTranslations, EnumerationsWithTheirFallbacks) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, because the lambdas below capture nothing and so
        // convert to it.
        std::uint32_t (*translate)(std::uint32_t);
        std::uint32_t from, to;
    };
    const auto comparison = [](std::uint32_t v) { return number(ferrin::toD3D12ComparisonFunc, v); };
    const auto stencil = [](std::uint32_t v) { return number(ferrin::toD3D12StencilOp, v); };
    const auto blend = [](std::uint32_t v) { return number(ferrin::toD3D12Blend, v); };
    const auto blendOp = [](std::uint32_t v) { return number(ferrin::toD3D12BlendOp, v); };
    const auto logicOp = [](std::uint32_t v) { return number(ferrin::toD3D12LogicOp, v); };
    const auto topology = [](std::uint32_t v) { return number(ferrin::toD3D12PrimitiveTopology, v); };
    const auto topologyType = [](std::uint32_t v) { return number(ferrin::toD3D12PrimitiveTopologyType, v); };
    // The numbers do not all match one to one. Blend factors agree up to 11 and then shift by two,
    // so 12 becomes 14 and 17 becomes 19. Logic operations start at 0 on the platform, so 5
    // becomes 4. Values out of range fall back to a fixed number, 1 for comparison, stencil, blend
    // and blend operation. A triangle fan has no topology but still counts as triangles for the
    // topology type.
    const Case cases[] = {
        {"LESS", comparison, 2, 2},
        {"ALWAYS", comparison, 8, 8},
        {"unknown comparison", comparison, 0, 1},
        {"comparison past the end", comparison, 9, 1},
        {"stencil DECREMENT_AND_WRAP", stencil, 8, 8},
        {"stencil unknown", stencil, 0, 1},
        {"SRC_ALPHA_SAT", blend, 11, 11},
        {"BLEND_FACTOR", blend, 12, 14},
        {"INV_SRC1_ALPHA", blend, 17, 19},
        {"unknown blend", blend, 0, 1},
        {"blend past the end", blend, 18, 1},
        {"MAX", blendOp, 5, 5},
        {"unknown blend op", blendOp, 6, 1},
        {"CLEAR", logicOp, 1, 0},
        {"NOOP", logicOp, 5, 4},
        {"OR_INVERTED", logicOp, 16, 15},
        {"unknown logic op", logicOp, 0, 0},
        {"POINT_LIST", topology, 1, 1},
        {"TRIANGLE_STRIP", topology, 5, 5},
        {"TRIANGLE_FAN has no topology", topology, 6, 0},
        {"TRIANGLE_FAN draws triangles", topologyType, 6, 3},
        {"LINE_STRIP draws lines", topologyType, 3, 2},
        {"unknown topology type", topologyType, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.translate(c.from), c.to) << c.what;
}

TEST(D3D12PipelineTranslations, CullModesStripsAndStepping) {
    using T = ferrin::RenderPrimitiveTopology;
    EXPECT_EQ(ferrin::toD3D12CullMode(ferrin::RenderCullMode::BACK), ferrin::D3D12CullMode::BACK);
    EXPECT_EQ(ferrin::toD3D12CullMode(ferrin::RenderCullMode::NONE), ferrin::D3D12CullMode::NONE);
    // An unknown cull mode gives an empty result in place of a fallback, so the caller has to
    // handle it.
    EXPECT_FALSE(ferrin::toD3D12CullMode(ferrin::RenderCullMode::UNKNOWN));
    // Strips can be restarted by an index, so they get a cut value; the fan, though also made of
    // connected triangles, gets none.
    EXPECT_EQ(ferrin::stripCutValue(T::TRIANGLE_STRIP), ferrin::D3D12IndexBufferStripCutValue::VALUE_0xFFFF);
    EXPECT_EQ(ferrin::stripCutValue(T::LINE_STRIP), ferrin::D3D12IndexBufferStripCutValue::VALUE_0xFFFF);
    EXPECT_EQ(ferrin::stripCutValue(T::TRIANGLE_FAN), ferrin::D3D12IndexBufferStripCutValue::DISABLED);

    using C = ferrin::RenderInputSlotClassification;
    // Each record holds slot index, stride and classification. Slots 0 and 1 appear twice with
    // opposite classifications, so the result shows which record was used.
    const ferrin::RenderInputSlot slots[] = {{0, 16, C::PER_VERTEX_DATA},
                                             {1, 8, C::PER_INSTANCE_DATA},
                                             {1, 8, C::PER_VERTEX_DATA},
                                             {0, 4, C::PER_INSTANCE_DATA}};
    EXPECT_EQ(ferrin::inputStepping(slots, 4, 1).classification,
              ferrin::D3D12InputClassification::PER_INSTANCE_DATA);
    // The step rate follows the classification: 1 advances the data once per instance, and
    // per-vertex data must have 0.
    EXPECT_EQ(ferrin::inputStepping(slots, 4, 1).instanceDataStepRate, 1u);
    // The first record of a slot decides.
    EXPECT_EQ(ferrin::inputStepping(slots, 4, 0).classification,
              ferrin::D3D12InputClassification::PER_VERTEX_DATA);
    EXPECT_EQ(ferrin::inputStepping(slots, 4, 0).instanceDataStepRate, 0u);
    // No record has slot 7, so the search falls back to per-vertex data.
    EXPECT_EQ(ferrin::inputStepping(slots, 4, 7).classification,
              ferrin::D3D12InputClassification::PER_VERTEX_DATA);
}

} // namespace pipeline_translations_test
