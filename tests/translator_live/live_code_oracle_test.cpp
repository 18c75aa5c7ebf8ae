// The machine code of a live module, disassembled by GNU objdump: entries and returns follow the register
// plan, and waiting calls are `movabs imm64, %r11; call *%r11` whose imm64 the patches rewrite.
#include "live_module_driver.h"
#include "tests/host/temp_folder.h"

#include "platform/process.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace live_code_oracle_test {

using namespace live_test;
using namespace mips;

// Instruction text by offset from the start of the block, spaces collapsed ("call *%r11").
using Listing = std::map<uint64_t, std::string>;

// Writes the raw code bytes to a file, has objdump decode them and keys each instruction by its
// offset. The file has no load address, so the addresses objdump prints start at 0 and equal
// offsets into the block.
Listing disassemble(const N64Vexil::LiveModuleCode& code) {
    zanth_test::TempFolder folder;
    const auto file = folder.path() / "code.bin";
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
    // and the file closed before objdump opens it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(code.code.executable()),
               static_cast<std::streamsize>(code.code_size));
    std::string output;
    const int status = zanth::platform::run_process_captured(
        {ZANTH_OBJDUMP_PATH, "-D", "-b", "binary", "-m", "i386:x86-64", file.string()}, output);
    // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns a
    // value; after a failure the listing holds whatever could be parsed.
    EXPECT_EQ(status, 0) << output;
    Listing listing;
    // Matches offset, tab, byte column, tab, text. The ten bytes of a movabs wrap onto a second
    // output line that has bytes but no text; it doesn't match, so the instruction keeps one
    // entry, at its first byte.
    const std::regex line(R"(^\s*([0-9a-f]+):\t[0-9a-f ]+\t(.+)$)");
    std::istringstream lines(output);
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        if (!std::regex_match(text, match, line)) continue;
        // objdump pads the mnemonic to a column, so "push   %rbx" becomes "push %rbx"; padding
        // after an operandless instruction such as ret is cut next.
        std::string instruction = std::regex_replace(match[2].str(), std::regex(" +"), " ");
        while (!instruction.empty() && instruction.back() == ' ') instruction.pop_back();
        listing[std::stoull(match[1].str(), nullptr, 16)] = instruction;
    }
    return listing;
}

// The instructions from `offset` on.
std::vector<std::string> from(const Listing& listing, uint64_t offset, std::size_t count) {
    std::vector<std::string> instructions;
    // An offset that isn't the first byte of a decoded instruction finds nothing, so the result is
    // empty and the caller's comparison fails.
    for (auto it = listing.find(offset); it != listing.end() && instructions.size() < count; ++it)
        instructions.push_back(it->second);
    return instructions;
}

class LiveCodeOracleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // f calls import 0, base-game function (3, 0x10) and g; g calls import 0.
        ModuleBuilder module;
        // Eight words of four bytes fill 0x00 to 0x1F, which puts g at base + 0x20; the third jal
        // needs no relocation because it names that address directly.
        module.function("f", {jal(0), nop, jal(0), nop, jal(base + 0x20), nop, jr(ra), nop});
        module.function("g", {jal(0), nop, jr(ra), nop});
        N64Vexil::Context& context = module.finish();
        import_call(context, base + 0x00, 0);
        reference_call(context, base + 0x08, 3, 0x10);
        import_call(context, base + 0x20, 0);
        // A fatal failure here keeps the test body from running on a module that didn't load.
        ASSERT_TRUE(driver.load(context));
    }

    uint64_t offset_of(uintptr_t address) const {
        return address - reinterpret_cast<uintptr_t>(driver.code.code.executable());
    }
    uint64_t offset_of(vexil_host_function_t function) const {
        return offset_of(reinterpret_cast<uintptr_t>(function));
    }

    // The two instructions of the call whose imm64 lies at `target` (an executable address).
    std::vector<std::string> call_at(const Listing& listing, uintptr_t target) const {
        // The encoding of movabs to %r11 has two bytes, prefix and opcode, ahead of its immediate,
        // so the instruction starts at target - 2. The instruction after it must be the call.
        return from(listing, offset_of(target) - 2, 2);
    }

    LiveModuleDriver driver;
};

// Gives the address in lower-case hex without leading zeros, the way objdump prints an immediate,
// so that texts can be compared directly.
std::string movabs(const void* target) {
    return fmt::format("movabs $0x{:x},%r11", reinterpret_cast<uintptr_t>(target));
}

TEST_F(LiveCodeOracleTest, EntriesSaveFiveRegistersAndReturnsRestoreThem) {
    const Listing listing = disassemble(driver.code);
    for (vexil_host_function_t function : driver.code.functions) {
        const std::vector<std::string> entry = from(listing, offset_of(function), 5);
        EXPECT_EQ(entry, (std::vector<std::string>{"push %rbx", "push %rbp", "push %r12", "push %r13",
                                                   "push %r14"}));
    }
    // Looks for ret in the whole block rather than at known offsets, so an exit path that skips
    // the restore is found as well.
    std::size_t returns = 0;
    for (auto it = listing.begin(); it != listing.end(); ++it) {
        if (it->second != "ret") continue;
        ++returns;
        std::vector<std::string> restore;
        // The reverse iterator made from `it` starts at the instruction before the ret. Walking
        // back and inserting at the front leaves the five instructions in program order, which
        // must be the pushes of the entry reversed.
        for (auto back = std::make_reverse_iterator(it); back != listing.rend() && restore.size() < 5; ++back)
            restore.insert(restore.begin(), back->second);
        EXPECT_EQ(restore,
                  (std::vector<std::string>{"pop %r14", "pop %r13", "pop %r12", "pop %rbp", "pop %rbx"}));
    }
    // Each function's own return, and the one its end adds for control that falls off the body.
    EXPECT_EQ(returns, 2 * driver.code.functions.size());
}

TEST_F(LiveCodeOracleTest, WaitingCallsHoldTheirPlaceholdersUntilPatched) {
    N64Vexil::LiveModuleCode& code = driver.code;
    ASSERT_EQ(code.import_calls.size(), 2u);
    ASSERT_EQ(code.reference_calls.size(), 1u);

    const Listing before = disassemble(code);
    // The placeholders are counted over the entire listing, so a waiting call that is missing from
    // the module's lists would show up as a surplus.
    std::size_t import_placeholders = 0;
    std::size_t reference_placeholders = 0;
    for (const auto& [offset, text] : before) {
        // The comparison yields 0 or 1, which is added to the count.
        import_placeholders += text == "movabs $0xffffffffffffffff,%r11";
        reference_placeholders += text == "movabs $0xfffffffffffffffe,%r11";
    }
    EXPECT_EQ(import_placeholders, 2u);
    EXPECT_EQ(reference_placeholders, 1u);
    for (const auto& [import, target] : code.import_calls)
        EXPECT_EQ(call_at(before, target),
                  (std::vector<std::string>{"movabs $0xffffffffffffffff,%r11", "call *%r11"}));
    EXPECT_EQ(call_at(before, code.reference_calls[0].call),
              (std::vector<std::string>{"movabs $0xfffffffffffffffe,%r11", "call *%r11"}));

    // One call by import index rewrites the sites in both f and g, whereas the 0 of the next call
    // is a position in `reference_calls`.
    code.setImportTarget(0, record<'i'>);
    code.setReferenceSymbolTarget(0, record<'r'>);
    // The first listing is text copied from the old bytes, so the patched block has to be
    // disassembled anew. The call instruction must be unchanged; only the immediate differs.
    const Listing after = disassemble(code);
    for (const auto& [import, target] : code.import_calls)
        EXPECT_EQ(
            call_at(after, target),
            (std::vector<std::string>{movabs(reinterpret_cast<const void*>(record<'i'>)), "call *%r11"}));
    EXPECT_EQ(call_at(after, code.reference_calls[0].call),
              (std::vector<std::string>{movabs(reinterpret_cast<const void*>(record<'r'>)), "call *%r11"}));
}

} // namespace live_code_oracle_test
