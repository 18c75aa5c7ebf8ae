// The first-run step's words for a ROM that is fine but could not be kept.
#include "firstrun/first_run_step.h"

#include <gtest/gtest.h>

namespace first_run_step_test {

using zanth::firstrun::store_failure_message;

TEST(StoreFailureMessage, LowSpaceIsToldInWholeMegabytesBelowSixtyFour) {
    // One byte short of 11 MB. The text must say 10, so the amount is rounded down and never
    // promises more than there is.
    const auto low = store_failure_message("/data/cfg", 10 * 1048576ull + 1048575);
    EXPECT_EQ(low.page_id, "rom_disk_full");
    EXPECT_EQ(low.title, "Not enough disk space");
    EXPECT_EQ(low.text,
              "The ROM is fine, but the app could not keep a copy of it in /data/cfg: only 10 MB are free "
              "there. Free some space and choose the file again.");

    // Exactly 64 MB already counts as enough, so the limit itself is outside the low-space case.
    // The message then names no amount and points to the folder's permissions and "--config"
    // instead.
    const auto enough = store_failure_message("/data/cfg", 64 * 1048576ull);
    EXPECT_EQ(enough.page_id, "rom_not_saved");
    EXPECT_EQ(enough.title, "A copy of the ROM could not be saved");
    EXPECT_EQ(enough.text,
              "The ROM is fine, but the app could not keep a copy of it in /data/cfg. Check that the "
              "folder is writable and the disk is not full, or start the app with --config FOLDER to "
              "use another place.");
}

} // namespace first_run_step_test
