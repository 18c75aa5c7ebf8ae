/*
 * Plans one queue submission as a list of steps and advances the caller's counters while doing so,
 * so each call must correspond to one real submission.
 */
#include "ferrin/d3d12/submission_values.h"

namespace ferrin {

std::vector<D3D12SubmissionStep> submissionSteps(std::uint32_t listCount,
                                                 std::span<const std::uint64_t* const> waitSemaphoreValues,
                                                 std::span<std::uint64_t* const> signalSemaphoreValues,
                                                 std::uint64_t* fenceValue) {
    using Step = D3D12SubmissionStepKind;
    std::vector<D3D12SubmissionStep> steps;
    // Waits read their values before any signal raises them: a semaphore at 1 that is in both
    // lists waits for 1 and signals 2.
    for (std::uint32_t i = 0; i < waitSemaphoreValues.size(); ++i)
        steps.push_back({Step::WAIT_SEMAPHORE, i, *waitSemaphoreValues[i], 0});
    if (listCount > 0) steps.push_back({Step::EXECUTE_LISTS, 0, 0, listCount});
    for (std::uint32_t i = 0; i < signalSemaphoreValues.size(); ++i) {
        std::uint64_t& value = *signalSemaphoreValues[i];
        ++value;
        steps.push_back({Step::SIGNAL_SEMAPHORE, i, value, 0});
    }
    if (fenceValue != nullptr) {
        // Signal and event share the value from before the increment.
        steps.push_back({Step::SIGNAL_FENCE, 0, *fenceValue, 0});
        steps.push_back({Step::FENCE_EVENT, 0, *fenceValue, 0});
        ++*fenceValue;
    }
    return steps;
}

} // namespace ferrin
