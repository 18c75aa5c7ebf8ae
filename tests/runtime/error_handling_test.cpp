/*
 * Checks how the runtime reports errors and stores its callbacks. A fatal exit is run in a child
 * process, whose exit code and error output are compared, while message boxes and callback tables
 * are tested in the process itself. The callbacks are global, so tests that install one clear it
 * again at the end.
 */
#include "runtime/error_handling.h"
#include "runtime/runtime_callbacks.h"
#include "runtime/runtime_start_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace error_handling_test {

// Its text would land on stderr and break the anchored pattern in the death test, which is how a
// handler that ran is noticed.
void announce_exit_handler() {
    std::fputs("an exit handler ran\n", stderr);
}

void exit_with_status_three() {
    std::atexit(&announce_exit_handler);
    drovik::error_handling::exit_with_status("drovik\\src\\events", 293, "task_thread_func", 3);
}

TEST(ErrorHandlingDeathTest, ExitWithStatusPrintsItsLineAndSkipsExitHandlers) {
    // The child starts the test program afresh instead of just forking, so other threads cannot
    // disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        exit_with_status_three(), ::testing::ExitedWithCode(3),
        "^Exiting with exit status '3'\\. Function task_thread_func, at file drovik\\\\src\\\\events:293\n$");
}

std::string shown;
void remember_text(const char* text) {
    shown = text;
}

TEST(ErrorHandling, MessageBoxPrintsTheTextAndPassesItToTheHost) {
    // With a null host callback the text must still reach stderr.
    drovik::error_handling::set_callbacks({nullptr});
    testing::internal::CaptureStderr();
    drovik::error_handling::message_box("Failed to allocate memory!");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to allocate memory!\n");

    drovik::error_handling::set_callbacks({&remember_text});
    testing::internal::CaptureStderr();
    drovik::error_handling::message_box("second");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "second\n");
    EXPECT_EQ(shown, "second");
    drovik::error_handling::set_callbacks({nullptr});
}

// Two empty functions, told apart by address.
void first_poll() {}
void second_poll() {}

TEST(RuntimeCallbacks, TablesAreCopiedWholeSoLaterChangesToTheRecordDoNotReachTheRuntime) {
    vexil::RuntimeStartRecord record;
    EXPECT_EQ(record.window_handle.window, nullptr);
    EXPECT_EQ(record.window_handle.thread_id, drovik::no_window_thread);
    record.input_callbacks.poll_input = &first_poll;
    record.error_handling_callbacks.message_box = &remember_text;
    drovik::set_callbacks({}, record.renderer_callbacks, record.audio_callbacks, record.input_callbacks,
                          record.gfx_callbacks, record.events_callbacks, record.error_handling_callbacks,
                          record.threads_callbacks);
    // Had the runtime kept a pointer to the record, it would now see second_poll.
    record.input_callbacks.poll_input = &second_poll;
    EXPECT_EQ(drovik::input::callbacks().poll_input, &first_poll);
    EXPECT_EQ(drovik::audio::callbacks().queue_samples, nullptr);
    // The record installed remember_text for the whole process, so it is taken out again.
    drovik::error_handling::set_callbacks({nullptr});
}

} // namespace error_handling_test
