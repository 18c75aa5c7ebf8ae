// The box filter on lavapipe against numpy's mean pooling (box_filter_fixtures.py): block sizes of 1
// to 3 each way, misalignments that push the blocks past the image's edges, where edge texels repeat.
#include "compute_pass_fixture.h"

#include "ferrin/render_descriptor_set.h"
#include "lumara/shaders/fixed_descriptor_sets.h"
#include "lumara/shaders/fixed_pass_constants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace ferrin_test {
namespace box_filter_vulkan_test {

using ferrin::RenderFormat;

// Every case pools the same 8 x 6 image, so input.f32 must hold 8 * 6 * 4 = 192 floats.
constexpr std::uint32_t inputWidth = 8;
constexpr std::uint32_t inputHeight = 6;

// Reads raw 32-bit floats in the host's byte order. A missing file fails the test but does not end
// it: the result is then empty, and the caller's ASSERT on the size stops the test before the data
// is used.
std::vector<float> fixture(const std::string& name) {
    std::ifstream in(std::string(ZANTH_BOX_FILTER_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

class BoxFilterTest : public ComputePassTest {};

TEST_F(BoxFilterTest, BlocksAverageAsNumpyPoolsThem) {
    struct Case {
        std::int32_t sx, sy, mx, my; // as box_filter_fixtures.py pools them
    };
    const std::vector<float> input = fixture("input.f32");
    ASSERT_EQ(input.size(), inputWidth * inputHeight * 4);
    for (const Case& c : {Case{2, 2, 0, 0}, Case{2, 3, 1, 1}, Case{3, 2, -1, 0}, Case{1, 1, 0, 0}}) {
        const std::string name = "box_" + std::to_string(c.sx) + "x" + std::to_string(c.sy) + "_" +
                                 std::to_string(c.mx) + "_" + std::to_string(c.my) + ".f32";
        // Integer division drops a partial block: with sx 3 the 8 columns give 2 output texels. sx
        // and sy must be at least 1.
        const std::uint32_t width = inputWidth / c.sx;
        const std::uint32_t height = inputHeight / c.sy;
        const std::vector<float> expected = fixture(name);
        ASSERT_EQ(expected.size(), width * height * 4) << name;

        auto source = uploadedTexture(inputWidth, inputHeight, RenderFormat::R32G32B32A32_FLOAT, input.data(),
                                      input.size() * 4);
        auto output = device_->createTexture(
            textureDesc(ferrin::RenderTextureDimension::TEXTURE_2D, width, height, RenderFormat::R32G32B32A32_FLOAT,
                        ferrin::RenderTextureFlag::STORAGE | ferrin::RenderTextureFlag::UNORDERED_ACCESS));
        // The dispatch writes this image as storage, so it has to be in GENERAL first, the layout
        // the descriptor set names for it below.
        toLayout(output.get(), ferrin::RenderTextureLayout::GENERAL, ferrin::RenderBarrierStage::COMPUTE);
        Lumara::BoxFilterDescriptorSet set(device_.get());
        set.get()->setTexture(set.gInput, source.get(), ferrin::RenderTextureLayout::SHADER_READ, nullptr);
        set.get()->setTexture(set.gOutput, output.get(), ferrin::RenderTextureLayout::GENERAL, nullptr);
        const Lumara::BoxFilterCB cb{{inputWidth, inputHeight}, {c.sx, c.sy}, {c.mx, c.my}};
        bindCompute(library_->boxFilter, &cb, sizeof(cb));
        list_->setComputeDescriptorSet(set.get(), 0);
        // This single group has to fill the whole output, which is largest in the 1 x 1 case at 8
        // x 6 texels.
        list_->dispatch(1, 1, 1);
        auto readback = readBack(output.get(), width, height, RenderFormat::R32G32B32A32_FLOAT, width * height * 16);
        // source, output and set live for one turn of the loop, so the work that uses them must
        // finish here, before they are destroyed. The list is then open again for the next case.
        run();

        const std::vector<std::uint8_t> bytes = bufferBytes(*readback, width * height * 16);
        std::vector<float> pooled(width * height * 4);
        std::memcpy(pooled.data(), bytes.data(), bytes.size());
        for (std::size_t i = 0; i < pooled.size(); ++i) {
            // With a width of 4, i = 37 is texel 9, reported as 1,2 and channel 1.
            EXPECT_NEAR(pooled[i], expected[i], 1e-6f)
                << name << " texel " << i / 4 % width << "," << i / 4 / width << " channel " << i % 4;
        }
    }
}

} // namespace box_filter_vulkan_test
} // namespace ferrin_test
