/*
 * Runs the host table's hooks against a small fake game in its own block of guest memory. Symbols
 * publishes the address table, the register functions place fakes where get_function finds them,
 * and the call helpers build a register context and enter a routine. Each fake asks its hook first
 * and runs its own body only when the answer is not 1; the two view fakes also log what they saw.
 * Heap work has an order: use_fake_heap, then make_heap, then set_up_pools, and only then
 * call_alloc_mtx.
 */
#include "tests/gfx/kit/hook_kit.h"

#include "gfx/game_symbol_source.h"
#include "runtime/function_lookup.h"
#include "runtime/guest_memory.h"
#include "runtime/host_table.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <fstream>
#include <stdexcept>

namespace hook_kit {

namespace {

std::size_t page_size() {
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The symbol source is a plain function pointer with no room for state, so the live table is
// reached through this pointer. It holds one table at a time: Symbols objects must not overlap,
// since destroying one clears the source for both.
const zanth::GameSymbols* kit_table = nullptr;

const zanth::GameSymbols* kit_symbols() {
    return kit_table;
}

std::uint32_t view_of(const vexil_context* ctx) {
    return static_cast<std::uint32_t>(ctx->r4);
}

float argument_real(std::uint64_t reg) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(reg));
}

} // namespace

GuestMemory::GuestMemory() {
    const std::size_t guard = page_size();
    // Anonymous pages start as zero, so a word no test has written reads as 0.
    void* mapping = mmap(nullptr, size + guard, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::runtime_error("cannot map the kit's guest memory");
    base_ = static_cast<std::uint8_t*>(mapping);
    mprotect(base_ + size, guard, PROT_NONE);
}

GuestMemory::~GuestMemory() {
    // The length has to match the constructor's mapping, guard page included.
    munmap(base_, size + page_size());
}

std::uint32_t GuestMemory::word(std::uint32_t address) const {
    return vexil::guest::read_u32(base_, address);
}

void GuestMemory::set_word(std::uint32_t address, std::uint32_t value) {
    vexil::guest::write_u32(base_, address, value);
}

float GuestMemory::real(std::uint32_t address) const {
    return std::bit_cast<float>(word(address));
}

void GuestMemory::set_real(std::uint32_t address, float value) {
    set_word(address, std::bit_cast<std::uint32_t>(value));
}

void GuestMemory::dump(std::uint32_t address, std::uint32_t bytes, const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(base_ + vexil::guest::offset(address)), bytes);
}

Symbols::Symbols() {
    table.View_SetFrustum = set_frustum_address;
    table.View_ComputeCullPlanes = cull_planes_address;
    table.gFarPlane = far_plane_address;
    table.View_Frustum = view_frustum_offset;
    kit_table = &table;
    zanth::gamehooks::set_symbol_source(&kit_symbols);
}

Symbols::~Symbols() {
    // The source goes first, so that it is no longer installed once the table pointer is null.
    zanth::gamehooks::set_symbol_source(nullptr);
    kit_table = nullptr;
}

void register_function(std::uint32_t address, vexil_host_function_t function) {
    vexil::overlays::set_function_at(address, function);
}

// One log serves the whole process and keeps growing across calls, so entries from earlier calls
// stay in it until a caller clears them.
RoutineLog& routine_log() {
    static RoutineLog log;
    return log;
}

void fake_cull_planes(std::uint8_t* rdram, vexil_context* ctx) {
    const std::int32_t answer = vexil::host_function_table().zanth_widen_cull_planes(rdram, ctx);
    routine_log().hook_answers.push_back(answer);
    // The answer is logged before this return, so a skipped body shows up as an entry in
    // hook_answers with none in body_left and body_right.
    if (answer == 1) return;
    // The bounds are read after the hook has run, so the planes and the log reflect any change it
    // made to the frustum.
    const std::uint32_t frustum = view_of(ctx) + view_frustum_offset;
    const std::uint32_t left = vexil::guest::read_u32(rdram, frustum);
    const std::uint32_t right = vexil::guest::read_u32(rdram, frustum + 4);
    routine_log().body_left.push_back(std::bit_cast<float>(left));
    routine_log().body_right.push_back(std::bit_cast<float>(right));
    vexil::guest::write_u32(rdram, view_of(ctx) + planes_offset, left);
    vexil::guest::write_u32(rdram, view_of(ctx) + planes_offset + 4, right);
}

void fake_set_frustum(std::uint8_t* rdram, vexil_context* ctx) {
    const std::int32_t answer = vexil::host_function_table().zanth_view_set_frustum(rdram, ctx);
    routine_log().hook_answers.push_back(answer);
    if (answer == 1) return;
    const std::uint32_t frustum = view_of(ctx) + view_frustum_offset;
    const std::uint32_t sp = static_cast<std::uint32_t>(ctx->r29);
    // The MIPS O32 convention passes four arguments in a0 to a3 and the rest from sp + 0x10. With
    // the view in a0, left, right and bottom come from registers and top, near and far from the
    // stack; in this order far lands at frustum + 0x14.
    const std::uint32_t words[6] = {
        static_cast<std::uint32_t>(ctx->r5),      static_cast<std::uint32_t>(ctx->r6),
        static_cast<std::uint32_t>(ctx->r7),      vexil::guest::read_u32(rdram, sp + 0x10),
        vexil::guest::read_u32(rdram, sp + 0x14), vexil::guest::read_u32(rdram, sp + 0x18)};
    for (std::uint32_t i = 0; i < 6; ++i) vexil::guest::write_u32(rdram, frustum + 4 * i, words[i]);
    routine_log().body_far.push_back(argument_real(words[5]));
}

void register_fake_routines() {
    register_function(cull_planes_address, &fake_cull_planes);
    register_function(set_frustum_address, &fake_set_frustum);
}

void call_set_frustum(GuestMemory& memory, vexil_host_function_t routine, float left, float right,
                      float bottom, float top, float near, float far) {
    vexil_context ctx{};
    // A 64-bit MIPS register holds a 32-bit address sign-extended, so 0x80300000 becomes
    // 0xFFFFFFFF80300000.
    ctx.r4 = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(view_address)));
    ctx.r5 = std::bit_cast<std::uint32_t>(left);
    ctx.r6 = std::bit_cast<std::uint32_t>(right);
    ctx.r7 = std::bit_cast<std::uint32_t>(bottom);
    ctx.r29 = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(stack_pointer)));
    memory.set_real(stack_pointer + 0x10, top);
    memory.set_real(stack_pointer + 0x14, near);
    memory.set_real(stack_pointer + 0x18, far);
    routine(memory.rdram(), &ctx);
}

void call_cull_planes(GuestMemory& memory, vexil_host_function_t routine) {
    vexil_context ctx{};
    ctx.r4 = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(view_address)));
    routine(memory.rdram(), &ctx);
}

namespace {

// 500 matrices of 64 bytes fill exactly the 32,000 bytes that set_up_pools requests for a pool.
constexpr std::uint32_t game_pool_matrices = 500;

std::uint64_t register_value(std::uint32_t address) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(address)));
}

// Walks the free list for the first block that holds the request and cuts the region from its end,
// so the block's record stays in place. When the hook answers 1, the r2 it left is the result.
void fake_heap_alloc(std::uint8_t* rdram, vexil_context* ctx) {
    if (vexil::host_function_table().zanth_mem_alloc(rdram, ctx) == 1) return;
    using vexil::guest::read_u32;
    using vexil::guest::write_u32;
    const std::uint32_t heap = static_cast<std::uint32_t>(ctx->r4);
    const std::uint32_t size = static_cast<std::uint32_t>(ctx->r5);
    // An alignment of 0 counts as 1, which keeps the rounding below from dividing by zero.
    const std::uint32_t alignment = std::max<std::uint32_t>(static_cast<std::uint32_t>(ctx->r6), 1);
    const std::uint32_t need = size + 28 + alignment;
    const std::int32_t bound = static_cast<std::int32_t>(read_u32(rdram, heap + 16));
    ctx->r2 = 0;
    // A bound of -1 means no limit. Otherwise need must stay below it: with a bound of 1000, 964
    // bytes at alignment 8 need exactly 1000 and get 0.
    if (bound != -1 && static_cast<std::int64_t>(need) >= bound) return;
    std::uint32_t link = heap; // the word that points at `block`
    for (std::uint32_t block = read_u32(rdram, heap); block != 0; block = read_u32(rdram, block + 4)) {
        const std::uint32_t free = read_u32(rdram, block + 20);
        if (free >= need) {
            const std::uint32_t left = free - need;
            // A block too small to keep its own record leaves the list.
            if (left < 24) {
                // Writing through link handles both cases: the heap's first word for the first
                // block, or the previous block's +4 word for a later one.
                write_u32(rdram, link, read_u32(rdram, block + 4));
            } else {
                write_u32(rdram, block + 20, left);
            }
            // A block at 0x80230000 with 0x1000 bytes, asked for 100 at alignment 8, needs 136 and
            // keeps 0xF78. The region starts at 0x80230F94 and rounds up to 0x80230F98, and its
            // 100 bytes end at 0x80230FFC, inside the block. The alignment added to need pays for
            // the rounding.
            const std::uint32_t region = block + left + 28;
            ctx->r2 = register_value((region + alignment - 1) / alignment * alignment);
            return;
        }
        link = block + 4;
    }
}

void fake_alloc_mtx(std::uint8_t* rdram, vexil_context* ctx) {
    if (vexil::host_function_table().zanth_gfx_alloc_mtx(rdram, ctx) == 1) return;
    using vexil::guest::read_u32;
    const std::uint32_t n = read_u32(rdram, mtx_count_address);
    // Past the limit the count stays at 500, and every further caller shares the one scratch
    // matrix.
    if (n >= game_pool_matrices) {
        ctx->r2 = register_value(mtx_scratch_address);
        return;
    }
    vexil::guest::write_u32(rdram, mtx_count_address, n + 1);
    const std::uint32_t frame = read_u32(rdram, frame_index_address);
    // The frame index's low bit picks the pool: on frame 3 with 2 matrices already out, the result
    // is the second pool's base + 128.
    ctx->r2 = register_value(read_u32(rdram, mtx_pools_address + 4 * (frame & 1)) + n * 64);
}

} // namespace

void use_fake_heap(zanth::GameSymbols& table) {
    table.Heap_Alloc = heap_alloc_address;
    table.Gfx_AllocMtx = alloc_mtx_address;
    table.gMainHeap = main_heap_address;
    table.gMtxPools = mtx_pools_address;
    table.gMtxCount = mtx_count_address;
    table.gFrameIndex = frame_index_address;
    table.gMtxScratch = mtx_scratch_address;
    register_function(heap_alloc_address, &fake_heap_alloc);
    register_function(alloc_mtx_address, &fake_alloc_mtx);
}

// `failed` becomes the signed bound in word 16, where -1 lifts the limit. With no blocks the list
// head is 0, so the fake allocator's own search finds nothing and returns 0.
void make_heap(GuestMemory& memory, std::uint32_t heap, std::int32_t failed,
               const std::vector<std::pair<std::uint32_t, std::uint32_t>>& blocks) {
    memory.set_word(heap, blocks.empty() ? 0 : blocks.front().first);
    memory.set_word(heap + 16, static_cast<std::uint32_t>(failed));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        memory.set_word(blocks[i].first + 4, i + 1 < blocks.size() ? blocks[i + 1].first : 0);
        memory.set_word(blocks[i].first + 20, blocks[i].second);
    }
}

std::uint32_t call_heap_alloc(GuestMemory& memory, std::uint32_t heap, std::uint32_t size,
                              std::uint32_t alignment, std::uint32_t r16) {
    vexil_context ctx{};
    ctx.r4 = register_value(heap);
    ctx.r5 = size;
    ctx.r6 = alignment;
    ctx.r16 = register_value(r16);
    // Going through get_function runs whatever is registered at the address, so use_fake_heap has
    // to come first.
    vexil::get_function(static_cast<std::int32_t>(heap_alloc_address))(memory.rdram(), &ctx);
    return static_cast<std::uint32_t>(ctx.r2);
}

// Both words are cleared first and the first pool is stored before the second request. The two
// calls pass identical arguments, so a hook can tell them apart only by what memory holds. A
// failed request leaves 0 as the pool's base.
void set_up_pools(GuestMemory& memory) {
    memory.set_word(mtx_pools_address, 0);
    memory.set_word(mtx_pools_address + 4, 0);
    memory.set_word(mtx_pools_address,
                    call_heap_alloc(memory, main_heap_address, 32000, 8, mtx_pools_address));
    memory.set_word(mtx_pools_address + 4,
                    call_heap_alloc(memory, main_heap_address, 32000, 8, mtx_pools_address));
}

std::uint32_t call_alloc_mtx(GuestMemory& memory) {
    vexil_context ctx{};
    vexil::get_function(static_cast<std::int32_t>(alloc_mtx_address))(memory.rdram(), &ctx);
    return static_cast<std::uint32_t>(ctx.r2);
}

} // namespace hook_kit
