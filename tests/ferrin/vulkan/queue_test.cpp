// Command queues on lavapipe's one queue: placement, submissions with semaphores and fences from
// several command queues and threads, and fence waits that cannot block forever.
#include "vulkan_harness.h"

#include "ferrin/render_command_queue.h"
#include "ferrin/render_sync.h"
#include "ferrin/vulkan/command_queue.h"

#include <thread>

namespace ferrin_test {
namespace queue_test {

using ferrin::RenderCommandListType;
using ferrin::VulkanCommandQueue;

TEST_F(VulkanTest, CommandQueuesShareThePlatformQueueAndItsMutex) {
    auto direct = device_->createCommandQueue(RenderCommandListType::DIRECT);
    auto copy = device_->createCommandQueue(RenderCommandListType::COPY);
    auto& first = static_cast<VulkanCommandQueue&>(*direct);
    auto& second = static_cast<VulkanCommandQueue&>(*copy);
    ASSERT_NE(first.platformQueue(), nullptr);
    // lavapipe has one family with one queue: every command queue lands on it.
    EXPECT_EQ(first.platformQueue(), second.platformQueue());
    EXPECT_EQ(first.platformQueue()->users.size(), 2u);
    EXPECT_NE(first.platformQueue()->mutex, nullptr);
    copy.reset();
    EXPECT_EQ(first.platformQueue()->users.size(), 1u);
}

TEST_F(VulkanTest, ASemaphoreOrdersTwoQueuesAndFencesReportBoth) {
    auto producer = device_->createCommandQueue(RenderCommandListType::DIRECT);
    auto consumer = device_->createCommandQueue(RenderCommandListType::COMPUTE);
    auto semaphore = device_->createCommandSemaphore();
    auto producerFence = device_->createCommandFence();
    auto consumerFence = device_->createCommandFence();
    ferrin::RenderCommandSemaphore* semaphores[] = {semaphore.get()};
    for (int frame = 0; frame < 3; ++frame) {
        producer->executeCommandLists(nullptr, 0, nullptr, 0, semaphores, 1, producerFence.get());
        consumer->executeCommandLists(nullptr, 0, semaphores, 1, nullptr, 0, consumerFence.get());
        consumer->waitForCommandFence(consumerFence.get());
        producer->waitForCommandFence(producerFence.get());
    }
}

TEST_F(VulkanTest, AFenceWaitWithNothingSubmittedReturnsAtOnce) {
    auto queue = device_->createCommandQueue(RenderCommandListType::DIRECT);
    auto fence = device_->createCommandFence();
    queue->waitForCommandFence(fence.get()); // never submitted
    queue->executeCommandLists(nullptr, 0, nullptr, 0, nullptr, 0, fence.get());
    queue->waitForCommandFence(fence.get());
    queue->waitForCommandFence(fence.get()); // the first wait consumed the submission
    // The fence was reset by the wait: it can be signalled again.
    queue->executeCommandLists(nullptr, 0, nullptr, 0, nullptr, 0, fence.get());
    queue->waitForCommandFence(fence.get());
}

TEST_F(VulkanTest, SubmissionsFromSeveralThreadsAreSerialisedOnTheSharedQueue) {
    // The validation layer's thread checks report any two calls on the one VkQueue that overlap.
    constexpr int threads = 4;
    constexpr int submissions = 40;
    std::vector<std::unique_ptr<ferrin::RenderCommandQueue>> queues;
    std::vector<std::unique_ptr<ferrin::RenderCommandFence>> fences;
    for (int i = 0; i < threads; ++i) {
        queues.push_back(device_->createCommandQueue(RenderCommandListType::DIRECT));
        fences.push_back(device_->createCommandFence());
    }
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&, i] {
            for (int n = 0; n < submissions; ++n) {
                queues[i]->executeCommandLists(nullptr, 0, nullptr, 0, nullptr, 0, fences[i].get());
                queues[i]->waitForCommandFence(fences[i].get());
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
}

} // namespace queue_test
} // namespace ferrin_test
