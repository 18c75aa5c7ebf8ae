// Fills a storage buffer: element i becomes base + i, base being specialisation constant 0.
#version 450

layout(local_size_x = 64) in;

layout(constant_id = 0) const uint base = 0u;

layout(set = 0, binding = 0, std430) writeonly buffer Values {
    uint values[];
};

void main() {
    const uint i = gl_GlobalInvocationID.x;
    values[i] = base + i;
}
