/* Where the host and a game library meet: the one function the library exports, the host record the
 * host hands it and the descriptor it returns. The two sides are built apart, so every offset and width
 * here is the interface (little-endian, 64-bit pointers): never reorder, resize or insert fields. */
#ifndef VEXIL_GAME_LIBRARY_H
#define VEXIL_GAME_LIBRARY_H

#include <stddef.h>
#include <stdint.h>

#include "vexil/context.h"
#include "vexil/host_table.h"
#include "vexil/section_table.h"

/* The interface version both records carry; a library built for another one is refused. */
#define VEXIL_GAME_LIBRARY_ABI 7u
/* The size a descriptor of this version states in its `size` field. */
#define VEXIL_LIBRARY_DESCRIPTOR_SIZE 88u
/* The name of the library's only export. */
#define VEXIL_GAME_INIT_NAME "zanth_game_init"

/* Built by the host on its stack for the duration of the initialisation call. */
typedef struct vexil_host_record {
    uint32_t abi;   /* VEXIL_GAME_LIBRARY_ABI */
    uint32_t count; /* entries of the table: VEXIL_HOST_FUNCTION_COUNT */
    const vexil_host_table* functions;
} vexil_host_record;

/* One ROM range of the library's code. The host reads only the ROM start and length; the rest is the
 * library's and is carried unread. */
typedef struct vexil_range_record {
    uint64_t opaque0;
    uint32_t opaque1;
    uint32_t rom_length;
    uint32_t rom_start;
    uint32_t opaque2;
} vexil_range_record;

/* Runs the audio microcode over the task's data memory image: (guest memory base, the task's microcode
 * address, the data memory image) -> exit reason, 1 for a normal end. */
typedef uint32_t (*vexil_audio_entry_t)(uint8_t* rdram, uint32_t microcode_address, uint8_t* dmem);

/* Returned by the library's initialisation function; static inside the library and valid for the rest of
 * the process, since the host never unloads the library. */
typedef struct vexil_library_descriptor {
    uint32_t abi;                   /* VEXIL_GAME_LIBRARY_ABI */
    uint32_t size;                  /* VEXIL_LIBRARY_DESCRIPTOR_SIZE */
    const char* code_class;         /* NUL-terminated code-class name */
    vexil_section_record* sections; /* the host sorts the records in place */
    uint64_t section_count;
    const uint32_t* overlay_index; /* section positions, indexed by overlay number */
    uint64_t overlay_index_count;
    vexil_host_function_t boot_entry;
    vexil_audio_entry_t audio_entry;
    /* Receives the host's section-address array before any translated code runs; may be null. */
    uint32_t** section_address_slot;
    const vexil_range_record* ranges; /* may be null */
    uint64_t range_count;
} vexil_library_descriptor;

typedef const vexil_library_descriptor* (*vexil_game_init_t)(const vexil_host_record* host);

VEXIL_STATIC_ASSERT(sizeof(vexil_host_record) == 16, "the host record is 16 bytes");
VEXIL_STATIC_ASSERT(offsetof(vexil_host_record, functions) == 8, "host record table");
VEXIL_STATIC_ASSERT(sizeof(vexil_range_record) == 24, "a range record is 24 bytes");
VEXIL_STATIC_ASSERT(offsetof(vexil_range_record, rom_length) == 12, "range record length");
VEXIL_STATIC_ASSERT(offsetof(vexil_range_record, rom_start) == 16, "range record start");
VEXIL_STATIC_ASSERT(offsetof(vexil_library_descriptor, code_class) == 0x08, "descriptor code class");
VEXIL_STATIC_ASSERT(offsetof(vexil_library_descriptor, sections) == 0x10, "descriptor sections");
VEXIL_STATIC_ASSERT(offsetof(vexil_library_descriptor, overlay_index) == 0x20, "descriptor overlays");
VEXIL_STATIC_ASSERT(offsetof(vexil_library_descriptor, boot_entry) == 0x30, "descriptor boot entry");
VEXIL_STATIC_ASSERT(offsetof(vexil_library_descriptor, audio_entry) == 0x38, "descriptor audio entry");
VEXIL_STATIC_ASSERT(offsetof(vexil_library_descriptor, section_address_slot) == 0x40, "descriptor slot");
VEXIL_STATIC_ASSERT(offsetof(vexil_library_descriptor, ranges) == 0x48, "descriptor ranges");
VEXIL_STATIC_ASSERT(offsetof(vexil_library_descriptor, range_count) == 0x50, "descriptor range count");
VEXIL_STATIC_ASSERT(sizeof(vexil_library_descriptor) == VEXIL_LIBRARY_DESCRIPTOR_SIZE, "descriptor size");

/* A game library builds with hidden visibility and exports this one function. */
#if defined(__GNUC__)
#define VEXIL_GAME_LIBRARY_EXPORT __attribute__((visibility("default")))
#else
#define VEXIL_GAME_LIBRARY_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif
/* Defined by the game library only: binds the host table and returns the library's descriptor. */
VEXIL_GAME_LIBRARY_EXPORT const vexil_library_descriptor* zanth_game_init(const vexil_host_record* host);
#ifdef __cplusplus
}
#endif

#endif /* VEXIL_GAME_LIBRARY_H */
