/* Runs a translated sample program on the host: loads its flat image into a guest memory of 4 GiB,
 * calls its start routine and serves the two system calls the samples make (write and exit). The host
 * table carries the entries translated code calls directly, the 64-bit multiply and an entry hook. */
#include "funcs.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

const vexil_host_table* vexil_host;
static vexil_host_table host_table;

static vexil_host_function_t lookup(int32_t address) {
    for (uint64_t s = 0; s < vexil_section_count; ++s) {
        const vexil_section_record* section = &vexil_sections[s];
        for (uint64_t f = 0; f < section->function_count; ++f)
            if (section->ram + section->functions[f].offset == (uint32_t)address)
                return section->functions[f].function;
    }
    fprintf(stderr, "no function at 0x%08X\n", (uint32_t)address);
    exit(70);
}

static void idle(uint8_t* rdram) {
    (void)rdram;
    fprintf(stderr, "pause_self\n");
    exit(71);
}

static void bad_switch(const char* function, uint32_t address, uint32_t table) {
    fprintf(stderr, "Switch-case out of bounds in %s at 0x%08X for jump table at 0x%08X\n", function, address,
            table);
    exit(72);
}

static void break_trap(uint32_t address) {
    fprintf(stderr, "Encountered break at original vram 0x%08X\n", address);
    exit(73);
}

/* The host table's 64-bit multiply: (a0:a1) * (a2:a3) into v0 (high) and v1 (low). */
static void multiply_entry(uint8_t* rdram, vexil_context* ctx) {
    (void)rdram;
    const uint64_t a = ((uint64_t)(uint32_t)ctx->r4 << 32) | (uint32_t)ctx->r5;
    const uint64_t b = ((uint64_t)(uint32_t)ctx->r6 << 32) | (uint32_t)ctx->r7;
    const uint64_t product = a * b;
    ctx->r2 = (uint64_t)(int64_t)(int32_t)(uint32_t)(product >> 32);
    ctx->r3 = (uint64_t)(int64_t)(int32_t)(uint32_t)product;
}

/* The routine entryhook.c puts behind zanth_view_set_frustum; absent from the other samples. */
extern void vx_scaled_far(uint8_t* rdram, vexil_context* ctx) __attribute__((weak));

static uint32_t address_of(vexil_host_function_t function) {
    for (uint64_t s = 0; s < vexil_section_count; ++s) {
        const vexil_section_record* section = &vexil_sections[s];
        for (uint64_t f = 0; f < section->function_count; ++f)
            if (section->functions[f].function == function) return section->ram + section->functions[f].offset;
    }
    fprintf(stderr, "the wrapper is not in the section table\n");
    exit(75);
}

/* Answers 0 to every other call; does the others' work through get_function under its guard. */
static int32_t entry_hook(uint8_t* rdram, vexil_context* ctx) {
    static int guard, reentered, calls;
    if (guard) {
        reentered = 1;
        return 0;
    }
    if ((calls++ & 1) == 0) return 0;
    guard = 1;
    reentered = 0;
    vexil_host->get_function((int32_t)address_of(vx_scaled_far))(rdram, ctx);
    guard = 0;
    if (!reentered) {
        fprintf(stderr, "get_function did not lead back to the hook\n");
        exit(76);
    }
    return 1;
}

void vexil_syscall_handler(uint8_t* rdram, vexil_context* ctx, uint32_t instruction_address) {
    const uint32_t number = (uint32_t)ctx->r2;
    if (number == 4004 || number == 6001) {
        const uint32_t buffer = (uint32_t)ctx->r5;
        const uint32_t length = (uint32_t)ctx->r6;
        for (uint32_t i = 0; i < length; ++i) putchar(rdram[(VEXIL_MEM_OFFSET(buffer + i)) ^ 3u]);
        ctx->r2 = length;
        ctx->r7 = 0;
        return;
    }
    if (number == 4001 || number == 6058) {
        fflush(stdout);
        _exit((int)(uint32_t)ctx->r4);
    }
    fprintf(stderr, "unknown system call %u at 0x%08X\n", number, instruction_address);
    exit(74);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: harness <image> <load address>\n");
        return 64;
    }
    /* Guest memory between two guards, as the runtime reserves it: a translated access whose base and
     * offset cross 0x80000000 faults in one of them. */
    const uint64_t guard = 0x10000;
    uint8_t* reserved =
        mmap(0, 0x100000000ull + 2 * guard, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED) return 65;
    uint8_t* rdram = reserved + guard;
    if (mprotect(rdram, 0x100000000ull, PROT_READ | PROT_WRITE) != 0) return 65;
    FILE* image = fopen(argv[1], "rb");
    if (!image) return 66;
    uint32_t address = (uint32_t)strtoul(argv[2], 0, 0);
    unsigned char bytes[4];
    size_t got;
    while ((got = fread(bytes, 1, 4, image)) > 0) {
        for (size_t i = got; i < 4; ++i) bytes[i] = 0;
        *(uint32_t*)(rdram + VEXIL_MEM_OFFSET(address)) =
            ((uint32_t)bytes[0] << 24) | ((uint32_t)bytes[1] << 16) | ((uint32_t)bytes[2] << 8) | bytes[3];
        address += 4;
    }
    fclose(image);

    host_table.get_function = lookup;
    host_table.pause_self = idle;
    host_table.switch_error = bad_switch;
    host_table.do_break = break_trap;
    host_table.__ll_mul_vexil = multiply_entry;
    host_table.zanth_view_set_frustum = entry_hook;
    vexil_host = &host_table;

    static vexil_context ctx;
    ctx.r29 = 0x7FFF0000u;
    ctx.f_odd = (uint32_t*)&ctx.f0 + 1;
#if defined(SAMPLE_FR_MODE)
    ctx.status = 1u << 26;
    ctx.fr_mode = 1;
    ctx.f_odd = &ctx.f1.u32l;
#endif
    vexil_boot_entry(rdram, &ctx);
    fflush(stdout);
    return 0;
}
