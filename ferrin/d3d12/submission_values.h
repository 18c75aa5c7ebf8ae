// The values a queue submission waits for and signals: semaphores count up from 1 (a semaphore never
// signalled is already at its value, so a wait on it passes) and a fence hands out its next value,
// in the fixed order waits, lists, semaphore signals, fence.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ferrin {

enum class D3D12SubmissionStepKind {
    WAIT_SEMAPHORE,   // queue Wait on the semaphore's fence for `value`
    EXECUTE_LISTS,    // one ExecuteCommandLists of `count` lists
    SIGNAL_SEMAPHORE, // queue Signal of the semaphore's fence with `value`
    SIGNAL_FENCE,     // queue Signal of the fence with `value`
    FENCE_EVENT,      // the fence's event set to fire on completion of `value`
};

struct D3D12SubmissionStep {
    D3D12SubmissionStepKind kind = D3D12SubmissionStepKind::EXECUTE_LISTS;
    std::uint32_t index = 0; // the semaphore's position in its list; 0 for the other steps
    std::uint64_t value = 0;
    std::uint32_t count = 0; // lists submitted, for EXECUTE_LISTS
};

// The value a semaphore and a fence start at.
inline constexpr std::uint64_t d3d12InitialSemaphoreValue = 1;
inline constexpr std::uint64_t d3d12InitialFenceValue = 1;

// The steps of one submission, moving the counters as it goes: each signalled semaphore's value grows
// by one before its signal, and the fence's after its signal. `fenceValue` is null without a fence.
std::vector<D3D12SubmissionStep> submissionSteps(std::uint32_t listCount,
                                                 std::span<const std::uint64_t* const> waitSemaphoreValues,
                                                 std::span<std::uint64_t* const> signalSemaphoreValues,
                                                 std::uint64_t* fenceValue);

} // namespace ferrin
