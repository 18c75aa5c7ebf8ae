#include "lumara/app/application_core.h"
#include "lumara/app/enhancement_configuration.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace configuration_records_test {

// The host fills the core record slot by slot: every register keeps its position.
TEST(ConfigurationRecords, CoreSlotsKeepTheirPositions) {
    constexpr std::size_t slot = sizeof(void*);
    EXPECT_EQ(offsetof(Lumara::ApplicationCore, window), 0 * slot);
    EXPECT_EQ(offsetof(Lumara::ApplicationCore, RDRAM), 2 * slot);
    EXPECT_EQ(offsetof(Lumara::ApplicationCore, MI_INTR_REG), 5 * slot);
    EXPECT_EQ(offsetof(Lumara::ApplicationCore, DPC_START_REG), 6 * slot);
    EXPECT_EQ(offsetof(Lumara::ApplicationCore, DPC_TMEM_REG), 13 * slot);
    EXPECT_EQ(offsetof(Lumara::ApplicationCore, VI_STATUS_REG), 14 * slot);
    EXPECT_EQ(offsetof(Lumara::ApplicationCore, VI_TIMING_REG), 19 * slot);
    EXPECT_EQ(offsetof(Lumara::ApplicationCore, VI_Y_SCALE_REG), 27 * slot);
    EXPECT_EQ(offsetof(Lumara::ApplicationCore, checkInterrupts), 28 * slot);
    EXPECT_EQ(Lumara::ApplicationCore{}.window, nullptr); // null: setup creates its own window
}

// The renderer context switches to Present Early itself; the record's own default skips buffering.
TEST(ConfigurationRecords, EnhancementSwitchesDefaultToSkipBuffering) {
    const Lumara::EnhancementConfiguration enhancement;
    EXPECT_EQ(enhancement.presentationMode,
              Lumara::EnhancementConfiguration::PresentationMode::SkipBuffering);
    EXPECT_EQ(static_cast<std::uint32_t>(enhancement.presentationMode), 1u);
    EXPECT_EQ(offsetof(Lumara::EnhancementConfiguration, fixRectLR), 12u);
}

} // namespace configuration_records_test
