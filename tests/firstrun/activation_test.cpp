/*
 * Drives activation from a version row and registered payloads through to the state it sets:
 * active version, symbol table, crash address ranges, section registration and TV type. The
 * fixtures hold small function and section tables shared by three payloads of different code
 * classes. Death tests run each activation in a child, which reports through its exit status and
 * stderr. Payloads have to be registered, and the section callback installed, before the first
 * activate call. The registry test at the end runs in the test process itself.
 */
#include "gamedata/activation.h"

#include "host/launch_options.h"
#include "platform/crash_ranges.h"
#include "rom_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace activation_test {

// Each case runs in a child process: activation fixes process-wide state for good.
class Activation : public testing::Test {
protected:
    // The threadsafe style starts the test binary afresh for each child, so no child inherits
    // state set up earlier in the parent.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

void func_a(uint8_t*, vexil_context*) {}
void func_b(uint8_t*, vexil_context*) {}
void func_c(uint8_t*, vexil_context*) {}

// The second value is an offset from the section's console address: func_b at 0x40 in the section
// at 0x80000400 must resolve to 0x80000440.
zanth::FunctionRecord main_funcs[] = {{func_a, 0x0, 0}, {func_b, 0x40, 0}};
zanth::FunctionRecord overlay_funcs[] = {{func_c, 0x10, 0}};
zanth::SectionRecord sections[] = {
    {0x1000, 0x80000400, 0x80, 0, main_funcs, 2, nullptr, 0, 0},
    {0x2000, 0x80200000, 0x20, 0, overlay_funcs, 1, nullptr, 0, 1},
};
const uint32_t overlay_index[] = {1};
// The three payloads differ only in class name, so the tests can tell which one was chosen by
// class alone.
zanth::Payload payload_us11{"us11", sections, 2, overlay_index, 1, func_a, nullptr, 0};
zanth::Payload payload_us10{"us10", sections, 2, overlay_index, 1, func_a, nullptr, 0};
zanth::Payload payload_other{"xx99", sections, 2, overlay_index, 1, func_a, nullptr, 0};

struct Seen {
    int section_registrations = 0;
    const zanth::SectionRecord* sections = nullptr;
    uint64_t overlay_count = 0;
} seen;

void install_section_registration() {
    // The lambda captures nothing and writes to the namespace-level record, which the checks in
    // the same child read later.
    zanth::set_section_registration(
        [](zanth::SectionRecord* s, uint64_t, const uint32_t*, uint64_t overlays) {
            ++seen.section_registrations;
            seen.sections = s;
            seen.overlay_count = overlays;
        });
}

// Ends the child with 0 when every check held, else with the number of the first
// that failed.
[[noreturn]] void finish(std::initializer_list<bool> checks) {
    // Counting starts at 1 because 0 means success: with {true, false} the child exits with 2.
    int index = 1;
    for (const bool ok : checks) {
        if (!ok) std::_Exit(index);
        ++index;
    }
    std::_Exit(0);
}

[[noreturn]] void activate_two_editions_of_one_class() {
    fixtures::TestTable t;
    const auto rows = t.table();
    // The us10 payload goes in first, so activating a us11 row shows that the payload is found by
    // class and not by registration order.
    zanth::register_payload(&payload_us10);
    zanth::register_payload(&payload_us11);
    install_section_registration();
    // This has to be read before the first activate call, since activation cannot be undone within
    // the process.
    const bool nothing_before = zanth::active_version() == nullptr && zanth::game_symbols() == nullptr;
    zanth::activate(rows[0]);
    const bool first = zanth::active_version() == &rows[0] && zanth::current_version() == &rows[0] &&
                       zanth::game_symbols() == &zanth::game_symbols_us11;
    // Every function is known to crash reports by its console address.
    const bool ranges = zanth::crash::game_address_of(reinterpret_cast<uint64_t>(&func_a)) == 0x80000400 &&
                        zanth::crash::game_address_of(reinterpret_cast<uint64_t>(&func_b)) == 0x80000440 &&
                        zanth::crash::game_address_of(reinterpret_cast<uint64_t>(&func_c)) == 0x80200010 &&
                        seen.section_registrations == 1 && seen.sections == sections &&
                        seen.overlay_count == 1;
    // rows[1] has the same code class as rows[0]. Neither the switch nor the repeated call may
    // register the sections again, so the count stays at 1.
    zanth::activate(rows[1]);
    zanth::activate(rows[1]);
    const bool switched = zanth::active_version() == &rows[1] &&
                          zanth::game_symbols() == &zanth::game_symbols_us11 &&
                          seen.section_registrations == 1;
    finish({nothing_before, first, ranges, switched, zanth::tv_type() == 1});
}

TEST_F(Activation, FirstActivationRegistersCodeOnceSameClassOnlySwitchesEdition) {
    EXPECT_EXIT(activate_two_editions_of_one_class(), testing::ExitedWithCode(0), "");
}

// Both payloads are registered, so the second activation can only fail because another class is
// active. The anchored pattern also demands that stderr holds nothing else.
TEST_F(Activation, AnotherClassAfterTheFirstEndsWithStatus2) {
    EXPECT_EXIT(
        {
            fixtures::TestTable t;
            zanth::register_payload(&payload_us11);
            zanth::register_payload(&payload_us10);
            zanth::activate(t.table()[0]);
            zanth::activate(t.table()[2]);
        },
        testing::ExitedWithCode(2),
        "^\\[zanth\\] activate\\(test-us-1\\.0\\): code class us11 is already active; one class per "
        "process\n$");
}

TEST_F(Activation, ClassWithoutPayloadEndsWithStatus2) {
    EXPECT_EXIT(
        {
            fixtures::TestTable t;
            zanth::register_payload(&payload_us11);
            zanth::activate(t.table()[2]);
        },
        testing::ExitedWithCode(2),
        "^\\[zanth\\] no payload for code class us10 linked into this build \\(tools/gen\\.py N64Vexil "
        "us10\\)\n$");
}

// The xx99 payload is registered, so activation gets past the payload lookup and stops at the
// missing symbol table.
TEST_F(Activation, ClassWithoutGameAddressTableEndsWithStatus2) {
    EXPECT_EXIT(
        {
            fixtures::TestTable t;
            t.rows()[0].code_class = "xx99";
            zanth::register_payload(&payload_other);
            zanth::activate(t.table()[0]);
        },
        testing::ExitedWithCode(2), "^\\[zanth\\] no symbol table for code class xx99\n$");
}

TEST_F(Activation, TvTypeOverrideWinsOverTheEdition) {
    EXPECT_EXIT(
        {
            fixtures::TestTable t;
            t.rows()[0].tv_type = 2;
            zanth::register_payload(&payload_us11);
            zanth::activate(t.table()[0]);
            const bool edition = zanth::tv_type() == 2;
            zanth::mutable_launch_options().tv_type = 0;
            finish({edition, zanth::tv_type() == 0});
        },
        testing::ExitedWithCode(0), "");
}

TEST(PayloadRegistry, FirstPayloadOfAClassWins) {
    // The registry hands back these same addresses, so the payloads are static and outlive the
    // test.
    static zanth::Payload first{"reg-test", nullptr, 0, nullptr, 0, nullptr, nullptr, 0};
    static zanth::Payload second{"reg-test", nullptr, 0, nullptr, 0, nullptr, nullptr, 0};
    static zanth::Payload prefix{"reg-tes", nullptr, 0, nullptr, 0, nullptr, nullptr, 0};
    EXPECT_EQ(zanth::find_payload("reg-test"), nullptr);
    // The value passes straight through, which lets a registration sit inside a static
    // initializer. It runs when control reaches this line, after the lookup above.
    static const int token = zanth::register_payload_returning(42, &prefix);
    EXPECT_EQ(token, 42);
    zanth::register_payload(&first);
    zanth::register_payload(&second);
    EXPECT_EQ(zanth::find_payload("reg-test"), &first);
    EXPECT_EQ(zanth::find_payload("reg-tes"), &prefix);
    // Names must match in full: neither the shorter "reg-tes" nor this longer name may find
    // "reg-test".
    EXPECT_EQ(zanth::find_payload("reg-test2"), nullptr);
    EXPECT_EQ(zanth::find_payload(""), nullptr);
}

} // namespace activation_test
