/*
 * Runs submitted command lists on the calling thread and keeps a record of each submission. The
 * queue creates lists that share the device's journal and carry the queue's type, then checks both
 * state and type when they come back, hands their commands to the device, counts the fence signal
 * and stores the submission. The swap chain owns its textures, hands out their indices in rotation
 * and notes which were presented.
 */
#include "tests/support/recording_queue.h"

#include "tests/support/recording_command_list.h"
#include "tests/support/recording_device.h"
#include "tests/support/recording_execution.h"
#include "tests/support/recording_objects.h"

namespace ferrin_recording {

RecordingCommandQueue::RecordingCommandQueue(RecordingDevice& device, ferrin::RenderCommandListType queueType)
    : type(queueType), device_(device) {}

RecordingCommandQueue::~RecordingCommandQueue() {
    device_.journal.event("release commandQueue");
}

std::unique_ptr<ferrin::RenderCommandList> RecordingCommandQueue::createCommandList() {
    device_.journal.event("create commandList");
    return std::make_unique<RecordingCommandList>(device_.journal, type);
}

std::unique_ptr<ferrin::RenderSwapChain>
RecordingCommandQueue::createSwapChain(const ferrin::RenderSwapChainDesc& desc) {
    device_.journal.event("create swapChain");
    return std::make_unique<RecordingSwapChain>(device_.journal, desc, device_.windowWidth,
                                                device_.windowHeight);
}

void RecordingCommandQueue::executeCommandLists(const ferrin::RenderCommandList* const* commandLists,
                                                std::uint32_t commandListCount,
                                                ferrin::RenderCommandSemaphore* const*,
                                                std::uint32_t waitSemaphoreCount,
                                                ferrin::RenderCommandSemaphore* const*,
                                                std::uint32_t signalSemaphoreCount,
                                                ferrin::RenderCommandFence* signalFence) {
    Submission submission;
    // Copies the pointers in submission order, including those of lists that are refused below.
    // The lists themselves are not copied or owned.
    submission.commandLists.assign(commandLists, commandLists + commandListCount);
    submission.waitSemaphoreCount = waitSemaphoreCount;
    submission.signalSemaphoreCount = signalSemaphoreCount;
    submission.fence = signalFence;
    for (const ferrin::RenderCommandList* list : submission.commandLists) {
        // The cast also yields null for a null list, so that case takes the same fault path as a
        // foreign or unclosed list.
        const auto* recording = dynamic_cast<const RecordingCommandList*>(list);
        if (recording == nullptr || !recording->isClosed()) {
            device_.journal.fault("executeCommandLists: a command list that was not begun and ended");
            // Only this list is skipped: later lists still run, and the fence is still signalled.
            continue;
        }
        // A type mismatch is reported but does not stop the list from being executed.
        if (recording->type != type)
            device_.journal.fault("executeCommandLists: a list of another queue type");
        device_.execute(recording->commands());
    }
    // Comes after the loop so that the signal follows the work of all lists. With a null fence the
    // cast gives null and nothing is counted.
    if (auto* fence = dynamic_cast<RecordingFence*>(signalFence)) ++fence->signals;
    // The lock covers only the append, not the execution. With several submitting threads, the
    // stored order is therefore the order in which they got here, not the order in which they
    // started.
    std::lock_guard lock(mutex_);
    submissions_.push_back(std::move(submission));
}

void RecordingCommandQueue::waitForCommandFence(ferrin::RenderCommandFence* fence) {
    // Does not block or check for a signal, because submitted work is already finished when
    // executeCommandLists returns.
    if (auto* recording = dynamic_cast<RecordingFence*>(fence)) ++recording->waits;
}

std::vector<Submission> RecordingCommandQueue::submissions() const {
    std::lock_guard lock(mutex_);
    return submissions_;
}

RecordingSwapChain::RecordingSwapChain(RecordingJournal& journal, const ferrin::RenderSwapChainDesc& desc,
                                       std::uint32_t width, std::uint32_t height)
    : journal_(journal), window_(desc.renderWindow), width_(width), height_(height) {
    // Fields not set below keep the defaults of the description.
    ferrin::RenderTextureDesc textureDesc;
    textureDesc.dimension = ferrin::RenderTextureDimension::TEXTURE_2D;
    textureDesc.width = width;
    textureDesc.height = height;
    textureDesc.format = desc.format;
    textureDesc.flags = ferrin::RenderTextureFlag::RENDER_TARGET;
    for (std::uint32_t i = 0; i < desc.textureCount; ++i) {
        // A zero window width or height makes each of these textures record a fault in its
        // constructor and hold no bytes.
        textures_.push_back(std::make_unique<RecordingTexture>(journal_, textureDesc));
    }
}

bool RecordingSwapChain::present(std::uint32_t textureIndex, ferrin::RenderCommandSemaphore* const*,
                                 std::uint32_t) {
    // With 2 textures the valid indices are 0 and 1; index 2 is a fault and is not added to
    // presented.
    if (textureIndex >= textures_.size()) {
        journal_.fault("present: no such swap-chain texture");
        return false;
    }
    presented.push_back(textureIndex);
    return true;
}

ferrin::RenderTexture* RecordingSwapChain::getTexture(std::uint32_t textureIndex) {
    // An index out of range gives null without a fault, unlike in present.
    return textureIndex < textures_.size() ? textures_[textureIndex].get() : nullptr;
}

bool RecordingSwapChain::acquireTexture(ferrin::RenderCommandSemaphore*, std::uint32_t* textureIndex) {
    // Leaves textureIndex untouched on failure, and keeps the modulo below from dividing by zero.
    if (textures_.empty()) return false;
    *textureIndex = nextTexture_;
    // With 3 textures the indices go 0, 1, 2, 0. The rotation does not depend on whether the
    // earlier ones were presented.
    nextTexture_ = (nextTexture_ + 1) % std::uint32_t(textures_.size());
    return true;
}

} // namespace ferrin_recording
