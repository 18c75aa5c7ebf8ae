// The Vulkan back end's translation tables, each written out as the tables give it, with the
// answer for a value outside it.
#include "ferrin/vulkan/translations.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vulkan_translations_test {

using namespace ferrin;

// Checks every row, then that 0xFFFFFFFF (outside every table) gives `outside`.
template <typename Value, typename Vk, typename Function>
void expectTable(Function translate, const std::vector<std::pair<Value, Vk>>& rows, Vk outside) {
    // EXPECT lets the loop go on after a mismatch, so one run reports every wrong row. The value
    // is printed as a number, because a scoped enum has no stream output of its own. Only the rows
    // given are checked: an enumerator added to the tables goes untested until a row is added for
    // it.
    for (const auto& [value, expected] : rows) {
        EXPECT_EQ(translate(value), expected) << "value " << static_cast<std::uint32_t>(value);
    }
    // The answer for the outside value is passed in by each caller, since it differs between
    // tables: many give a MAX_ENUM value, while others fall back to a usable one such as
    // VK_FRONT_FACE_CLOCKWISE.
    EXPECT_EQ(translate(static_cast<Value>(0xFFFFFFFF)), outside);
}

// Covers the translations that describe an image. The template arguments of expectTable are
// spelled out here and below because the compiler can't deduce the value type from a nested braced
// list.
TEST(VulkanTranslations, ImageLayoutsAspectsTypesAndTilings) {
    using L = RenderTextureLayout;
    // The mapping is many to one: resolve layouts share the transfer layouts with copies, so
    // RESOLVE_SOURCE and COPY_SOURCE both give TRANSFER_SRC_OPTIMAL, and a Vulkan layout can't be
    // turned back into one value. UNKNOWN and values outside the table both give UNDEFINED, a real
    // layout that, used as the old layout of a transition, lets the image's contents be discarded.
    expectTable<L, VkImageLayout>(toVkImageLayout,
                                  {{L::UNKNOWN, VK_IMAGE_LAYOUT_UNDEFINED},
                                   {L::GENERAL, VK_IMAGE_LAYOUT_GENERAL},
                                   {L::SHADER_READ, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL},
                                   {L::COLOR_WRITE, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL},
                                   {L::DEPTH_WRITE, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL},
                                   {L::DEPTH_READ, VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL},
                                   {L::COPY_SOURCE, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL},
                                   {L::COPY_DEST, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL},
                                   {L::RESOLVE_SOURCE, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL},
                                   {L::RESOLVE_DEST, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL},
                                   {L::PRESENT, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR}},
                                  VK_IMAGE_LAYOUT_UNDEFINED);
    // The depth flag decides the aspect even when other flags are set beside it, and STORAGE adds
    // nothing to the mask. The expected bit is wrapped in VkImageAspectFlags so that both sides
    // compare as the flags type.
    EXPECT_EQ(toVkImageAspect(RenderTextureFlag::DEPTH_TARGET | RenderTextureFlag::STORAGE),
              VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT));
    EXPECT_EQ(toVkImageAspect(RenderTextureFlag::RENDER_TARGET),
              VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT));
    // Colour is the default, not something that RENDER_TARGET switches on: a texture with no flags
    // still gets the colour aspect.
    EXPECT_EQ(toVkImageAspect(0), VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT));
    using D = RenderTextureDimension;
    // UNKNOWN has no usable answer here, unlike the layouts above. VK_IMAGE_TYPE_MAX_ENUM exists
    // to fix the enum's size and isn't a type that an image can be created with.
    expectTable<D, VkImageType>(toVkImageType,
                                {{D::UNKNOWN, VK_IMAGE_TYPE_MAX_ENUM},
                                 {D::TEXTURE_1D, VK_IMAGE_TYPE_1D},
                                 {D::TEXTURE_2D, VK_IMAGE_TYPE_2D},
                                 {D::TEXTURE_3D, VK_IMAGE_TYPE_3D}},
                                VK_IMAGE_TYPE_MAX_ENUM);
    using A = RenderTextureArrangement;
    // UNKNOWN and an outside value part ways here: UNKNOWN is a proper row that means optimal
    // tiling, while 0xFFFFFFFF gives MAX_ENUM. Folding UNKNOWN into the fallback would break the
    // first row.
    expectTable<A, VkImageTiling>(
        toVkImageTiling, {{A::UNKNOWN, VK_IMAGE_TILING_OPTIMAL}, {A::ROW_MAJOR, VK_IMAGE_TILING_LINEAR}},
        VK_IMAGE_TILING_MAX_ENUM);
}

// The view type depends on two inputs, the dimension and the layer count, so the cases sit in
// their own table instead of going through expectTable.
TEST(VulkanTranslations, ViewTypesFollowTheLayerCount) {
    using D = RenderTextureViewDimension;
    // A 2D or 1D view turns into an array view above one layer, and a cube view above six, the
    // faces of a single cube. So 6 layers give CUBE and 12 give CUBE_ARRAY. The 7-layer row pins
    // that the test is "more than six" and not "a multiple of six": 7 makes no whole number of
    // cubes, yet still gives CUBE_ARRAY. The cast value 5 is expected to answer as UNKNOWN does.
    const struct {
        D dimension;
        std::uint32_t layers;
        VkImageViewType expected;
    } cases[] = {
        {D::TEXTURE_2D, 1, VK_IMAGE_VIEW_TYPE_2D},
        {D::TEXTURE_2D, 2, VK_IMAGE_VIEW_TYPE_2D_ARRAY},
        {D::TEXTURE_CUBE, 6, VK_IMAGE_VIEW_TYPE_CUBE},
        {D::TEXTURE_CUBE, 12, VK_IMAGE_VIEW_TYPE_CUBE_ARRAY},
        {D::TEXTURE_CUBE, 7, VK_IMAGE_VIEW_TYPE_CUBE_ARRAY},
        {D::TEXTURE_1D, 1, VK_IMAGE_VIEW_TYPE_1D},
        {D::TEXTURE_1D, 3, VK_IMAGE_VIEW_TYPE_1D_ARRAY},
        {D::TEXTURE_3D, 1, VK_IMAGE_VIEW_TYPE_3D},
        // The count is taken as 16 bits: 0x10001 layers read as 1.
        {D::TEXTURE_2D, 0x10001, VK_IMAGE_VIEW_TYPE_2D},
        {D::UNKNOWN, 1, VK_IMAGE_VIEW_TYPE_MAX_ENUM},
        {static_cast<D>(5), 1, VK_IMAGE_VIEW_TYPE_MAX_ENUM},
    };
    for (const auto& c : cases) {
        // Both inputs go into the message, since the same dimension appears in several rows and
        // wouldn't tell which one failed.
        EXPECT_EQ(toVkImageViewType(c.dimension, c.layers), c.expected)
            << static_cast<int>(c.dimension) << " x " << c.layers;
    }
}

// Covers swizzles, comparison, filtering, addressing and border colours, and also the acceleration
// structure types at the end.
TEST(VulkanTranslations, SamplerState) {
    using S = RenderSwizzle;
    // IDENTITY keeps a component in its own place, whereas R, G, B and A name a source channel: R
    // used for the green component copies red into green, while IDENTITY there leaves green as it
    // is.
    EXPECT_EQ(toVkComponentSwizzle(S::IDENTITY), VK_COMPONENT_SWIZZLE_IDENTITY);
    EXPECT_EQ(toVkComponentSwizzle(S::ZERO), VK_COMPONENT_SWIZZLE_ZERO);
    EXPECT_EQ(toVkComponentSwizzle(S::ONE), VK_COMPONENT_SWIZZLE_ONE);
    EXPECT_EQ(toVkComponentSwizzle(S::R), VK_COMPONENT_SWIZZLE_R);
    EXPECT_EQ(toVkComponentSwizzle(S::G), VK_COMPONENT_SWIZZLE_G);
    EXPECT_EQ(toVkComponentSwizzle(S::B), VK_COMPONENT_SWIZZLE_B);
    EXPECT_EQ(toVkComponentSwizzle(S::A), VK_COMPONENT_SWIZZLE_A);
    // A value outside the swizzles falls back to IDENTITY, so the component passes through
    // unchanged instead of becoming an invalid MAX_ENUM.
    EXPECT_EQ(toVkComponentSwizzle(static_cast<S>(7)), VK_COMPONENT_SWIZZLE_IDENTITY);
    using C = RenderComparisonFunction;
    // The cast 9 adds a small unnamed value to the very large one that expectTable tries itself,
    // so a translation that rejected only huge values would fail here.
    expectTable<C, VkCompareOp>(toVkCompareOp,
                                {{C::UNKNOWN, VK_COMPARE_OP_MAX_ENUM},
                                 {C::NEVER, VK_COMPARE_OP_NEVER},
                                 {C::LESS, VK_COMPARE_OP_LESS},
                                 {C::EQUAL, VK_COMPARE_OP_EQUAL},
                                 {C::LESS_EQUAL, VK_COMPARE_OP_LESS_OR_EQUAL},
                                 {C::GREATER, VK_COMPARE_OP_GREATER},
                                 {C::NOT_EQUAL, VK_COMPARE_OP_NOT_EQUAL},
                                 {C::GREATER_EQUAL, VK_COMPARE_OP_GREATER_OR_EQUAL},
                                 {C::ALWAYS, VK_COMPARE_OP_ALWAYS},
                                 {static_cast<C>(9), VK_COMPARE_OP_MAX_ENUM}},
                                VK_COMPARE_OP_MAX_ENUM);
    using F = RenderFilter;
    // UNKNOWN must not slip through as NEAREST: VK_FILTER_NEAREST is 0 in Vulkan, so a zeroed
    // result would look like a valid filter.
    expectTable<F, VkFilter>(
        toVkFilter,
        {{F::UNKNOWN, VK_FILTER_MAX_ENUM}, {F::NEAREST, VK_FILTER_NEAREST}, {F::LINEAR, VK_FILTER_LINEAR}},
        VK_FILTER_MAX_ENUM);
    using M = RenderMipmapMode;
    // Mipmap modes have a Vulkan enum of their own, apart from VkFilter, so NEAREST and LINEAR
    // need this second table although the names match the one above.
    expectTable<M, VkSamplerMipmapMode>(toVkSamplerMipmapMode,
                                        {{M::NEAREST, VK_SAMPLER_MIPMAP_MODE_NEAREST},
                                         {M::LINEAR, VK_SAMPLER_MIPMAP_MODE_LINEAR},
                                         {M::UNKNOWN, VK_SAMPLER_MIPMAP_MODE_MAX_ENUM}},
                                        VK_SAMPLER_MIPMAP_MODE_MAX_ENUM);
    using Ad = RenderTextureAddressMode;
    // MIRROR repeats the mirrored image without end, while MIRROR_ONCE mirrors it once around zero
    // and then clamps to the edge. Vulkan allows the latter mode only with the
    // samplerMirrorClampToEdge feature or its extension enabled. BORDER is the mode that makes the
    // border colours below matter.
    expectTable<Ad, VkSamplerAddressMode>(toVkSamplerAddressMode,
                                          {{Ad::UNKNOWN, VK_SAMPLER_ADDRESS_MODE_MAX_ENUM},
                                           {Ad::WRAP, VK_SAMPLER_ADDRESS_MODE_REPEAT},
                                           {Ad::MIRROR, VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT},
                                           {Ad::CLAMP, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE},
                                           {Ad::BORDER, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER},
                                           {Ad::MIRROR_ONCE, VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE}},
                                          VK_SAMPLER_ADDRESS_MODE_MAX_ENUM);
    using B = RenderBorderColor;
    // All three colours map to the FLOAT variants. Vulkan keeps separate INT border colours for
    // integer formats, and no row gives one.
    expectTable<B, VkBorderColor>(toVkBorderColor,
                                  {{B::UNKNOWN, VK_BORDER_COLOR_MAX_ENUM},
                                   {B::TRANSPARENT_BLACK, VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK},
                                   {B::OPAQUE_BLACK, VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK},
                                   {B::OPAQUE_WHITE, VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE}},
                                  VK_BORDER_COLOR_MAX_ENUM);
    using T = RenderAccelerationStructureType;
    // Only the two concrete levels have rows; Vulkan's GENERIC type isn't the answer to any of
    // them, nor to UNKNOWN.
    expectTable<T, VkAccelerationStructureTypeKHR>(
        toVkAccelerationStructureType,
        {{T::UNKNOWN, VK_ACCELERATION_STRUCTURE_TYPE_MAX_ENUM_KHR},
         {T::TOP_LEVEL, VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR},
         {T::BOTTOM_LEVEL, VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR}},
        VK_ACCELERATION_STRUCTURE_TYPE_MAX_ENUM_KHR);
}

// Covers the fixed-function state of a graphics pipeline, together with the vertex input rate.
TEST(VulkanTranslations, RasterAndBlendState) {
    using P = RenderPrimitiveTopology;
    // A strip or fan shares vertices between neighbours where a list doesn't: 6 vertices make 2
    // triangles as a list but 4 as a strip or fan. Mixing up two rows would therefore change how
    // much is drawn.
    expectTable<P, VkPrimitiveTopology>(toVkPrimitiveTopology,
                                        {{P::UNKNOWN, VK_PRIMITIVE_TOPOLOGY_MAX_ENUM},
                                         {P::POINT_LIST, VK_PRIMITIVE_TOPOLOGY_POINT_LIST},
                                         {P::LINE_LIST, VK_PRIMITIVE_TOPOLOGY_LINE_LIST},
                                         {P::LINE_STRIP, VK_PRIMITIVE_TOPOLOGY_LINE_STRIP},
                                         {P::TRIANGLE_LIST, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST},
                                         {P::TRIANGLE_STRIP, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP},
                                         {P::TRIANGLE_FAN, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_FAN}},
                                        VK_PRIMITIVE_TOPOLOGY_MAX_ENUM);
    using Cu = RenderCullMode;
    // The result type is VkCullModeFlags, a plain integer mask, and NONE is 0 in it. UNKNOWN has
    // to stay distinct from 0, or it would read as a valid request to cull nothing.
    expectTable<Cu, VkCullModeFlags>(toVkCullMode,
                                     {{Cu::NONE, VK_CULL_MODE_NONE},
                                      {Cu::FRONT, VK_CULL_MODE_FRONT_BIT},
                                      {Cu::BACK, VK_CULL_MODE_BACK_BIT},
                                      {Cu::UNKNOWN, VK_CULL_MODE_FLAG_BITS_MAX_ENUM}},
                                     VK_CULL_MODE_FLAG_BITS_MAX_ENUM);
    using Ff = RenderFrontFace;
    // Unlike the tables around it, this one has no invalid answer: UNKNOWN and outside values both
    // give CLOCKWISE, so an unset front face still yields a usable pipeline state.
    expectTable<Ff, VkFrontFace>(toVkFrontFace,
                                 {{Ff::COUNTER_CLOCKWISE, VK_FRONT_FACE_COUNTER_CLOCKWISE},
                                  {Ff::CLOCKWISE, VK_FRONT_FACE_CLOCKWISE},
                                  {Ff::UNKNOWN, VK_FRONT_FACE_CLOCKWISE}},
                                 VK_FRONT_FACE_CLOCKWISE);
    using Bl = RenderBlend;
    // INV_ stands for "one minus" throughout: with a source alpha of 0.25, INV_SRC_ALPHA weighs by
    // 0.75. SRC_ALPHA_SAT weighs colour by the smaller of source alpha and one minus destination
    // alpha, so 0.75 and 0.5 give 0.5. BLEND_FACTOR takes the constant colour, not the constant
    // alpha. The SRC1 rows read a second fragment output, which Vulkan allows only with the
    // dualSrcBlend feature.
    expectTable<Bl, VkBlendFactor>(toVkBlendFactor,
                                   {{Bl::UNKNOWN, VK_BLEND_FACTOR_MAX_ENUM},
                                    {Bl::ZERO, VK_BLEND_FACTOR_ZERO},
                                    {Bl::ONE, VK_BLEND_FACTOR_ONE},
                                    {Bl::SRC_COLOR, VK_BLEND_FACTOR_SRC_COLOR},
                                    {Bl::INV_SRC_COLOR, VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR},
                                    {Bl::SRC_ALPHA, VK_BLEND_FACTOR_SRC_ALPHA},
                                    {Bl::INV_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA},
                                    {Bl::DEST_ALPHA, VK_BLEND_FACTOR_DST_ALPHA},
                                    {Bl::INV_DEST_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA},
                                    {Bl::DEST_COLOR, VK_BLEND_FACTOR_DST_COLOR},
                                    {Bl::INV_DEST_COLOR, VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR},
                                    {Bl::SRC_ALPHA_SAT, VK_BLEND_FACTOR_SRC_ALPHA_SATURATE},
                                    {Bl::BLEND_FACTOR, VK_BLEND_FACTOR_CONSTANT_COLOR},
                                    {Bl::INV_BLEND_FACTOR, VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR},
                                    {Bl::SRC1_COLOR, VK_BLEND_FACTOR_SRC1_COLOR},
                                    {Bl::INV_SRC1_COLOR, VK_BLEND_FACTOR_ONE_MINUS_SRC1_COLOR},
                                    {Bl::SRC1_ALPHA, VK_BLEND_FACTOR_SRC1_ALPHA},
                                    {Bl::INV_SRC1_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA}},
                                   VK_BLEND_FACTOR_MAX_ENUM);
    using Bo = RenderBlendOperation;
    // The two subtractions differ only in order: with weighted values of 0.75 from the source and
    // 0.25 from the destination, SUBTRACT gives 0.5 and REV_SUBTRACT gives -0.5 before any
    // clamping. MIN and MAX ignore the blend factors in Vulkan.
    expectTable<Bo, VkBlendOp>(toVkBlendOp,
                               {{Bo::UNKNOWN, VK_BLEND_OP_MAX_ENUM},
                                {Bo::ADD, VK_BLEND_OP_ADD},
                                {Bo::SUBTRACT, VK_BLEND_OP_SUBTRACT},
                                {Bo::REV_SUBTRACT, VK_BLEND_OP_REVERSE_SUBTRACT},
                                {Bo::MIN, VK_BLEND_OP_MIN},
                                {Bo::MAX, VK_BLEND_OP_MAX}},
                               VK_BLEND_OP_MAX_ENUM);
    using Lo = RenderLogicOperation;
    // The REVERSE and INVERTED pairs are easy to swap: REVERSE negates the destination, INVERTED
    // the source. With source 1100 and destination 1010, AND_REVERSE gives 0100 and AND_INVERTED
    // 0010, while OR_REVERSE gives 1101 and OR_INVERTED 1011. Likewise INVERT flips the
    // destination to 0101, but COPY_INVERTED writes the flipped source, 0011.
    expectTable<Lo, VkLogicOp>(toVkLogicOp,
                               {{Lo::UNKNOWN, VK_LOGIC_OP_MAX_ENUM},
                                {Lo::CLEAR, VK_LOGIC_OP_CLEAR},
                                {Lo::SET, VK_LOGIC_OP_SET},
                                {Lo::COPY, VK_LOGIC_OP_COPY},
                                {Lo::COPY_INVERTED, VK_LOGIC_OP_COPY_INVERTED},
                                {Lo::NOOP, VK_LOGIC_OP_NO_OP},
                                {Lo::INVERT, VK_LOGIC_OP_INVERT},
                                {Lo::AND, VK_LOGIC_OP_AND},
                                {Lo::NAND, VK_LOGIC_OP_NAND},
                                {Lo::OR, VK_LOGIC_OP_OR},
                                {Lo::NOR, VK_LOGIC_OP_NOR},
                                {Lo::XOR, VK_LOGIC_OP_XOR},
                                {Lo::EQUIV, VK_LOGIC_OP_EQUIVALENT},
                                {Lo::AND_REVERSE, VK_LOGIC_OP_AND_REVERSE},
                                {Lo::AND_INVERTED, VK_LOGIC_OP_AND_INVERTED},
                                {Lo::OR_REVERSE, VK_LOGIC_OP_OR_REVERSE},
                                {Lo::OR_INVERTED, VK_LOGIC_OP_OR_INVERTED}},
                               VK_LOGIC_OP_MAX_ENUM);
    using St = RenderStencilOp;
    // CLAMP and WRAP differ only at the ends of the range. In an 8-bit stencil, incrementing 255
    // stays at 255 with CLAMP and goes to 0 with WRAP; decrementing 0 stays at 0 or goes to 255.
    expectTable<St, VkStencilOp>(toVkStencilOp,
                                 {{St::UNKNOWN, VK_STENCIL_OP_MAX_ENUM},
                                  {St::KEEP, VK_STENCIL_OP_KEEP},
                                  {St::ZERO, VK_STENCIL_OP_ZERO},
                                  {St::REPLACE, VK_STENCIL_OP_REPLACE},
                                  {St::INCREMENT_AND_CLAMP, VK_STENCIL_OP_INCREMENT_AND_CLAMP},
                                  {St::DECREMENT_AND_CLAMP, VK_STENCIL_OP_DECREMENT_AND_CLAMP},
                                  {St::INVERT, VK_STENCIL_OP_INVERT},
                                  {St::INCREMENT_AND_WRAP, VK_STENCIL_OP_INCREMENT_AND_WRAP},
                                  {St::DECREMENT_AND_WRAP, VK_STENCIL_OP_DECREMENT_AND_WRAP}},
                                 VK_STENCIL_OP_MAX_ENUM);
    using In = RenderInputSlotClassification;
    // The rate says when the input moves on to its next element: per vertex, or once per instance.
    // VERTEX is 0 in Vulkan, so UNKNOWN needs its own invalid answer to be told apart from it.
    expectTable<In, VkVertexInputRate>(toVkVertexInputRate,
                                       {{In::UNKNOWN, VK_VERTEX_INPUT_RATE_MAX_ENUM},
                                        {In::PER_VERTEX_DATA, VK_VERTEX_INPUT_RATE_VERTEX},
                                        {In::PER_INSTANCE_DATA, VK_VERTEX_INPUT_RATE_INSTANCE}},
                                       VK_VERTEX_INPUT_RATE_MAX_ENUM);
}

// Covers stages in two forms, as a mask of several and as a single ray tracing stage, and then the
// descriptor types.
TEST(VulkanTranslations, StagesAndDescriptorTypes) {
    namespace Stage = RenderShaderStageFlag;
    // These inputs are masks, so expectTable's closing check wouldn't fit: 0xFFFFFFFF holds every
    // stage bit instead of lying outside the set. Each flag is tried alone first, then a mix:
    // VERTEX and PIXEL together with 0x100 must give exactly 0x1 | 0x10 = 0x11 in Vulkan's bits.
    // An empty mask stays empty.
    const std::pair<std::uint32_t, VkShaderStageFlags> stageRows[] = {
        {Stage::VERTEX, VK_SHADER_STAGE_VERTEX_BIT},
        {Stage::GEOMETRY, VK_SHADER_STAGE_GEOMETRY_BIT},
        {Stage::PIXEL, VK_SHADER_STAGE_FRAGMENT_BIT},
        {Stage::COMPUTE, VK_SHADER_STAGE_COMPUTE_BIT},
        {Stage::RAYGEN, VK_SHADER_STAGE_RAYGEN_BIT_KHR},
        {Stage::ANY_HIT, VK_SHADER_STAGE_ANY_HIT_BIT_KHR},
        {Stage::CLOSEST_HIT, VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR},
        {Stage::MISS, VK_SHADER_STAGE_MISS_BIT_KHR},
        {Stage::CALLABLE, VK_SHADER_STAGE_CALLABLE_BIT_KHR},
        // 0x100 is not a stage of the set: dropped.
        {Stage::VERTEX | Stage::PIXEL | 0x100, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT},
        {0, 0},
    };
    for (const auto& [flags, expected] : stageRows) EXPECT_EQ(toVkShaderStageFlags(flags), expected) << flags;

    using R = RenderRaytracingShaderType;
    // This translates one enum value to one stage bit, so it can use expectTable. UNKNOWN and
    // outside values give 0, meaning no stage, instead of a MAX_ENUM value. INTERSECTION appears
    // here but has no row in the mask table above.
    expectTable<R, VkShaderStageFlagBits>(toVkShaderStage,
                                          {{R::UNKNOWN, VkShaderStageFlagBits(0)},
                                           {R::RAYGEN, VK_SHADER_STAGE_RAYGEN_BIT_KHR},
                                           {R::MISS, VK_SHADER_STAGE_MISS_BIT_KHR},
                                           {R::CLOSEST_HIT, VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR},
                                           {R::ANY_HIT, VK_SHADER_STAGE_ANY_HIT_BIT_KHR},
                                           {R::INTERSECTION, VK_SHADER_STAGE_INTERSECTION_BIT_KHR},
                                           {R::CALLABLE, VK_SHADER_STAGE_CALLABLE_BIT_KHR}},
                                          VkShaderStageFlagBits(0));

    using T = RenderDescriptorRangeType;
    // Structured and byte address buffers, read-only or writable, all become STORAGE_BUFFER, so
    // the Vulkan type alone doesn't tell whether a shader may write. Textures do keep that
    // difference, as SAMPLED_IMAGE against STORAGE_IMAGE, and so do formatted buffers, as uniform
    // against storage texel buffers. Textures and samplers stay separate: no row gives a combined
    // image sampler.
    expectTable<T, VkDescriptorType>(
        toVkDescriptorType,
        {{T::UNKNOWN, VK_DESCRIPTOR_TYPE_MAX_ENUM},
         {T::CONSTANT_BUFFER, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER},
         {T::FORMATTED_BUFFER, VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER},
         {T::READ_WRITE_FORMATTED_BUFFER, VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER},
         {T::TEXTURE, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE},
         {T::READ_WRITE_TEXTURE, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE},
         {T::SAMPLER, VK_DESCRIPTOR_TYPE_SAMPLER},
         {T::STRUCTURED_BUFFER, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER},
         {T::READ_WRITE_STRUCTURED_BUFFER, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER},
         {T::BYTE_ADDRESS_BUFFER, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER},
         {T::READ_WRITE_BYTE_ADDRESS_BUFFER, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER},
         {T::ACCELERATION_STRUCTURE, VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR}},
        VK_DESCRIPTOR_TYPE_MAX_ENUM);
}

// The two booleans are capabilities: the first adds the geometry shader stage to GRAPHICS, the
// second adds the ray tracing stages to COMPUTE. Vulkan forbids naming a stage in a barrier when
// its feature isn't enabled, so each must appear only where it is both asked for and supported.
TEST(VulkanTranslations, BarrierStagesFollowTheDevicesCapabilities) {
    namespace Barrier = RenderBarrierStage;
    // The stages expected for GRAPHICS on any device, from reading indirect arguments to writing
    // colour. The geometry stage is left out because it depends on the first boolean.
    constexpr VkPipelineStageFlags graphics =
        VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT | VK_PIPELINE_STAGE_VERTEX_INPUT_BIT |
        VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
        VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT |
        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    // Building acceleration structures counts as tracing work here, so a COMPUTE barrier on a ray
    // tracing device also covers the builds.
    constexpr VkPipelineStageFlags tracing =
        VK_PIPELINE_STAGE_RAY_TRACING_SHADER_BIT_KHR | VK_PIPELINE_STAGE_ACCELERATION_STRUCTURE_BUILD_BIT_KHR;
    // HOST is part of COPY, so such a barrier also takes in the CPU's access to mapped memory, as
    // when a readback buffer is read.
    constexpr VkPipelineStageFlags copy = VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_HOST_BIT;
    // Ray tracing is on but must leave GRAPHICS untouched; the next check turns on geometry alone
    // and expects exactly one more bit.
    EXPECT_EQ(toVkPipelineStages(Barrier::GRAPHICS, false, true), graphics);
    EXPECT_EQ(toVkPipelineStages(Barrier::GRAPHICS, true, false),
              graphics | VK_PIPELINE_STAGE_GEOMETRY_SHADER_BIT);
    // The mirror case: geometry support must not leak into COMPUTE, which keeps its single stage
    // until tracing is supported.
    EXPECT_EQ(toVkPipelineStages(Barrier::COMPUTE, true, false),
              VkPipelineStageFlags(VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT));
    EXPECT_EQ(toVkPipelineStages(Barrier::COMPUTE, false, true),
              VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | tracing);
    // With both capabilities on, COPY still gains nothing, since neither applies to it.
    EXPECT_EQ(toVkPipelineStages(Barrier::COPY, true, true), copy);
    // Combined flags give the union of their stages, so no part replaces another.
    EXPECT_EQ(toVkPipelineStages(Barrier::GRAPHICS | Barrier::COPY, false, false), graphics | copy);
    // No stage asked for gives an empty mask, even with both capabilities on: they only extend a
    // stage that was requested.
    EXPECT_EQ(toVkPipelineStages(Barrier::NONE, true, true), 0u);
}

} // namespace vulkan_translations_test
