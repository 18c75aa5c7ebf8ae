/* The tables through which a game library describes its translated code to the runtime: one record per
 * section with the section's functions. The runtime reads them in this binary layout (and sorts the
 * section records in place by ROM address), so field offsets are an interface. */
#ifndef VEXIL_SECTION_TABLE_H
#define VEXIL_SECTION_TABLE_H

#include <stddef.h>
#include <stdint.h>

#include "vexil/context.h"
#include "vexil/host_table.h"

typedef struct vexil_function_record {
    vexil_host_function_t function;
    uint32_t offset; /* from the section's start */
    uint32_t size;   /* in bytes; read by the mod system only */
} vexil_function_record;

typedef struct vexil_section_record {
    uint32_t rom; /* offset of the section's code in the cartridge image */
    uint32_t ram; /* home guest address */
    uint32_t size;
    uint32_t padding;
    const vexil_function_record* functions;
    uint64_t function_count;
    const void* relocations; /* vexil_relocation_record, ascending by offset */
    uint64_t relocation_count;
    uint64_t index; /* the section's slot in the runtime's section-address array */
} vexil_section_record;

/* A word of a relocatable section that names an address in a section: the mod system copies these when
 * it translates a hooked base function again. */
typedef struct vexil_relocation_record {
    uint32_t offset;                /* of the word, from the section's start */
    uint32_t target_section_offset; /* the named address, from the target section's start */
    uint16_t target_section;
    uint8_t type; /* MIPS relocation type: 2 word, 4 jump target, 5 high half, 6 low half */
    uint8_t padding;
} vexil_relocation_record;

VEXIL_STATIC_ASSERT(sizeof(vexil_relocation_record) == 12, "a relocation record is 12 bytes");
VEXIL_STATIC_ASSERT(sizeof(vexil_function_record) == 16, "a function record is 16 bytes");
VEXIL_STATIC_ASSERT(offsetof(vexil_function_record, offset) == 8, "function record offset");
VEXIL_STATIC_ASSERT(offsetof(vexil_section_record, functions) == 16, "section record functions");
VEXIL_STATIC_ASSERT(offsetof(vexil_section_record, function_count) == 24, "section record function count");
VEXIL_STATIC_ASSERT(offsetof(vexil_section_record, relocations) == 32, "section record relocations");
VEXIL_STATIC_ASSERT(offsetof(vexil_section_record, index) == 48, "section record index");
VEXIL_STATIC_ASSERT(sizeof(vexil_section_record) == 56, "a section record is 56 bytes");

#endif /* VEXIL_SECTION_TABLE_H */
