// Writes the fixture ROMs of the process-level ROM check tests and an edition data
// file whose three rows are their digests. Usage: fixture_rom_maker OUTPUT_FOLDER
#include "fixture_editions.h"

#include <cstdint>
#include <vector>

int main(int argc, char** argv) {
    using fixtures::layout_us10;
    using fixtures::layout_us11;
    const fixtures::EditionRow rows[] = {
        {"fixture-us11.z64", "fixt-us-1.1", "zanth1.fixt.us11", "Orlavel fixture (USA, 1.1)",
         "ORLAVEL FIXTURE USA_", "NZOE", 1, "us11", layout_us11},
        {"fixture-eu11.z64", "fixt-eu-1.1", "zanth1.fixt.eu11", "Orlavel fixture (Europe)",
         "ORLAVEL FIXTURE EURO", "NZOP", 0, "us11", layout_us11},
        {"fixture-us10.z64", "fixt-us-1.0", "zanth1.fixt.us10", "Orlavel fixture (USA, 1.0)",
         "ORLAVEL FIXTURE USA_", "NZOE", 0, "us10", layout_us10},
    };
    return fixtures::run_fixture_maker(argc, argv, "fixture_rom_maker", "ROM check tests", rows,
                                       [](const fixtures::EditionRow& row, uint32_t seed) {
                                           return fixtures::make_rom(row.name, row.code, row.revision,
                                                                     0x40000, seed);
                                       });
}
