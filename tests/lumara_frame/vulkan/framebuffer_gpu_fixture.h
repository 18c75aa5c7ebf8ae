// A fixture for the framebuffer manager's GPU work on lavapipe: a render worker whose list the
// fixture runs, a manager, a scratch pool and a small guest memory, with the framebuffer images that
// ram_copy_fixtures.py packs with Python's struct.
#pragma once

#include "tests/lumara_shaders/vulkan/compute_pass_fixture.h"

#include "lumara/frame/framebuffer_manager.h"
#include "lumara/frame/render_target.h"
#include "lumara/frame/render_worker.h"
#include "lumara/frame/scratch_texture_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace ferrin_test {

// The images of the fixtures: 8 x 4 pixels, at this RDRAM offset of the test's guest memory.
inline constexpr std::uint32_t width = 8;
inline constexpr std::uint32_t height = 4;
inline constexpr std::uint32_t address = 0x100;
inline constexpr std::uint32_t rdramSize = 0x400;
inline constexpr std::uint32_t noDither = 3;

inline std::vector<std::uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::string(ZANTH_RAM_COPY_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline ferrin::RenderMultisampling singleSample() {
    ferrin::RenderMultisampling multisampling;
    multisampling.sampleCount = 1;
    return multisampling;
}

inline Lumara::RAMTextureChanges changesOf(const Lumara::ScratchTexturePair& pair) {
    return {pair.valueTexture.get(), pair.changedTexture.get(), pair.readSet.get()};
}

class FramebufferGPUTest : public ComputePassTest {
protected:
    void SetUp() override {
        ComputePassTest::SetUp();
        worker_ = std::make_unique<Lumara::RenderWorker>(device_.get(), "Framebuffers",
                                                         ferrin::RenderCommandListType::DIRECT);
        record(worker_->commandQueue.get(), worker_->commandList.get(), worker_->commandFence.get());
        rdram_.assign(rdramSize, 0);
    }

    void TearDown() override {
        // Scratch textures and GPU copies go before the worker and the device.
        pool_.reset();
        managerHolder_.reset();
        worker_.reset();
        ComputePassTest::TearDown();
    }

    // A registered framebuffer of the pixel size and format whose guest memory holds the image.
    Lumara::Framebuffer& framebufferWith(std::uint8_t siz, std::uint8_t fmt,
                                         const std::vector<std::uint8_t>& image) {
        Lumara::Framebuffer& framebuffer = manager_.get(address, siz, width, height);
        framebuffer.fmt = fmt;
        framebuffer.maxBytes = framebuffer.imageRowBytes(width) * height;
        EXPECT_EQ(image.size(), framebuffer.maxBytes);
        std::copy(image.begin(), image.end(), rdram_.begin() + address);
        return framebuffer;
    }

    // Uploads the framebuffer's guest memory, draws it into a fresh target of the use, and records the
    // copy of every row back.
    Lumara::ScratchTexturePair* roundTrip(Lumara::Framebuffer& framebuffer, Lumara::RenderTarget& target) {
        Lumara::ScratchTexturePair* pair = framebuffer.uploadRAMToScratchTexture(
            worker_.get(), *pool_, target.usage, framebuffer.fmt, rdram_.data() + address,
            rdramSize - address, 0, height, *library_);
        if (pair == nullptr) {
            return nullptr;
        }
        target.resize(worker_.get(), width, height);
        if (target.usage == Lumara::RenderTarget::Depth) {
            target.clearDepth(worker_.get());
        } else {
            target.clearColor(worker_.get());
        }
        target.copyFromRAMTexture(worker_.get(), changesOf(*pair), width, height, 0, *library_);
        framebuffer.recordCopyToRAM(worker_.get(), target, 0, height, noDither, 0, *library_);
        return pair;
    }

    std::vector<std::uint8_t> guestBytes(std::uint32_t size) const {
        return {rdram_.begin() + address, rdram_.begin() + address + size};
    }

    std::unique_ptr<Lumara::RenderWorker> worker_;
    std::unique_ptr<Lumara::FramebufferManager> managerHolder_ =
        std::make_unique<Lumara::FramebufferManager>();
    Lumara::FramebufferManager& manager_ = *managerHolder_;
    std::optional<Lumara::ScratchTexturePool> pool_{std::in_place};
    std::vector<std::uint8_t> rdram_;
};

} // namespace ferrin_test
