// A document-engine context with the settings pages' models built on it, the general settings and
// the graphics options loaded from a temporary settings folder, and helpers that read and write a
// model's variables as a bound control would.
#pragma once

#include "menu_fixture.h"
#include "tests/gfx/graphics_defaults.h"
#include "tests/ui_doc/doc_fixture.h"

#include "host/settings.h"
#include "input/controls_file.h"
#include "ui/doc/data_model.h"
#include "ui/menu_host.h"
#include "ui/menu_services.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zanth::ui::testing {

// Returns the whole file as one string, in binary mode so that line ends stay as written; the
// tests look for text such as "\nvolume = 90\n". A file that is missing gives an empty string and
// no failure here, so the caller's own expectation is what reports it.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SettingsModelTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The test's name makes the folder, and whatever an earlier, interrupted run left there is
        // removed first, so settings::load starts from an empty folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("zanth-settings-models-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        set_paths(folder_ / "ui", folder_);
        zanth_test::restore_graphics_defaults();
        // Overrides live outside the fixture and outlast a test. With -1 the stored values show
        // again.
        settings::override_skip_intro(-1);
        settings::override_show_fps(-1);
        settings::override_volume(-1);
        settings::load(folder_);
        // Takes any refresh request still pending, so that one seen later comes from the test's
        // own changes.
        settings::take_refresh_request();
        ::testing::internal::CaptureStdout();
        input::load_controls(folder_);
        ::testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        // Documents go before the handles of the models they are bound to, and both go while the
        // engine, a member of this fixture, still exists.
        context->unload_all_documents();
        model_handles().clear();
        settings::override_show_fps(-1);
        std::filesystem::remove_all(folder_);
        MenuTest::TearDown();
    }

    // A missing model or variable is recorded as a failure and an empty value returned. The checks
    // are EXPECT because gtest's ASSERT can return only from a void function.
    doc::Value get(const std::string& model, const std::string& name) {
        doc::Value value;
        doc::DataModel* found = context->find_data_model(model);
        EXPECT_NE(found, nullptr) << model;
        if (found != nullptr) {
            EXPECT_TRUE(found->get_value({{name}}, value)) << model << "." << name;
        }
        return value;
    }
    std::string text(const std::string& model, const std::string& name) { return get(model, name).to_string(); }
    // The ASSERT leaves this helper only; the calling test carries on after the recorded failure.
    void set(const std::string& model, const std::string& name, const doc::Value& value) {
        doc::DataModel* found = context->find_data_model(model);
        ASSERT_NE(found, nullptr) << model;
        EXPECT_TRUE(found->set_value({{name}}, value)) << model << "." << name;
    }

    std::filesystem::path folder_;
    // Members are built in this order and destroyed in reverse: the engine takes the addresses of
    // system and files, so both must stand above it, and context comes from the engine.
    doc::testing::RecordingSystem system;
    doc::testing::MemoryFiles files;
    doc::Engine engine{&system, &files};
    doc::Context* context = engine.create_context("zanth-ui", {1280, 720});
};

} // namespace zanth::ui::testing
