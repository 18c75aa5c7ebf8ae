// The game-address table: where the game's functions, variables and record fields lie,
// one constant instance per code class. The host's game hooks, the control console and
// input recording find the game through it.
#pragma once

#include <cstdint>
#include <string_view>

namespace zanth {

// 69 words, word i at byte offset 4 * i: entry addresses of game functions (Boot_Entry
// to Trig_SkipCommand), addresses of game data (gMsgLine0 to gMusChannels), then byte
// offsets inside game records and the course-record stride.
struct GameSymbols {
    uint32_t Boot_Entry;
    uint32_t Boot_Main;
    uint32_t Boot_PioCopy;
    uint32_t Erz_Unpack;
    uint32_t Erz_UnpackMethod2;
    uint32_t Erz_UnpackMethod1;
    uint32_t zanth_osSetEventMesg;
    uint32_t zanth_osPiRawStartDma;
    uint32_t zanth_osAiGetStatus;
    uint32_t zanth_osContGetQuery;
    uint32_t Cop2_MacReadback;
    uint32_t Cop2_RotLoad;
    uint32_t Pi_DmaThread;
    uint32_t GameEntry;
    uint32_t View_SetFrustum;
    uint32_t View_ComputeCullPlanes;
    uint32_t Front_NoticeUpdate;
    uint32_t Front_IntroUpdate;
    uint32_t NameEntry_Update;
    uint32_t CourseSelect_UpdateLock;
    uint32_t Music_LoadSong;
    uint32_t World_DrawItems;
    uint32_t Mesh_QueueEmit;
    uint32_t Heap_Alloc;
    uint32_t Gfx_AllocMtx;
    uint32_t Gfx_FrameEnd;
    uint32_t World_SetVisibilityInBox;
    uint32_t World_FindItem;
    uint32_t Trig_SkipCommand;
    uint32_t gMsgLine0;
    uint32_t gMsgState;
    uint32_t gTextExpansionFound;
    uint32_t gTextExpansionNotFound;
    uint32_t gSControl;
    uint32_t gQuorin;
    uint32_t gPhysicsFrameTime;
    uint32_t gTvType;
    uint32_t gNameEntryBuf;
    uint32_t gCourseTable;
    uint32_t gCareerQuorins;
    uint32_t gCheatPerfectBalance;
    uint32_t gCheatSlowMotion;
    uint32_t gCheatSkipToRestart;
    uint32_t gTimeScale;
    uint32_t gCourseCursor;
    uint32_t gFarPlane;
    uint32_t gDlBufSize;
    uint32_t gDlBufs;
    uint32_t gMtxPools;
    uint32_t gMtxScratch;
    uint32_t gMeshQueue;
    uint32_t gMainHeap;
    uint32_t gMtxCount;
    uint32_t gFrameIndex;
    uint32_t gWorldItems;
    uint32_t gTrgNodes;
    uint32_t gTrgNodeCount;
    uint32_t gMtxResetCount;
    uint32_t gMusNumChannels;
    uint32_t gMusChannels;
    uint32_t View_Frustum;
    uint32_t Quorin_ControlPtr;
    uint32_t Quorin_PhysState;
    uint32_t Quorin_TrickCounters;
    uint32_t Quorin_MagicPoints;
    uint32_t Course_Stride;
    uint32_t Course_Locked;
    uint32_t Quorin_RailBalance;
    uint32_t Quorin_MagicTime;
};
static_assert(sizeof(GameSymbols) == 69 * 4);

struct GameSymbolName {
    std::string_view name;
    uint32_t offset; // byte offset of the word in GameSymbols
};

// Name and offset of every word, in word order, for look-ups by exact name.
extern const GameSymbolName game_symbol_names[69];

extern const GameSymbols game_symbols_us11;
extern const GameSymbols game_symbols_us10;

// The table of a code class, or null for a class without one.
const GameSymbols* game_symbols_for_class(std::string_view code_class);

// The word called `name` in `symbols`, or false when no word has that name.
bool find_game_symbol(const GameSymbols& symbols, std::string_view name, uint32_t& value);

} // namespace zanth
