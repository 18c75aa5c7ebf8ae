// The harness of the tests on a Vulkan device: every test runs on lavapipe (forced through
// VK_ICD_FILENAMES) with the Khronos validation layer (synchronisation checks too) switched on from
// the environment, logging to a
// file of this process; a test fails on any validation error that its objects caused.
#pragma once

#include "ferrin/render_descriptions.h"
#include "ferrin/render_device.h"
#include "ferrin/render_interface.h"
#include "ferrin/vulkan/factory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ferrin_test {

// A texture of one level and one layer; tests change the rest of the description where they need to.
ferrin::RenderTextureDesc textureDesc(ferrin::RenderTextureDimension dimension, std::uint32_t width,
                                      std::uint32_t height, ferrin::RenderFormat format,
                                      std::uint32_t flags = ferrin::RenderTextureFlag::NONE);

class VulkanTest : public ::testing::Test {
public:
    // The validation layer's log of this process.
    static std::filesystem::path validationLog();

protected:
    // Sets the environment (once per process) and creates an interface of the fixture's windowing
    // and its device.
    void SetUp() override;
    // Destroys what the fixture and the test made, then fails the test on every validation error
    // logged while it ran.
    void TearDown() override;

    // Headless unless a fixture presents to windows.
    virtual ferrin::VulkanWindowing windowing() const { return ferrin::VulkanWindowing::Headless; }

    // The validation errors logged since the test began.
    std::vector<std::string> newValidationErrors() const;
    // Takes the errors logged so far out of the test's account (for a test that causes them on
    // purpose) and answers them.
    std::vector<std::string> takeValidationErrors();

    std::unique_ptr<ferrin::RenderInterface> interface_;
    std::unique_ptr<ferrin::RenderDevice> device_;

private:
    std::uintmax_t logStart_ = 0;
};

} // namespace ferrin_test
