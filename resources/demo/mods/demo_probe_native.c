/* The offline library of the fixture mod "demo_probe": probe_replacement of demo_probe.S written by
 * hand in the translated-function convention. It passes the guest address of the option's name (the
 * start of the mod's section) to the imported vexil_get_config_u32, whose answer stays in r2.
 * DEMO_PROBE_API_VERSION picks the interface version the library declares. */
#include "vexil/context.h"

#include <stdint.h>

#define EXPORTED __attribute__((visibility("default")))

typedef void (*host_function_t)(uint8_t* rdram, vexil_context* ctx);

EXPORTED uint32_t vexil_api_version = DEMO_PROBE_API_VERSION;
EXPORTED host_function_t imported_funcs[1];
EXPORTED host_function_t reference_symbol_funcs[1];
EXPORTED uint32_t base_event_index;
EXPORTED void (*vexil_trigger_event)(uint8_t*, vexil_context*, uint32_t);
EXPORTED host_function_t (*get_function)(int32_t);
EXPORTED void (*cop0_status_write)(vexil_context*, uint32_t);
EXPORTED uint64_t (*cop0_status_read)(const vexil_context*);
EXPORTED void (*switch_error)(const char*, uint32_t, uint32_t);
EXPORTED void (*do_break)(uint32_t);
EXPORTED uint32_t* reference_section_addresses;
EXPORTED uint32_t section_addresses[1];

EXPORTED void mod_func_0(uint8_t* rdram, vexil_context* ctx) {
    ctx->r4 = (uint64_t)(int64_t)(int32_t)section_addresses[0];
    imported_funcs[0](rdram, ctx);
}
