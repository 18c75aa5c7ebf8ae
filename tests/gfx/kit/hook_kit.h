// A kit for the game hooks of the graphics enhancements without a game library: the console's 8 MiB
// of guest memory (a guard page after them turns any overrun into a fault), an address table of our
// own in place of the active class's, translated functions registered at guest addresses for
// get_function, and fake game routines that call their host table hook at entry and return at once
// when it answers 1, as the game's routines do.
#pragma once

#include "gamedata/game_symbols.h"
#include "vexil/host_table.h"

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

namespace hook_kit {

class GuestMemory {
public:
    static constexpr std::uint32_t size = 0x80'0000;

    GuestMemory();
    ~GuestMemory();
    GuestMemory(const GuestMemory&) = delete;
    GuestMemory& operator=(const GuestMemory&) = delete;

    // Stands for guest address 0x80000000, as the runtime's base does.
    std::uint8_t* rdram() const { return base_; }

    std::uint32_t word(std::uint32_t address) const;
    void set_word(std::uint32_t address, std::uint32_t value);
    float real(std::uint32_t address) const;
    void set_real(std::uint32_t address, float value);

    // The host-order words from `address` on, as a file for outside readers.
    void dump(std::uint32_t address, std::uint32_t bytes, const std::filesystem::path& file) const;

private:
    std::uint8_t* base_ = nullptr;
};

// The kit's address table: the hooks see it while a Symbols lives.
class Symbols {
public:
    Symbols();
    ~Symbols();
    Symbols(const Symbols&) = delete;
    Symbols& operator=(const Symbols&) = delete;

    zanth::GameSymbols table{};
};

// The fake game's places.
constexpr std::uint32_t set_frustum_address = 0x8010'0000;
constexpr std::uint32_t cull_planes_address = 0x8010'0100;
constexpr std::uint32_t far_plane_address = 0x8020'0000;
constexpr std::uint32_t view_frustum_offset = 0x160;
constexpr std::uint32_t view_address = 0x8030'0000;
// Where the fake cull-plane routine puts the planes it derives: left and right.
constexpr std::uint32_t planes_offset = 0x180;
constexpr std::uint32_t stack_pointer = 0x807F'FF00;

// Registers `function` for get_function at `address`.
void register_function(std::uint32_t address, vexil_host_function_t function);

// What the fake routines saw: every answer of their hooks, and the frustum bounds their bodies read.
struct RoutineLog {
    std::vector<std::int32_t> hook_answers;
    std::vector<float> body_left, body_right, body_far;
};
RoutineLog& routine_log();

// The game's View_ComputeCullPlanes: its planes are its frustum's left and right.
void fake_cull_planes(std::uint8_t* rdram, vexil_context* ctx);
// The game's View_SetFrustum: stores its six arguments as the view's frustum.
void fake_set_frustum(std::uint8_t* rdram, vexil_context* ctx);
// Registers both fakes at their addresses.
void register_fake_routines();

// Calls a fake routine as the game does: a0 the view, a1..a3 and the stack the frustum bounds.
void call_set_frustum(GuestMemory& memory, vexil_host_function_t routine, float left, float right,
                      float bottom, float top, float near, float far);
void call_cull_planes(GuestMemory& memory, vexil_host_function_t routine);

// The fake game's main heap and matrix pools, laid out as the game keeps them: the heap record's word 0
// is its first free block and its signed word 16 bounds a request; a free block keeps the next one at
// +4 and its size at +20. Its Heap_Alloc (a0 heap, a1 size, a2 alignment) takes size + 28 + alignment
// bytes first-fit from a block's end; its Gfx_AllocMtx hands out 500 matrices of the frame's pool and
// then the scratch matrix. Both call their host table hook first, as the game's routines do.
constexpr std::uint32_t heap_alloc_address = 0x8010'0200;
constexpr std::uint32_t alloc_mtx_address = 0x8010'0300;
constexpr std::uint32_t main_heap_address = 0x8022'0000;
constexpr std::uint32_t mtx_pools_address = 0x8022'0100;
constexpr std::uint32_t mtx_count_address = 0x8022'0108;
constexpr std::uint32_t frame_index_address = 0x8022'010C;
constexpr std::uint32_t mtx_scratch_address = 0x8022'0140;

// Enters the heap's routines and data into the kit's table and registers the routines.
void use_fake_heap(zanth::GameSymbols& table);
// Writes the heap record at `heap` with its free blocks (address, size), linked in this order.
void make_heap(GuestMemory& memory, std::uint32_t heap, std::int32_t failed,
               const std::vector<std::pair<std::uint32_t, std::uint32_t>>& blocks);
// Calls the fake Heap_Alloc as the game does, with `r16` as the caller left it; the result.
std::uint32_t call_heap_alloc(GuestMemory& memory, std::uint32_t heap, std::uint32_t size,
                              std::uint32_t alignment, std::uint32_t r16 = 0);
// The game's pool set-up: both 32,000-byte pools from the main heap, stored in gMtxPools.
void set_up_pools(GuestMemory& memory);
// Calls the fake Gfx_AllocMtx; the matrix's address.
std::uint32_t call_alloc_mtx(GuestMemory& memory);

} // namespace hook_kit
