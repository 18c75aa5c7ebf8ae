/*
 * Verifies that configuring the decoder with no configurator set only prints a message to stderr,
 * and that a configurator, once set, is called once with all five pseudo-instruction forms off.
 */
#include "runtime/mips_decoder_config.h"

#include <gtest/gtest.h>

#include <string>

namespace mips_decoder_config_test {

// The recorder is a free function, so it leaves what it was given in these namespace variables.
vexil::MipsPseudoForms received;
int configured = 0;

void record_forms(const vexil::MipsPseudoForms& forms) {
    received = forms;
    ++configured;
}

TEST(MipsDecoderConfig, SwitchesOffTheFivePseudoInstructionForms) {
    // The translator's decoder binds itself at start-up; without it the setting only reports.
    vexil::set_mips_decoder_configurator(nullptr);
    testing::internal::CaptureStderr();
    vexil::configure_mips_decoder();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no MIPS decoder"), std::string::npos);

    vexil::set_mips_decoder_configurator(&record_forms);
    vexil::configure_mips_decoder();
    vexil::set_mips_decoder_configurator(nullptr);
    ASSERT_EQ(configured, 1);
    EXPECT_FALSE(received.beqz);
    EXPECT_FALSE(received.bnez);
    EXPECT_FALSE(received.move);
    EXPECT_FALSE(received.not_);
    EXPECT_FALSE(received.bal);
}

} // namespace mips_decoder_config_test
