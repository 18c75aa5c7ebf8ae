/* Writes the demo's six microcode segments, in the console's byte order, into the
 * folder given: f3dex2.text.bin, f3dex2.data.bin, f3dex.text.bin, f3dex.data.bin,
 * s2dex2.text.bin, s2dex2.data.bin. The
 * digest update (tools/update_demo_digests.py) hashes them for the signature data. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "gfx_list.h"

static int write_segment(const char* folder, const char* file, u32 size, const char* name) {
    u8* bytes = malloc(size);
    char path[4096];
    if (bytes == NULL) return 1;
    demo_ucode_segment(bytes, size, name);
    snprintf(path, sizeof path, "%s/%s", folder, file);
    FILE* f = fopen(path, "wb");
    int failed = f == NULL || fwrite(bytes, 1, size, f) != size;
    if (f != NULL && fclose(f) != 0) failed = 1;
    free(bytes);
    if (failed) fprintf(stderr, "demo_ucode_segments: cannot write %s\n", path);
    return failed;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: demo_ucode_segments FOLDER\n");
        return 2;
    }
    int failed = write_segment(argv[1], "f3dex2.text.bin", DEMO_F3DEX2_TEXT_SIZE, DEMO_F3DEX2_TEXT_NAME);
    failed |= write_segment(argv[1], "f3dex2.data.bin", DEMO_F3DEX2_DATA_SIZE, DEMO_F3DEX2_DATA_NAME);
    failed |= write_segment(argv[1], "f3dex.text.bin", DEMO_F3DEX_TEXT_SIZE, DEMO_F3DEX_TEXT_NAME);
    failed |= write_segment(argv[1], "f3dex.data.bin", DEMO_F3DEX_DATA_SIZE, DEMO_F3DEX_DATA_NAME);
    failed |= write_segment(argv[1], "s2dex2.text.bin", DEMO_S2DEX2_TEXT_SIZE, DEMO_S2DEX2_TEXT_NAME);
    failed |= write_segment(argv[1], "s2dex2.data.bin", DEMO_S2DEX2_DATA_SIZE, DEMO_S2DEX2_DATA_NAME);
    return failed;
}
