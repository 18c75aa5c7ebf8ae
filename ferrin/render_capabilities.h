// What an interface and a device report about themselves: filled once at creation and read by the
// renderer to pick its settings.
#pragma once

#include "ferrin/render_enums.h"

#include <cstdint>
#include <string>

namespace ferrin {

struct RenderInterfaceCapabilities {
    RenderShaderFormat shaderFormat = RenderShaderFormat::UNKNOWN; // DXIL or SPIRV
};

struct RenderDeviceCapabilities {
    bool geometryShader = false;        // barriers then include the geometry stage
    bool raytracing = false;            // acceleration structures and ray-tracing pipelines
    bool raytracingStateUpdate = false; // Direct3D 12 only
    bool sampleLocations = false;       // custom sample locations in pipelines and depth textures
    bool textureRegionResolve = false;  // resolveTextureRegion resolves a region
    bool descriptorIndexing = false;    // boundless descriptor ranges
    bool scalarBlockLayout = false;
    bool bufferDeviceAddress = false;      // getDeviceAddress works
    bool samplerMirrorClampToEdge = false; // the MIRROR_ONCE address mode works
    bool presentWait = false;              // swap chains can wait on present ids
    bool displayTiming = false;            // swap chains can report the display's refresh rate
    std::uint64_t maxTextureSize = 0;      // largest width or height of a 2D texture
    // Sampled images that the boundless range of a descriptor set may hold and one shader stage may
    // read (0 without descriptor indexing).
    std::uint32_t maxBoundlessTextures = 0;
    bool preferHDR = false;                // more than 512 MiB of dedicated video memory
    bool unifiedMemory = false;            // device-local memory is also host-visible
};

struct RenderDeviceDescription {
    std::string name = "Unknown";
    RenderDeviceType type = RenderDeviceType::UNKNOWN;
    std::uint32_t vendor = 0; // PCI vendor id as the platform reports it
    std::uint64_t driverVersion = 0;
    std::uint64_t dedicatedVideoMemory = 0;
};

} // namespace ferrin
