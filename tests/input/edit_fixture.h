// A settings folder of its own per case, loaded as the program loads it, and the checks every
// binding edit shares: the table in memory as field texts, and the controls file read back in a
// fresh process (the reader and SDL's names) equal to that table.
#pragma once

#include "input/binding_state.h"
#include "input/controls_file.h"
#include "tests/host/program_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace edit_test {

namespace fs = std::filesystem;

// "key type:code ..." per input, then "layout NAME BASE", as the probe prints what it loaded.
inline std::string probe_lines(const zanth::input::BindingState& state) {
    std::string text;
    for (int i = 0; i < zanth::input::kInputCount; ++i) {
        text += zanth::input::inputs()[i].key;
        for (const zanth::input::Binding& binding : state.table[i])
            text += " " + std::to_string(binding.type) + ":" + std::to_string(binding.code);
        text += "\n";
    }
    return text + "layout " + state.layout + " " + std::to_string(state.base_preset) + "\n";
}

class BindingEdits : public testing::Test {
protected:
    void SetUp() override { fresh(); }

    // A new settings folder with the default file, loaded.
    void fresh() {
        folder_ = std::make_unique<zanth_test::TempFolder>();
        testing::internal::CaptureStdout();
        zanth::input::load_controls(folder_->path());
        testing::internal::GetCapturedStdout();
    }

    const fs::path& folder() const { return folder_->path(); }
    fs::path file() const { return folder() / "controls.cfg"; }
    fs::path backup() const { return folder() / "controls.cfg.bak"; }
    std::string file_text() const { return zanth_test::read_whole(file()); }

    // The input's bindings as field texts joined by ", ".
    static std::string list(const char* key) {
        std::string text;
        const zanth::input::BindingSnapshot snapshot = zanth::input::bindings_snapshot();
        for (const zanth::input::Binding& binding : snapshot.state.table[*zanth::input::input_index(key)])
            text += (text.empty() ? "" : ", ") + zanth::input::binding_field_text(binding);
        return text;
    }

    // The controls file as a fresh process reads it equals the table, layout and base in memory.
    void expect_file_holds_memory() const {
        const zanth_test::ProgramRun probe =
            zanth_test::run_program_at(ZANTH_CONTROLS_PROBE, {folder().string()});
        ASSERT_EQ(probe.status, 0) << probe.err;
        EXPECT_EQ(probe.err, "");
        EXPECT_EQ(probe.out, probe_lines(zanth::input::bindings_snapshot().state));
    }

private:
    std::unique_ptr<zanth_test::TempFolder> folder_;
};

// What an edit printed on standard output while it ran.
template <typename Edit> std::string logged(Edit edit) {
    testing::internal::CaptureStdout();
    edit();
    return testing::internal::GetCapturedStdout();
}

} // namespace edit_test
