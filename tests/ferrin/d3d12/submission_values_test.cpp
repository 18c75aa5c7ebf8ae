// The values a submission waits for and signals, and their order.
#include "ferrin/d3d12/submission_values.h"

#include <gtest/gtest.h>

#include <vector>

namespace submission_values_test {

using ferrin::D3D12SubmissionStep;
using Kind = ferrin::D3D12SubmissionStepKind;

// Flattens the steps into one number each, so a whole submission can be compared at once. An
// execute step has no fence value to show and contributes its list count instead.
std::vector<std::uint64_t> values(const std::vector<D3D12SubmissionStep>& steps) {
    std::vector<std::uint64_t> out;
    for (const D3D12SubmissionStep& step : steps)
        out.push_back(step.kind == Kind::EXECUTE_LISTS ? step.count : step.value);
    return out;
}

std::vector<Kind> kinds(const std::vector<D3D12SubmissionStep>& steps) {
    std::vector<Kind> out;
    for (const D3D12SubmissionStep& step : steps) out.push_back(step.kind);
    return out;
}

// A frame's submissions between two queues: the second queue waits for the first one's semaphore,
// which only ever grows; the fence hands out 1, 2, 3 and its event follows each signal.
TEST(D3D12Submission, SemaphoresCountUpFromOneAndTheFenceHandsOutItsNextValue) {
    // Semaphores and the fence both start at 1 but advance differently: a semaphore is raised
    // first and then signalled, while the fence signals its current value and is raised
    // afterwards.
    std::uint64_t semaphore = ferrin::d3d12InitialSemaphoreValue;
    std::uint64_t other = ferrin::d3d12InitialSemaphoreValue;
    std::uint64_t fence = ferrin::d3d12InitialFenceValue;
    const std::uint64_t* never_signalled[] = {&other};
    const auto first_wait = ferrin::submissionSteps(1, never_signalled, {}, nullptr);
    EXPECT_EQ(kinds(first_wait), (std::vector<Kind>{Kind::WAIT_SEMAPHORE, Kind::EXECUTE_LISTS}));
    EXPECT_EQ(first_wait[0].value, 1u) << "a semaphore never signalled is waited for at the value it has";

    std::uint64_t* signalled[] = {&semaphore, &other};
    const std::uint64_t* waited[] = {&semaphore};
    // Three lists are executed, both semaphores go from 1 to 2, and the fence signals 1 and moves
    // on to 2. The event step repeats the fence's signalled value.
    const auto signal = ferrin::submissionSteps(3, {}, signalled, &fence);
    EXPECT_EQ(kinds(signal),
              (std::vector<Kind>{Kind::EXECUTE_LISTS, Kind::SIGNAL_SEMAPHORE, Kind::SIGNAL_SEMAPHORE,
                                 Kind::SIGNAL_FENCE, Kind::FENCE_EVENT}));
    EXPECT_EQ(values(signal), (std::vector<std::uint64_t>{3, 2, 2, 1, 1}));
    // The index is the semaphore's position in the signalled array, not the position of the step.
    EXPECT_EQ(signal[2].index, 1u);
    // The same semaphore is waited for and signalled here: the wait uses 2, then the signal raises
    // it to 3. Taking the raised value for the wait would make the submission wait for itself.
    const auto wait = ferrin::submissionSteps(2, waited, signalled, &fence);
    EXPECT_EQ(kinds(wait),
              (std::vector<Kind>{Kind::WAIT_SEMAPHORE, Kind::EXECUTE_LISTS, Kind::SIGNAL_SEMAPHORE,
                                 Kind::SIGNAL_SEMAPHORE, Kind::SIGNAL_FENCE, Kind::FENCE_EVENT}));
    EXPECT_EQ(values(wait), (std::vector<std::uint64_t>{2, 2, 3, 3, 2, 2}))
        << "the wait takes the value before this submission's own signal";
    EXPECT_EQ(fence, 3u);

    const auto nothing = ferrin::submissionSteps(0, {}, {}, &fence);
    EXPECT_EQ(kinds(nothing), (std::vector<Kind>{Kind::SIGNAL_FENCE, Kind::FENCE_EVENT}))
        << "no lists: nothing is executed, the fence still signals";
    EXPECT_EQ(nothing[0].value, 3u);
    EXPECT_EQ(fence, 4u);
}

} // namespace submission_values_test
