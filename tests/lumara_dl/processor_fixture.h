// The display-list processor over the fixture's microcodes (F3DEX2 and F3DEX builds placed in the
// small RDRAM), with a command hook that records every command the walk visits.
#pragma once

#include "lumara/dl/display_list_processor.h"
#include "tests/lumara_dl/state_fixture.h"

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace lumara_test {

// Walks display lists that a test writes into RDRAM and lets it check which commands were visited.
// The fixture's constructor ties state and processor to each other, hooks in recordVisit, empties
// the shared record and places the microcode segments. A test then calls write for its commands,
// runTask to load the F3DEX2 microcode and walk them, and visitedAddresses to read the record
// back.
Lumara::GBIDatabase gbi_fixture_signatures();

using Lumara::DisplayList;

inline const Lumara::GBIDatabase& fixtureDatabase() {
    static const Lumara::GBIDatabase database = lumara_test::gbi_fixture_signatures();
    return database;
}

// A segment must fit the gap before the next address, 0x2000 bytes for either text and 0x1000 for
// F3DEX2Data, because place copies it whole.
constexpr uint32_t F3DEX2Text = 0x8000, F3DEX2Data = 0xA000;
constexpr uint32_t F3DEXText = 0xB000, F3DEXData = 0xD000;

// F3DEX2 encoding.
constexpr uint32_t NOOP = 0x00000000, DL_CALL = 0xDE000000, DL_BRANCH = 0xDE010000, ENDDL = 0xDF000000,
                   LOAD_UCODE = 0xDD000000, RDPHALF_1 = 0xE1000000;
// F3DEX encoding.
constexpr uint32_t F3DEX_ENDDL_WORD = 0xB8000000, F3DEX_LOAD_UCODE_WORD = 0xAF000000, F3DEX_RDPHALF_1_WORD = 0xB4000000;

struct Visit {
    uint32_t address, w0, w1;
};
inline std::vector<Visit> visits;
inline uint64_t visitCount = 0;

// Keeps the first 64 visits but counts them all: a walk of 100 commands leaves 64 entries and a
// visitCount of 100.
inline void recordVisit(uint64_t, Lumara::State*, uint32_t address, uint32_t w0, uint32_t w1) {
    if (visits.size() < 64) visits.push_back({address, w0, w1});
    visitCount++;
}

class DisplayListProcessorTest : public StateTest {
protected:
    DisplayListProcessorTest() {
        // Starts from the services already in the state, so that only dlProcessor changes.
        Lumara::StateServices services = state.ext;
        services.dlProcessor = &processor;
        state.setup(services);
        processor.setup(&state);
        processor.commandHook = recordVisit;
        visits.clear();
        visitCount = 0;
        place(F3DEX2Text, "f3dex2_text");
        place(F3DEX2Data, "f3dex2_data");
        place(F3DEXText, "f3dex_text");
        place(F3DEXData, "f3dex_data");
    }

    void place(uint32_t address, const std::string& segment) {
        std::ifstream in(std::string(GBI_FIXTURE_DIR) + "/" + segment + ".bin", std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // An unopened file also reads as empty and fails here. The assertion leaves only place, so
        // the constructor carries on with the next segment.
        ASSERT_FALSE(bytes.empty()) << segment;
        std::memcpy(rdram.data() + address, bytes.data(), bytes.size());
    }

    // Writes the commands at the address, as host-order words.
    void write(uint32_t address, std::initializer_list<DisplayList> commands) {
        for (const DisplayList& command : commands) {
            std::memcpy(rdram.data() + address, &command, sizeof(command));
            address += sizeof(command);
        }
    }

    DisplayList* at(uint32_t address) { return reinterpret_cast<DisplayList*>(rdram.data() + address); }

    // A task on the F3DEX2 fixture microcode walking the list at the address.
    void runTask(uint32_t address) {
        processor.loadUCode(F3DEX2Text, F3DEX2Data, true);
        processor.processDisplayLists(address, at(address));
    }

    std::vector<uint32_t> visitedAddresses() const {
        std::vector<uint32_t> addresses;
        for (const Visit& visit : visits) addresses.push_back(visit.address);
        return addresses;
    }

    Lumara::DisplayListProcessor processor{fixtureDatabase()};
};

} // namespace lumara_test
