// A compute pass test whose commands go through a render worker, as the workload thread records
// its frame stages.
#pragma once

#include "tests/lumara_shaders/vulkan/compute_pass_fixture.h"

#include "lumara/frame/render_worker.h"

#include <memory>

namespace ferrin_test {

class WorkerComputePassTest : public ComputePassTest {
protected:
    void SetUp() override {
        ComputePassTest::SetUp();
        worker_ = std::make_unique<Lumara::RenderWorker>(device_.get(), "Workload Graphics",
                                                         ferrin::RenderCommandListType::DIRECT);
        record(worker_->commandQueue.get(), worker_->commandList.get(), worker_->commandFence.get());
    }

    void TearDown() override {
        worker_.reset();
        ComputePassTest::TearDown();
    }

    std::unique_ptr<Lumara::RenderWorker> worker_;
};

} // namespace ferrin_test
