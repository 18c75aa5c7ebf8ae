// A renderer state over a small RDRAM whose command handlers run against the recording state
// operations, and the table-driven check of one command table: each row's command words go into
// RDRAM, the handler at their opcode runs, and the row names the calls it made and how many
// following commands it consumed.
#pragma once

#include "recorded_calls.h"

#include "lumara/dl/display_list_processor.h"
#include "lumara/dl/gbi.h"
#include "lumara/dl/gbi_manager.h"
#include "lumara/dl/state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lumara_test {

// The RDPHALF_1 word every fixture starts with.
constexpr uint32_t half1 = 0x06000200;

struct Row {
    const char* what;
    std::vector<uint32_t> words; // w0 and w1 of the command, then the words of the commands after it
    std::vector<std::string> calls;
    uint32_t consumed = 0;
};

class GBITableTest : public testing::Test {
protected:
    static constexpr uint32_t rdramSize = 0x10000;
    static constexpr uint32_t listAt = 0x1000;

    GBITableTest() : processor(database) {
        state.ext.dlProcessor = &processor;
        state.rdpHalf1 = half1;
        recordedCalls().clear();
    }

    // The table of a family as the manager fills it: the RDP commands in GBI form, then the setup.
    static Lumara::GBI familyTable(void (*setup)(Lumara::GBI&)) {
        Lumara::GBI table;
        Lumara::gbiInstallRDPHandlers(table, true);
        if (setup != nullptr) setup(table);
        return table;
    }

    Lumara::DisplayList* at(uint32_t offset) {
        return reinterpret_cast<Lumara::DisplayList*>(rdram.data() + offset);
    }

    // Runs the command at listAt through the table's slot for its opcode (the top byte of w0 under
    // opcodeMask) and answers where the cursor was left.
    Lumara::DisplayList* run(const Lumara::GBI& table, const std::vector<uint32_t>& words,
                             uint32_t opcodeMask = 0xFF) {
        std::memcpy(rdram.data() + listAt, words.data(), words.size() * sizeof(uint32_t));
        // The microcode's push bit, as setGBI copies it on identification.
        state.rsp->pushFlag = table.constant(Lumara::GBIConstant::MatrixPush);
        Lumara::DisplayList* cursor = at(listAt);
        const Lumara::GBIFunction handler = table.handlers[(words[0] >> 24) & opcodeMask];
        if (handler != nullptr) handler(&state, &cursor);
        return cursor;
    }

    void expectRows(const Lumara::GBI& table, const std::vector<Row>& rows, uint32_t opcodeMask = 0xFF) {
        for (const Row& row : rows) {
            recordedCalls().clear();
            Lumara::DisplayList* cursor = run(table, row.words, opcodeMask);
            EXPECT_EQ(recordedCalls(), row.calls) << row.what;
            EXPECT_EQ(cursor, at(listAt) + row.consumed) << row.what;
        }
    }

    std::vector<uint8_t> rdram = std::vector<uint8_t>(rdramSize);
    uint32_t miInterrupt = 0;
    Lumara::State state{rdram.data(), &miInterrupt, {}, rdramSize};
    Lumara::GBIDatabase database{nullptr, 0};
    Lumara::DisplayListProcessor processor;
};

} // namespace lumara_test
