#include "lumara/dl/display_list_processor.h"

#include "lumara/dl/state.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace Lumara {

namespace {

constexpr uint32_t MicrocodeAddressMask = 0xFFFFF8;

// Whether the command at cursor lies inside RDRAM, whole and word-aligned.
bool insideRDRAM(const State& state, const DisplayList* cursor) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(cursor);
    const uintptr_t base = reinterpret_cast<uintptr_t>(state.rdram);
    return address >= base && address - base <= uint64_t(state.rdramSize) - sizeof(DisplayList) &&
           state.rdramSize >= sizeof(DisplayList) && (address - base) % 4 == 0;
}

// What one walk has added to the frames it filled: full syncs, and vertices, triangles, texture
// loads and draw calls counted across them.
class WalkBudget {
public:
    explicit WalkBudget(State& walked)
        : state(walked), startFrame(walked.frameCounter), start(walked.geometryAdded()) {}

    // Cheap enough for every command: a list that loops over a full sync stops at the first one too
    // many.
    const char* fullSyncsExceeded() const {
        return state.frameCounter - startFrame > DisplayListProcessor::MaxFullSyncsPerList
                   ? "it ran more than 16 full syncs"
                   : nullptr;
    }

    // Why the walk's geometry must stop it, or null while it may go on.
    const char* geometryExceeded() {
        static constexpr const char* reasons[] = {
            "it added more than 262,144 vertices", "it added more than 262,144 triangles",
            "it added more than 262,144 texture loads", "it added more than 262,144 draw calls"};
        const State::GeometryCounts now = state.geometryAdded();
        for (size_t i = 0; i < now.size(); i++) {
            if (now[i] > start[i] && now[i] - start[i] > DisplayListProcessor::MaxGeometryPerList)
                return reasons[i];
        }
        return nullptr;
    }

private:
    State& state;
    uint64_t startFrame;
    State::GeometryCounts start;
};
static_assert(DisplayListProcessor::MaxFullSyncsPerList == 16 &&
                  DisplayListProcessor::MaxGeometryPerList == 262144,
              "the walk's messages name its bounds");

// Commands between two looks at the walk's geometry; the most one command adds is a few dozen
// vertices.
constexpr uint64_t BudgetInterval = 256;

} // namespace

DisplayListProcessor::DisplayListProcessor(const GBIDatabase& database)
    : gbiManager(database), extendedFunction(gbiManager.getExtendedFunction()) {}

void DisplayListProcessor::setup(State* rendererState) {
    state = rendererState;
}

void DisplayListProcessor::loadUCode(uint32_t textAddress, uint32_t dataAddress, bool taskStart) {
    if (!taskStart) {
        state->flush();
    }
    textAddress &= MicrocodeAddressMask;
    dataAddress &= MicrocodeAddressMask;
    if (textAddress != lastTextAddress || dataAddress != lastDataAddress) {
        currentGBI = gbiManager.identifyGBI(state->rdramView(), textAddress, dataAddress);
        // A known microcode without interpretation has no command that ends a list: its lists are
        // refused like those of an unknown one.
        if (currentGBI != nullptr && currentGBI->type == GBIType::None) {
            currentGBI = nullptr;
        }
        if (currentGBI != nullptr) {
            state->rsp->setGBI(currentGBI);
        }
        lastTextAddress = textAddress;
        lastDataAddress = dataAddress;
    }
    if (currentGBI != nullptr) {
        GBIResetHook hook = taskStart ? currentGBI->taskStartHook : currentGBI->loadUCodeHook;
        if (hook != nullptr) {
            hook(state);
        }
    }
}

void DisplayListProcessor::processDisplayLists(uint32_t address, DisplayList* list) {
    state->beginDisplayListTimer();
    state->displayListAddress = address;
    state->displayListCounter++;
    state->checkFramebufferWrites();
    // Calls left open by a list stopped below must not make this one return into it.
    state->returnStack.clear();
    DisplayList* cursor = list;
    WalkBudget budget(*state);
    // A list also ends when it leaves RDRAM, when a LOAD_UCODE left no microcode to interpret it by,
    // or past its bounds: a list that calls itself or never ends cannot hold the thread or fill memory.
    const char* dropped = nullptr;
    uint64_t commands = 0;
    for (; cursor != nullptr && currentGBI != nullptr; commands++) {
        if (!insideRDRAM(*state, cursor)) {
            break;
        }
        if (commands == MaxCommandsPerList) {
            dropped = "it did not end";
            break;
        }
        if ((dropped = budget.fullSyncsExceeded()) != nullptr) {
            break;
        }
        if (commands % BudgetInterval == BudgetInterval - 1 &&
            (dropped = budget.geometryExceeded()) != nullptr) {
            break;
        }
        const uint32_t w0 = cursor->w0;
        if (commandHook != nullptr) {
            commandHook(commandHookUser, state, static_cast<uint32_t>(reinterpret_cast<uint8_t*>(cursor) - state->rdram),
                        w0, cursor->w1);
        }
        const uint8_t opcode = static_cast<uint8_t>(w0 >> 24);
        if (extendedOpcode != 0 && extendedOpcode == opcode) {
            if (extendedFunction != nullptr) {
                extendedFunction(state, &cursor);
            }
        } else if (GBIFunction handler = currentGBI->handlers[opcode]) {
            handler(state, &cursor);
        }
        if (cursor == nullptr) {
            break;
        }
        cursor++;
    }
    if (dropped != nullptr) {
        std::fprintf(stderr, "[lumara] display list 0x%08X of graphics task %" PRIu64 " dropped after %" PRIu64
                             " commands: %s\n",
                     address, state->displayListCounter, commands, dropped);
    }
    state->endDisplayListTimer();
}

void DisplayListProcessor::runRawCommand(DisplayList* command) {
    const GBI* table = state->rdp->rawCommandTable;
    const uint8_t opcode = static_cast<uint8_t>(command->w0 >> 24) & 0x3F;
    if (table != nullptr && table->handlers[opcode] != nullptr) {
        DisplayList* copy = command;
        table->handlers[opcode](state, &copy);
    }
}

void DisplayListProcessor::processRDPLists(uint32_t address, uint8_t* first, uint8_t* last) {
    state->beginDisplayListTimer();
    state->displayListAddress = address;
    state->displayListCounter++;
    state->checkFramebufferWrites();
    if (state->rdp->rawCommandTable == nullptr) {
        state->rdp->bindRawCommandTable();
    }
    RDP::PendingCommand& pending = state->rdp->pendingCommand;
    if (first != nullptr && first < last && pending.remainingBytes != 0) {
        const uint32_t copied = static_cast<uint32_t>(std::min<ptrdiff_t>(pending.remainingBytes, last - first));
        std::memcpy(pending.bytes.data() + pending.storedBytes, first, copied);
        first += copied;
        if (copied < pending.remainingBytes) {
            pending.storedBytes += copied;
            pending.remainingBytes -= copied;
            state->endDisplayListTimer();
            return;
        }
        runRawCommand(reinterpret_cast<DisplayList*>(pending.bytes.data()));
        pending.storedBytes = 0;
        pending.remainingBytes = 0;
    }
    DisplayList* cursor = reinterpret_cast<DisplayList*>(first);
    while (cursor != nullptr && reinterpret_cast<uint8_t*>(cursor) < last) {
        uint8_t* start = reinterpret_cast<uint8_t*>(cursor);
        if (last - start < ptrdiff_t(sizeof(uint32_t))) {
            break; // not even an opcode: a range that ends inside a word is not a command
        }
        const uint8_t opcode = static_cast<uint8_t>(cursor->w0 >> 24) & 0x3F;
        uint32_t length = 1;
        if (extendedOpcode != 0 && extendedOpcode == opcode) {
            if (extendedFunction != nullptr) {
                extendedFunction(state, &cursor);
            }
        } else {
            length = state->rdp->commandLengths[opcode];
            const ptrdiff_t bytes = ptrdiff_t(length) * sizeof(DisplayList);
            if (last - start < bytes) {
                const uint32_t stored = static_cast<uint32_t>(last - start);
                std::memcpy(pending.bytes.data(), start, stored);
                pending.storedBytes = stored;
                pending.remainingBytes = static_cast<uint32_t>(bytes) - stored;
                break;
            }
            runRawCommand(cursor);
        }
        if (cursor == nullptr) {
            break;
        }
        cursor += length;
    }
    state->endDisplayListTimer();
}

} // namespace Lumara
