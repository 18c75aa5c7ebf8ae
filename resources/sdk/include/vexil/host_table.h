/* The table of host functions handed to the game library when it is loaded. The library binds each
 * entry by its position, so the order, the count and each entry's type are the interface between
 * the host and every game library built against it. */
#ifndef VEXIL_HOST_TABLE_H
#define VEXIL_HOST_TABLE_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "vexil/context.h"

/* Entries 0-100 (except those with a type of their own below) and every translated function: results travel
 * in the context. */
typedef void (*vexil_host_function_t)(uint8_t* rdram, vexil_context* ctx);
/* Game hooks that also report to their caller whether they did their work. */
typedef bool (*vexil_host_check_t)(uint8_t* rdram, vexil_context* ctx);
/* Game hooks called at the entry of the game's routine: 1 when the hook did the routine's work (any
 * result in r2), 0 to let the routine's own body run. */
typedef int32_t (*vexil_host_hook_t)(uint8_t* rdram, vexil_context* ctx);
/* The packed-chunk hook is given the packing method its calling routine handles (1 or 2). */
typedef void (*vexil_host_unpack_t)(uint8_t* rdram, vexil_context* ctx, int32_t method);
/* Entries 101-104, called directly by translated code with signatures of their own. */
typedef vexil_host_function_t (*vexil_get_function_t)(int32_t guest_address);
/* The call passes only the guest memory base, so unlike the context-taking entries it has no
   argument through which to read guest registers or hand back a result. Translated code gets here
   by the pause_self(rdram) macro of generated_macros.h, which calls through vexil_host, so the
   table must be bound first. That macro shares its name with the table field: it takes effect only
   where the name is followed by an opening parenthesis, so the list and the field declaration stay
   intact even when that header came first. */
typedef void (*vexil_pause_self_t)(uint8_t* rdram);
/* The first argument is a host pointer to text, while the other two are guest addresses and cannot
   be dereferenced as they stand. Being unsigned 32-bit, they keep just the low half of a
   sign-extended register: 0xFFFFFFFF80001234 arrives as 0x80001234. get_function takes its address
   as a signed 32-bit value instead, which is why LOOKUP_FUNC casts and the switch_error macro
   passes its arguments on unchanged. Nothing is returned, so a call that comes back tells the
   translated code nothing about a target to go to. */
typedef void (*vexil_switch_error_t)(const char* function_name, uint32_t guest_address,
                                     uint32_t jump_table_address);
/* The guest address is all this entry is given: neither guest memory nor the context is passed, so
   registers cannot be inspected or changed through its arguments. It is the type of the last
   entry, position 104, which lies at byte 832 with 8-byte pointers and ends the table at byte 840. */
typedef void (*vexil_do_break_t)(uint32_t guest_address);

/* X(index, name, type) for every entry, in table order. */
#define VEXIL_HOST_FUNCTIONS(X)                                                                              \
    X(0, __ll_div_vexil, vexil_host_function_t)                                                              \
    X(1, __ll_mul_vexil, vexil_host_function_t)                                                              \
    X(2, __osCheckPackId_vexil, vexil_host_function_t)                                                       \
    X(3, __osContAddressCrc_vexil, vexil_host_function_t)                                                    \
    X(4, __osContRamRead_vexil, vexil_host_function_t)                                                       \
    X(5, __osContRamWrite_vexil, vexil_host_function_t)                                                      \
    X(6, __osDisableInt_vexil, vexil_host_function_t)                                                        \
    X(7, __osEnqueueThread_vexil, vexil_host_function_t)                                                     \
    X(8, __osPfsRWInode_vexil, vexil_host_function_t)                                                        \
    X(9, __osPfsSelectBank_vexil, vexil_host_function_t)                                                     \
    X(10, __osPiCreateAccessQueue_vexil, vexil_host_function_t)                                              \
    X(11, __osPopThread_vexil, vexil_host_function_t)                                                        \
    X(12, __osRepairPackId_vexil, vexil_host_function_t)                                                     \
    X(13, __osRestoreInt_vexil, vexil_host_function_t)                                                       \
    X(14, __osSetFpcCsr_vexil, vexil_host_function_t)                                                        \
    X(15, __osSiCreateAccessQueue_vexil, vexil_host_function_t)                                              \
    X(16, __osTimerInterrupt_vexil, vexil_host_function_t)                                                   \
    X(17, __osViSwapContext_vexil, vexil_host_function_t)                                                    \
    X(18, __ull_div_vexil, vexil_host_function_t)                                                            \
    X(19, __ull_rem_vexil, vexil_host_function_t)                                                            \
    X(20, osAiGetLength_vexil, vexil_host_function_t)                                                        \
    X(21, osAiSetFrequency_vexil, vexil_host_function_t)                                                     \
    X(22, osAiSetNextBuffer_vexil, vexil_host_function_t)                                                    \
    X(23, osCartRomInit_vexil, vexil_host_function_t)                                                        \
    X(24, osContGetReadData_vexil, vexil_host_function_t)                                                    \
    X(25, osContInit_vexil, vexil_host_function_t)                                                           \
    X(26, osContStartQuery_vexil, vexil_host_function_t)                                                     \
    X(27, osContStartReadData_vexil, vexil_host_function_t)                                                  \
    X(28, osCreateMesgQueue_vexil, vexil_host_function_t)                                                    \
    X(29, osCreateThread_vexil, vexil_host_function_t)                                                       \
    X(30, osCreateViManager_vexil, vexil_host_function_t)                                                    \
    X(31, osDestroyThread_vexil, vexil_host_function_t)                                                      \
    X(32, osGetCount_vexil, vexil_host_function_t)                                                           \
    X(33, osGetThreadId_vexil, vexil_host_function_t)                                                        \
    X(34, osInitialize_vexil, vexil_host_function_t)                                                         \
    X(35, osInvalDCache_vexil, vexil_host_function_t)                                                        \
    X(36, osJamMesg_vexil, vexil_host_function_t)                                                            \
    X(37, osMotorInit_vexil, vexil_host_function_t)                                                          \
    X(38, osMotorStart_vexil, vexil_host_function_t)                                                         \
    X(39, osMotorStop_vexil, vexil_host_function_t)                                                          \
    X(40, osPfsAllocateFile_vexil, vexil_host_function_t)                                                    \
    X(41, osPfsDeleteFile_vexil, vexil_host_function_t)                                                      \
    X(42, osPfsFileState_vexil, vexil_host_function_t)                                                       \
    X(43, osPfsFindFile_vexil, vexil_host_function_t)                                                        \
    X(44, osPfsFreeBlocks_vexil, vexil_host_function_t)                                                      \
    X(45, osPfsInitPak_vexil, vexil_host_function_t)                                                         \
    X(46, osPfsIsPlug_vexil, vexil_host_function_t)                                                          \
    X(47, osPfsNumFiles_vexil, vexil_host_function_t)                                                        \
    X(48, osPfsReadWriteFile_vexil, vexil_host_function_t)                                                   \
    X(49, osRecvMesg_vexil, vexil_host_function_t)                                                           \
    X(50, osSendMesg_vexil, vexil_host_function_t)                                                           \
    X(51, osSetIntMask_vexil, vexil_host_function_t)                                                         \
    X(52, osSetThreadPri_vexil, vexil_host_function_t)                                                       \
    X(53, osSetTimer_vexil, vexil_host_function_t)                                                           \
    X(54, osSpTaskLoad_vexil, vexil_host_function_t)                                                         \
    X(55, osSpTaskStartGo_vexil, vexil_host_function_t)                                                      \
    X(56, osSpTaskYield_vexil, vexil_host_function_t)                                                        \
    X(57, osSpTaskYielded_vexil, vexil_host_function_t)                                                      \
    X(58, osStartThread_vexil, vexil_host_function_t)                                                        \
    X(59, osStopThread_vexil, vexil_host_function_t)                                                         \
    X(60, osViBlack_vexil, vexil_host_function_t)                                                            \
    X(61, osViGetCurrentFramebuffer_vexil, vexil_host_function_t)                                            \
    X(62, osViSetEvent_vexil, vexil_host_function_t)                                                         \
    X(63, osViSetMode_vexil, vexil_host_function_t)                                                          \
    X(64, osViSetSpecialFeatures_vexil, vexil_host_function_t)                                               \
    X(65, osViSetXScale_vexil, vexil_host_function_t)                                                        \
    X(66, osViSetYScale_vexil, vexil_host_function_t)                                                        \
    X(67, osViSwapBuffer_vexil, vexil_host_function_t)                                                       \
    X(68, osVirtualToPhysical_vexil, vexil_host_function_t)                                                  \
    X(69, osWritebackDCacheAll_vexil, vexil_host_function_t)                                                 \
    X(70, osWritebackDCache_vexil, vexil_host_function_t)                                                    \
    X(71, osCreatePiManager_vexil, vexil_host_function_t)                                                    \
    X(72, osEPiRawStartDma_vexil, vexil_host_function_t)                                                     \
    X(73, osGetThreadPri_vexil, vexil_host_function_t)                                                       \
    X(74, osGetTime_vexil, vexil_host_function_t)                                                            \
    X(75, osInvalICache_vexil, vexil_host_function_t)                                                        \
    X(76, zanth_ai_get_status, vexil_host_function_t)                                                        \
    X(77, zanth_boot_pio_copy, vexil_host_check_t)                                                           \
    X(78, zanth_cont_get_query, vexil_host_function_t)                                                       \
    X(79, zanth_music_load_song, vexil_host_function_t)                                                      \
    X(80, zanth_on_game_entry, vexil_host_function_t)                                                        \
    X(81, zanth_pi_raw_start_dma, vexil_host_function_t)                                                     \
    X(82, zanth_set_event_mesg, vexil_host_function_t)                                                       \
    X(83, zanth_skip_intro_notice, vexil_host_function_t)                                                    \
    X(84, zanth_erz_unpack, vexil_host_unpack_t)                                                             \
    X(85, zanth_memcpy, vexil_host_check_t)                                                                  \
    X(86, zanth_memset, vexil_host_check_t)                                                                  \
    X(87, zanth_view_set_frustum, vexil_host_hook_t)                                                         \
    X(88, zanth_widen_cull_planes, vexil_host_hook_t)                                                        \
    X(89, zanth_ride_step_begin, vexil_host_hook_t)                                                          \
    X(90, zanth_ride_step_end, vexil_host_hook_t)                                                            \
    X(91, zanth_skip_intro_logos, vexil_host_function_t)                                                     \
    X(92, zanth_name_entry_update, vexil_host_function_t)                                                    \
    X(93, zanth_unlock_course, vexil_host_hook_t)                                                            \
    X(94, zanth_mesh_queue_emit, vexil_host_hook_t)                                                          \
    X(95, zanth_world_draw_items, vexil_host_hook_t)                                                         \
    X(96, zanth_mem_alloc, vexil_host_hook_t)                                                                \
    X(97, zanth_gfx_alloc_mtx, vexil_host_hook_t)                                                            \
    X(98, zanth_gfx_frame_end, vexil_host_hook_t)                                                            \
    X(99, zanth_world_set_visibility_in_box, vexil_host_hook_t)                                              \
    X(100, zanth_world_find_item, vexil_host_hook_t)                                                         \
    X(101, get_function, vexil_get_function_t)                                                               \
    X(102, pause_self, vexil_pause_self_t)                                                                   \
    X(103, switch_error, vexil_switch_error_t)                                                               \
    X(104, do_break, vexil_do_break_t)

/* One more than the last position, since the list starts at 0 and ends at 104. The number is
   written by hand and has to change together with the list: appending an entry 105 makes it 106,
   and the size assertion below stops the build if it is left behind. It also travels outside this
   header, as the count field of the host record and as the length of vexil_host_function_names, so
   a change here alters what the host and the library tell each other. */
#define VEXIL_HOST_FUNCTION_COUNT 105

/* Entry positions, e.g. VEXIL_HOST_INDEX_osSendMesg_vexil. */
#define VEXIL_HOST_INDEX_ENUMERATOR_(index, name, type) VEXIL_HOST_INDEX_##name = index,
/* Each value comes from the index written in the list, not from the order of the lines:
   VEXIL_HOST_INDEX_osSendMesg_vexil is 50 because its entry says 50. C accepts repeated or skipped
   enumerator values, so a wrong number would pass here unnoticed; the position checks after the
   table catch it. The values count entries, not bytes, so 50 means byte 400 with 8-byte pointers.
   The prefix is pasted on, which keeps the enumerators from colliding with functions or macros
   that bear the bare names. */
enum vexil_host_index { VEXIL_HOST_FUNCTIONS(VEXIL_HOST_INDEX_ENUMERATOR_) };
#undef VEXIL_HOST_INDEX_ENUMERATOR_

/* The table itself: one typed pointer per entry, laid out as an array of 105 code pointers. */
#define VEXIL_HOST_TABLE_FIELD_(index, name, type) type name;
/* The entries have different function types, but their pointers share one size, so the members
   follow each other without padding and the table can be addressed by position. The separate types
   let the compiler reject a call with the wrong arguments. They do not protect the order: if
   osRecvMesg_vexil and osSendMesg_vexil traded both places and numbers, every assertion here would
   still hold and the count would stay 105, yet a library built earlier would call one for the
   other. Such a change needs a new VEXIL_GAME_LIBRARY_ABI. */
typedef struct vexil_host_table {
    /* Expands to one member declaration per entry, for example "vexil_host_unpack_t
       zanth_erz_unpack;", and each brings its own semicolon, so none follows the list. The field
       macro ignores the index: a member's place depends only on where its line stands in the list.
       The names become the member names as they are, so renaming an entry also breaks users such
       as LOOKUP_FUNC, which reads vexil_host->get_function. */
    VEXIL_HOST_FUNCTIONS(VEXIL_HOST_TABLE_FIELD_)
} vexil_host_table;
#undef VEXIL_HOST_TABLE_FIELD_

/* Ties the two independent sources of a position together: the member's real offset, set by line
   order, and the index written beside the name, which the enumerators use. The unit is the size of
   a code pointer rather than a fixed 8, so entry 50 must lie at 50 pointers from the start, byte
   400 on a 64-bit host. The stringized name joins the neighbouring literals, so a failed build
   names the entry that moved. */
#define VEXIL_HOST_TABLE_POSITION_CHECK_(index, name, type)                                                  \
    VEXIL_STATIC_ASSERT(offsetof(vexil_host_table, name) == (index) * sizeof(void (*)(void)),                \
                        "host table entry " #name " is out of place");
/* Produces 105 compile-time checks and no run-time code; it has to follow the finished struct
   because offsetof needs a complete type. Removing entry 60 without renumbering would put
   osViGetCurrentFramebuffer_vexil at byte 480 while its index 61 asks for 488, so it and every
   later entry would fail. An entry correctly numbered and added at the end, or the last one
   removed, passes these checks, and only the size assertion below notices: 106 entries take 848
   bytes against the expected 840. Together they prove that the indices run from 0 to 104 without
   gaps or repeats. */
VEXIL_HOST_FUNCTIONS(VEXIL_HOST_TABLE_POSITION_CHECK_)
#undef VEXIL_HOST_TABLE_POSITION_CHECK_
VEXIL_STATIC_ASSERT(sizeof(vexil_host_table) == VEXIL_HOST_FUNCTION_COUNT * sizeof(void (*)(void)),
                    "the host table holds exactly its entries");

#ifdef __cplusplus
extern "C" {
#endif
/* The entries' names in table order; defined by the host only. */
extern const char* const vexil_host_function_names[VEXIL_HOST_FUNCTION_COUNT];
#ifdef __cplusplus
}
#endif

#endif /* VEXIL_HOST_TABLE_H */
