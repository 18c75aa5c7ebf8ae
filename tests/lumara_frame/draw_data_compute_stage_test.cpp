// The draw-data compute stage's passes on the recording device: only the vertices the outputs do not
// hold yet are processed, in groups of 64, with the frame's weights; modifications run after them; a
// preparation with nothing to do records nothing.
#include "lumara/frame/draw_data_compute_stage.h"
#include "lumara/shaders/fixed_pass_constants.h"
#include "lumara/shaders/shader_library.h"
#include "tests/support/recording_command_list.h"
#include "tests/support/recording_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace draw_data_compute_stage_test {

using ferrin_recording::RecordedCommand;
using ferrin_recording::RecordingCommandList;
using ferrin_recording::RecordingDevice;
using Lumara::Workload;

// Runs the compute stage against a recording device and checks what it records and which vertices
// it picks. A run grows the frame's draw buffers, prepares the stage with the two weights, records
// its passes and hands back the commands of that run. The frame, its output buffers and the stage
// live as long as one test, so the written byte counts left by one run decide where the next one
// starts. Tests therefore add vertices, clear modifications or reset those counts between runs.
class DrawDataComputeStageTest : public testing::Test {
protected:
    // Positions grow by three floats and world indices by one per vertex, so both arrays keep
    // describing the same number of vertices.
    void addVertices(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            frame_.positions.insert(frame_.positions.end(), {1.0f, 2.0f, 3.0f});
            frame_.worldIndices.push_back(0);
        }
    }

    // Prepares with the weights and records, answering the commands.
    std::vector<RecordedCommand> run(float previous, float current) {
        // The buffers have to grow before prepare, which takes no more vertices than the outputs
        // have room for.
        frame_.createDrawBuffers(&worker_);
        stage_.prepare(&worker_, frame_, frame_.bufferPairs, frame_.outputBuffers, previous, current);
        {
            // The inner scope ends the execution before the commands are read, so the copy
            // returned holds the finished recording.
            Lumara::RenderWorkerExecution execution(&worker_);
            stage_.record(&worker_, library_, frame_.outputBuffers);
        }
        return static_cast<const RecordingCommandList&>(*worker_.commandList).commands();
    }

    // Drops the list's begin and end, so that a run without any pass compares as empty.
    static std::vector<std::string> names(const std::vector<RecordedCommand>& commands) {
        std::vector<std::string> result;
        for (const RecordedCommand& command : commands) {
            if (command.name != "begin" && command.name != "end") result.push_back(command.name);
        }
        return result;
    }

    static std::vector<RecordedCommand> dispatches(const std::vector<RecordedCommand>& commands) {
        std::vector<RecordedCommand> result;
        for (const RecordedCommand& command : commands) {
            if (command.name == "dispatch") result.push_back(command);
        }
        return result;
    }

    void TearDown() override {
        const std::vector<std::string> faults = device_.journal.faults();
        // The message is evaluated only on failure, so front() is never called on an empty list.
        EXPECT_TRUE(faults.empty()) << faults.front();
    }

    // Declared first because the worker and the stage take its address; it is also destroyed after
    // them.
    RecordingDevice device_;
    Lumara::RenderWorker worker_{&device_, "Workload Graphics", ferrin::RenderCommandListType::DIRECT};
    Lumara::ShaderLibrary library_{false, false};
    Lumara::DrawDataComputeStage stage_{&device_};
    Workload frame_;
};

TEST_F(DrawDataComputeStageTest, OnlyNewVerticesAreProcessedThenTheModifications) {
    addVertices(70);
    // Six words make three modifications, two words each, which is the modifyCount of 3 expected
    // below.
    frame_.modifyPositions = {0, 0x00040004, 3, 0x8000, 4, 0x00080008};
    std::vector<RecordedCommand> commands = run(0.25f, 0.75f);
    const std::vector<std::string> pass = {"barriers", "setPipeline", "setComputePipelineLayout",
                                           "setComputePushConstants", "setComputeDescriptorSet", "dispatch",
                                           "barriers"};
    std::vector<std::string> both = pass;
    // The vertex pass and the modification pass record the same sequence of commands, so the
    // expected list is one pass twice.
    both.insert(both.end(), pass.begin(), pass.end());
    EXPECT_EQ(names(commands), both);
    std::vector<RecordedCommand> groups = dispatches(commands);
    ASSERT_EQ(groups.size(), 2u);
    // 70 vertices in groups of 64 need two groups, the second only partly filled; the three
    // modifications fit in one.
    EXPECT_EQ(groups[0].values, (std::vector<uint64_t>{2, 1, 1}));
    EXPECT_EQ(groups[1].values, (std::vector<uint64_t>{1, 1, 1}));
    // The first push constants in the list belong to the vertex pass, as it is recorded before the
    // modifications.
    const auto pushed = std::find_if(commands.begin(), commands.end(), [](const RecordedCommand& command) {
        return command.name == "setComputePushConstants";
    });
    Lumara::RSPProcessCB constants;
    ASSERT_EQ(pushed->data.size(), sizeof(constants));
    std::memcpy(&constants, pushed->data.data(), sizeof(constants));
    EXPECT_EQ(constants.vertexStart, 0u);
    EXPECT_EQ(constants.vertexCount, 70u);
    EXPECT_EQ(constants.prevFrameWeight, 0.25f);
    EXPECT_EQ(constants.curFrameWeight, 0.75f);
    EXPECT_EQ(stage_.modifyCount, 3u);
    // The counts are in bytes: 16 for each screen position and colour, 8 for each texture
    // coordinate pair, so 1120, 560 and 1120.
    EXPECT_EQ(frame_.outputBuffers[Workload::ScreenPositions].written, 70u * 16);
    EXPECT_EQ(frame_.outputBuffers[Workload::TextureCoordinates].written, 70u * 8);
    EXPECT_EQ(frame_.outputBuffers[Workload::Colors].written, 70u * 16);

    // Ten more vertices: only they are processed.
    addVertices(10);
    commands = run(0.0f, 1.0f);
    // The modifications are still in the frame, so their dispatch follows again after the one for
    // the ten vertices.
    groups = dispatches(commands);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].values, (std::vector<uint64_t>{1, 1, 1}));
    EXPECT_EQ(stage_.vertexStart, 70u);
    EXPECT_EQ(stage_.vertexCount, 10u);

    // Nothing new and no modifications: nothing at all.
    frame_.modifyPositions.clear();
    EXPECT_TRUE(names(run(0.0f, 1.0f)).empty());

    // A frame rendered again from the start processes every vertex with its own weights.
    for (uint32_t i = 0; i < 3; ++i) frame_.outputBuffers[i].written = 0;
    run(0.5f, 0.5f);
    EXPECT_EQ(stage_.vertexStart, 0u);
    EXPECT_EQ(stage_.vertexCount, 80u);
}

TEST_F(DrawDataComputeStageTest, VerticesPastWhatTheOutputsHoldAreLeftOut) {
    addVertices(8);
    frame_.createDrawBuffers(&worker_);
    addVertices(100); // the outputs were made for 8 and not grown
    // Calls prepare directly, since run() would first grow the buffers to fit all 108 vertices.
    stage_.prepare(&worker_, frame_, frame_.bufferPairs, frame_.outputBuffers, 0.0f, 1.0f);
    ASSERT_EQ(frame_.outputBuffers[Workload::ScreenPositions].capacity, 256u); // 16 positions
    // Eight positions need 128 bytes but the buffer has 256, so 256 / 16 = 16 vertices fit and the
    // other 92 are left out.
    EXPECT_EQ(stage_.vertexCount, 16u);
    EXPECT_EQ(frame_.outputBuffers[Workload::ScreenPositions].written, 256u);
}

} // namespace draw_data_compute_stage_test
