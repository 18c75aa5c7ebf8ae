// Resets the change counter of framebuffer change detection.
#version 450

layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;

layout(set = 0, binding = 0, std430) buffer OutputCount {
    uint gOutputCount[];
};

void main() {
    gOutputCount[0] = 0u;
}
