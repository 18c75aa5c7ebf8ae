// The demo's display lists and microcode segments, built for the host by the game's own list builder
// (resources/demo/game/gfx_list.c), the older-encoding part (resources/demo/host/f3dex_part.c) and the
// two-dimensional part (resources/demo/host/s2dex2_part.c), and
// placed in a synthetic console RAM as the console holds them: `rdram` stands for physical address 0
// (guest 0x80000000) and holds host-order 32-bit words, so halfwords and bytes go through the guest
// accessors.
#pragma once

#include "runtime/guest_memory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include "f3dex_part.h"
#include "gfx_list.h"
#include "s2dex2_part.h"
}

namespace demo_lists {

inline constexpr std::uint32_t kseg0 = 0x8000'0000u;

inline void put_words(std::uint8_t* rdram, std::uint32_t at, const Gfx* list, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        vexil::guest::write_u32(rdram, kseg0 | (at + 8 * i), list[i].w0);
        vexil::guest::write_u32(rdram, kseg0 | (at + 8 * i + 4), list[i].w1);
    }
}

inline void put_halves(std::uint8_t* rdram, std::uint32_t at, const std::uint16_t* halves,
                       std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) vexil::guest::write_u16(rdram, kseg0 | (at + 2 * i), halves[i]);
}

inline void put(std::uint8_t* rdram, std::uint32_t at, const Mtx& m) {
    put_halves(rdram, at, m.whole, 16);
    put_halves(rdram, at + 32, m.frac, 16);
}

inline void put(std::uint8_t* rdram, std::uint32_t at, const Vp& vp) {
    put_halves(rdram, at, reinterpret_cast<const std::uint16_t*>(vp.scale), 4);
    put_halves(rdram, at + 8, reinterpret_cast<const std::uint16_t*>(vp.trans), 4);
}

inline void put(std::uint8_t* rdram, std::uint32_t at, const Vtx& v) {
    const std::uint16_t halves[6] = {static_cast<std::uint16_t>(v.x), static_cast<std::uint16_t>(v.y),
                                     static_cast<std::uint16_t>(v.z), v.flag,
                                     static_cast<std::uint16_t>(v.s), static_cast<std::uint16_t>(v.t)};
    put_halves(rdram, at, halves, 6);
    const std::uint8_t colour[4] = {v.r, v.g, v.b, v.a};
    for (std::uint32_t i = 0; i < 4; ++i) vexil::guest::write_u8(rdram, kseg0 | (at + 12 + i), colour[i]);
}

template <std::size_t N> void put_all(std::uint8_t* rdram, std::uint32_t at, const Vtx (&vertices)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        put(rdram, static_cast<std::uint32_t>(at + sizeof(Vtx) * i), vertices[i]);
}

inline void put(std::uint8_t* rdram, std::uint32_t at, const DemoScene& s) {
    put(rdram, at + offsetof(DemoScene, offset), s.offset);
    put(rdram, at + offsetof(DemoScene, viewport), s.viewport);
    put_all(rdram, at + offsetof(DemoScene, shaded), s.shaded);
    put_all(rdram, at + offsetof(DemoScene, textured), s.textured);
    put_halves(rdram, at + offsetof(DemoScene, texture), s.texture, DEMO_TEXTURE_SIZE * DEMO_TEXTURE_SIZE);
    put_words(rdram, at + offsetof(DemoScene, sub_list), s.sub_list, DEMO_SUB_LIST_MAX);
    put_words(rdram, at + offsetof(DemoScene, tail), s.tail, DEMO_TAIL_LIST_MAX);
    put_words(rdram, at + offsetof(DemoScene, cursor), s.cursor, DEMO_CURSOR_LIST_MAX);
    put(rdram, at + offsetof(DemoScene, fog_projection), s.fog_projection);
    for (std::uint32_t h = 0; h < 2; ++h)
        put(rdram, static_cast<std::uint32_t>(at + offsetof(DemoScene, halves) + sizeof(Vp) * h), s.halves[h]);
    put_all(rdram, at + offsetof(DemoScene, square), s.square);
    put_all(rdram, at + offsetof(DemoScene, object), s.object);
    vexil::guest::write_u32(rdram, kseg0 | (at + offsetof(DemoScene, ext_support)), s.ext_support);
}

inline void put(std::uint8_t* rdram, std::uint32_t at, const DemoF3dexPart& part) {
    put_words(rdram, at + offsetof(DemoF3dexPart, list), part.list, DEMO_F3DEX_PART_MAX);
    put(rdram, at + offsetof(DemoF3dexPart, projection), part.projection);
    put(rdram, at + offsetof(DemoF3dexPart, model), part.model);
    put_all(rdram, at + offsetof(DemoF3dexPart, quad), part.quad);
}

inline void put(std::uint8_t* rdram, std::uint32_t at, const DemoS2dex2Part& part) {
    put_words(rdram, at + offsetof(DemoS2dex2Part, list), part.list, DEMO_S2DEX2_PART_MAX);
    for (std::size_t i = 0; i < 10; ++i) {
        vexil::guest::write_u32(rdram, kseg0 | (at + offsetof(DemoS2dex2Part, copy) + 4 * i), part.copy[i]);
        vexil::guest::write_u32(rdram, kseg0 | (at + offsetof(DemoS2dex2Part, scaled) + 4 * i), part.scaled[i]);
    }
    for (std::size_t i = 0; i < 6; ++i) {
        vexil::guest::write_u32(rdram, kseg0 | (at + offsetof(DemoS2dex2Part, load) + 4 * i), part.load[i]);
    }
    put_halves(rdram, at + offsetof(DemoS2dex2Part, image), part.image,
               DEMO_BACKGROUND_WIDTH * DEMO_BACKGROUND_HEIGHT);
}

// A microcode segment as the game's builder makes it, in console byte order.
inline void put_segment(std::uint8_t* rdram, std::uint32_t at, std::uint32_t size, const char* name) {
    std::vector<std::uint8_t> bytes(size);
    demo_ucode_segment(bytes.data(), size, name);
    for (std::uint32_t i = 0; i < size; ++i) vexil::guest::write_u8(rdram, kseg0 | (at + i), bytes[i]);
}

// Where a synthetic frame lies in console RAM.
struct FrameLayout {
    std::uint32_t list = 0x2'0000;
    std::uint32_t scene = 0x1'0000;
    std::uint32_t projection = 0x2'1000;
    std::uint32_t view = 0x2'1040;
    std::uint32_t square = 0x2'1080;
    std::uint32_t camera = 0x2'2000;
    std::uint32_t color_image = 0x10'0000;
    std::uint32_t depth_image = 0x14'0000;
    std::uint32_t f3dex2_text = 0x3'0000;
    std::uint32_t f3dex2_data = 0x3'2000;
    std::uint32_t f3dex_text = 0x3'4000;
    std::uint32_t f3dex_data = 0x3'6000;
    std::uint32_t f3dex_part = 0x3'8000; // 0: the frame does not call the older-encoding part
    std::uint32_t two_player = 0;        // 1: the split-screen part draws under the half viewports
};

// The game's first frame (frame 0: the bar 16 pixels wide, the view the identity, the square at its
// left end, the scene's camera at the start of its first shot) at `at`, with both
// microcodes' segments; returns the frame list's length in commands.
inline std::uint32_t put_frame(std::uint8_t* rdram, const FrameLayout& at) {
    DemoScene scene{};
    demo_scene_init(&scene);
    put(rdram, at.scene, scene);
    Mtx m{};
    demo_projection(&m);
    put(rdram, at.projection, m);
    const s32 identity[16] = {0x10000, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000};
    demo_matrix(&m, identity);
    put(rdram, at.view, m);
    demo_square_matrix(&m, 0);
    put(rdram, at.square, m);
    DemoCamera camera{};
    demo_camera(&camera, 0);
    put(rdram, at.camera + offsetof(DemoCamera, view_projection), camera.view_projection);
    for (std::uint32_t k = 0; k < DEMO_SCENE_OBJECTS; ++k)
        put(rdram, static_cast<std::uint32_t>(at.camera + offsetof(DemoCamera, objects) + sizeof(Mtx) * k),
            camera.objects[k]);
    put_segment(rdram, at.f3dex2_text, DEMO_F3DEX2_TEXT_SIZE, DEMO_F3DEX2_TEXT_NAME);
    put_segment(rdram, at.f3dex2_data, DEMO_F3DEX2_DATA_SIZE, DEMO_F3DEX2_DATA_NAME);
    if (at.f3dex_part != 0) {
        put_segment(rdram, at.f3dex_text, DEMO_F3DEX_TEXT_SIZE, DEMO_F3DEX_TEXT_NAME);
        put_segment(rdram, at.f3dex_data, DEMO_F3DEX_DATA_SIZE, DEMO_F3DEX_DATA_NAME);
        DemoF3dexPart part{};
        const DemoF3dexPartArgs args{at.f3dex_part, at.f3dex_text, at.f3dex_data, at.f3dex2_text,
                                     at.f3dex2_data};
        demo_f3dex_part(&part, &args);
        put(rdram, at.f3dex_part, part);
    }
    Gfx list[DEMO_FRAME_LIST_MAX]{};
    const DemoFrameArgs args{at.scene,      at.color_image, at.projection,  at.view, 16,
                             at.f3dex_part, at.depth_image, at.two_player, at.square,
                             at.camera};
    const std::uint32_t count = demo_frame_list(list, &args);
    put_words(rdram, at.list, list, count);
    return count;
}

} // namespace demo_lists
