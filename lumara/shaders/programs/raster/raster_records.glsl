// The raster pass's three largest records, read from their storage buffers as words: each record
// comes through one load in a loop the compiler keeps, its words moving down one place per load.
// A software device compiles every load from a storage buffer whose index it cannot prove uniform
// into a branch per pixel and word, and a load per field made a raster pipeline's first draw take
// twice as long to compile. The words lie as in the records' C++ twins (draw_data_records.h):
// RDPParams 128 bytes, RDPTile 64, GPUTile 52.

layout(std430, set = 0, binding = 2) readonly buffer InstanceRDPParams { uvec4 instanceRDPParamsWords[]; };
layout(std430, set = 0, binding = 3) readonly buffer RDPTilesBuffer { uvec4 RDPTileWords[]; };
layout(std430, set = 0, binding = 4) readonly buffer GPUTilesBuffer { uint GPUTileWords[]; };

// Shifting named words rather than filling an array indexed by the loop keeps the loop as cheap to
// run as the loads it replaces.
RDPParams loadRDPParams(uint index) {
    uvec4 w0 = uvec4(0u), w1 = uvec4(0u), w2 = uvec4(0u), w3 = uvec4(0u);
    uvec4 w4 = uvec4(0u), w5 = uvec4(0u), w6 = uvec4(0u), w7 = uvec4(0u);
    [[dont_unroll]] for (uint k = 0u; k < 8u; ++k) {
        w0 = w1; w1 = w2; w2 = w3; w3 = w4; w4 = w5; w5 = w6; w6 = w7;
        w7 = instanceRDPParamsWords[index * 8u + k];
    }
    return RDPParams(uintBitsToFloat(w0), uintBitsToFloat(w1.xy), uintBitsToFloat(w1.zw), uintBitsToFloat(w2),
                     uintBitsToFloat(w3), uintBitsToFloat(w4),
                     float[3](uintBitsToFloat(w5.x), uintBitsToFloat(w5.y), uintBitsToFloat(w5.z)),
                     float[3](uintBitsToFloat(w5.w), uintBitsToFloat(w6.x), uintBitsToFloat(w6.y)),
                     int[6](int(w6.z), int(w6.w), int(w7.x), int(w7.y), int(w7.z), int(w7.w)));
}

RDPTile loadRDPTile(uint index) {
    uvec4 w0 = uvec4(0u), w1 = uvec4(0u), w2 = uvec4(0u), w3 = uvec4(0u);
    [[dont_unroll]] for (uint k = 0u; k < 4u; ++k) {
        w0 = w1; w1 = w2; w2 = w3;
        w3 = RDPTileWords[index * 4u + k];
    }
    return RDPTile(w0.x, w0.y, w0.z, w0.w, w1.x, w1.y, w1.z, uintBitsToFloat(w1.w), uintBitsToFloat(w2.x),
                   uintBitsToFloat(w2.y), uintBitsToFloat(w2.z), uintBitsToFloat(w2.w), uintBitsToFloat(w3.x), w3.y,
                   w3.z, w3.w);
}

GPUTile loadGPUTile(uint index) {
    uint w0 = 0u, w1 = 0u, w2 = 0u, w3 = 0u, w4 = 0u, w5 = 0u, w6 = 0u, w7 = 0u, w8 = 0u, w9 = 0u, w10 = 0u,
         w11 = 0u, w12 = 0u;
    [[dont_unroll]] for (uint k = 0u; k < 13u; ++k) {
        w0 = w1; w1 = w2; w2 = w3; w3 = w4; w4 = w5; w5 = w6; w6 = w7; w7 = w8; w8 = w9; w9 = w10; w10 = w11;
        w11 = w12;
        w12 = GPUTileWords[index * 13u + k];
    }
    return GPUTile(float[2](uintBitsToFloat(w0), uintBitsToFloat(w1)), float[2](uintBitsToFloat(w2), uintBitsToFloat(w3)),
                   uint[2](w4, w5), uint[2](w6, w7), w8,
                   float[3](uintBitsToFloat(w9), uintBitsToFloat(w10), uintBitsToFloat(w11)), w12);
}
