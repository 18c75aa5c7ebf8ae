// What an action printed on standard output and standard error, for tests that read the lines a
// component prints.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace zanth::test {

struct CapturedOutput {
    std::string out;
    std::string err;
};

template <typename Action> CapturedOutput captured_output(Action&& action) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::forward<Action>(action)();
    CapturedOutput output;
    output.out = testing::internal::GetCapturedStdout();
    output.err = testing::internal::GetCapturedStderr();
    return output;
}

} // namespace zanth::test
