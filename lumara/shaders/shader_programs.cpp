/*
 * Wraps the SPIR-V modules from the included headers in ShaderBinary records, which ShaderLibrary
 * passes to the device. A record holds a pointer and a byte count and copies nothing, so it stays
 * valid as long as the program runs. Programs with a single form are constants, while the copies
 * compiled separately for 2, 4 and 8 samples are picked by functions at run time. The DXIL half of
 * each record is empty, so only a device that takes SPIR-V gets code from here.
 */
#include "lumara/shaders/shader_programs.h"

#include "lumara/shaders/programs/bicubic_scaling.comp.h"
#include "lumara/shaders/programs/box_filter.comp.h"
#include "lumara/shaders/programs/buffer_visualization.frag.h"
#include "lumara/shaders/programs/compose.frag.h"
#include "lumara/shaders/programs/fb_changes.comp.compare.h"
#include "lumara/shaders/programs/fb_changes.comp.h"
#include "lumara/shaders/programs/fb_changes_clear.comp.h"
#include "lumara/shaders/programs/fb_changes_draw.frag.color.h"
#include "lumara/shaders/programs/fb_changes_draw.frag.depth.h"
#include "lumara/shaders/programs/fb_reinterpret.comp.h"
#include "lumara/shaders/programs/fb_write_color.comp.h"
#include "lumara/shaders/programs/fb_write_depth.comp.h"
#include "lumara/shaders/programs/fb_write_depth.comp.ms.h"
#include "lumara/shaders/programs/full_screen.vert.h"
#include "lumara/shaders/programs/histogram_average.comp.h"
#include "lumara/shaders/programs/histogram_clear.comp.h"
#include "lumara/shaders/programs/histogram_set.comp.h"
#include "lumara/shaders/programs/idle.comp.h"
#include "lumara/shaders/programs/luminance_histogram.comp.h"
#include "lumara/shaders/programs/post_process.frag.h"
#include "lumara/shaders/programs/post_blend_noise.frag.add.h"
#include "lumara/shaders/programs/post_blend_noise.frag.negative.h"
#include "lumara/shaders/programs/post_blend_noise.frag.subtract.h"
#include "lumara/shaders/programs/raster.frag.uber.h"
#include "lumara/shaders/programs/raster.frag.uber_ms.h"
#include "lumara/shaders/programs/raster.vert.uber.h"
#include "lumara/shaders/programs/rsp_modify.comp.h"
#include "lumara/shaders/programs/rsp_process.comp.h"
#include "lumara/shaders/programs/rsp_smooth_normal.comp.h"
#include "lumara/shaders/programs/rsp_vertex_test_z.comp.h"
#include "lumara/shaders/programs/rsp_vertex_test_z.comp.ms.h"
#include "lumara/shaders/programs/rsp_world.comp.h"
#include "lumara/shaders/programs/rt_copy_color_to_depth.frag.h"
#include "lumara/shaders/programs/rt_copy_color_to_depth.frag.ms2.h"
#include "lumara/shaders/programs/rt_copy_color_to_depth.frag.ms4.h"
#include "lumara/shaders/programs/rt_copy_color_to_depth.frag.ms8.h"
#include "lumara/shaders/programs/rt_copy_depth_to_color.frag.h"
#include "lumara/shaders/programs/rt_copy_depth_to_color.frag.ms2.h"
#include "lumara/shaders/programs/rt_copy_depth_to_color.frag.ms4.h"
#include "lumara/shaders/programs/rt_copy_depth_to_color.frag.ms8.h"
#include "lumara/shaders/programs/texture_copy.frag.h"
#include "lumara/shaders/programs/texture_copy.frag.ms2.h"
#include "lumara/shaders/programs/texture_copy.frag.ms4.h"
#include "lumara/shaders/programs/texture_copy.frag.ms8.h"
#include "lumara/shaders/programs/texture_decode.comp.h"
#include "lumara/shaders/programs/texture_filter.comp.h"
#include "lumara/shaders/programs/video_interface.frag.h"
#include "lumara/shaders/programs/video_interface.frag.pixel_scaling.h"
#include "lumara/shaders/programs/video_interface.frag.whole_texels.h"

namespace Lumara::programs {

namespace {

// Taking the array by reference lets the compiler deduce its length, and a plain pointer would not
// compile. The elements are single bytes, so N is the size in bytes: an array of 1024 elements
// gives a spirvSize of 1024. The values are listed in the field order of ShaderBinary, so
// reordering those fields would put them in the wrong places.
template <std::size_t N>
constexpr ShaderBinary spirvOnly(const std::uint8_t (&module)[N]) {
    return ShaderBinary{nullptr, 0, module, N};
}

} // namespace

// The vertex program of every graphics pass in ShaderLibrary. Like the constants below, it is
// built from the address and length of a static array, so it is initialised before any code runs
// and can be used from other static initialisers.
const ShaderBinary fullScreen = spirvOnly(spirv::fullScreenVert);
const ShaderBinary bicubicScaling = spirvOnly(spirv::bicubicScalingComp);
const ShaderBinary boxFilter = spirvOnly(spirv::boxFilterComp);
const ShaderBinary compose = spirvOnly(spirv::composeFrag);
const ShaderBinary bufferVisualization = spirvOnly(spirv::bufferVisualizationFrag);
const ShaderBinary fbChangesClear = spirvOnly(spirv::fbChangesClearComp);
const ShaderBinary fbChangesDrawColor = spirvOnly(spirv::fbChangesDrawFragColor);
const ShaderBinary fbChangesDrawDepth = spirvOnly(spirv::fbChangesDrawFragDepth);
// The compare variant and the plain module, which becomes fbChangesNew, are built in ShaderLibrary
// with the same two sets and the same constants. Their bindings have to stay alike.
const ShaderBinary fbChangesCompare = spirvOnly(spirv::fbChangesCompCompare);
const ShaderBinary fbChangesNew = spirvOnly(spirv::fbChangesComp);
const ShaderBinary fbReinterpret = spirvOnly(spirv::fbReinterpretComp);
const ShaderBinary fbWriteColor = spirvOnly(spirv::fbWriteColorComp);
const ShaderBinary fbWriteDepth = spirvOnly(spirv::fbWriteDepthComp);
// Shares its sets and push constants with the single-sample version, so a binding changed in one
// shader must change in the other.
const ShaderBinary fbWriteDepthMS = spirvOnly(spirv::fbWriteDepthCompMs);
const ShaderBinary textureFilter = spirvOnly(spirv::textureFilterComp);
const ShaderBinary histogramAverage = spirvOnly(spirv::histogramAverageComp);
const ShaderBinary histogramClear = spirvOnly(spirv::histogramClearComp);
const ShaderBinary histogramSet = spirvOnly(spirv::histogramSetComp);
const ShaderBinary idle = spirvOnly(spirv::idleComp);
const ShaderBinary luminanceHistogram = spirvOnly(spirv::luminanceHistogramComp);
const ShaderBinary postProcess = spirvOnly(spirv::postProcessFrag);
const ShaderBinary rspModify = spirvOnly(spirv::rspModifyComp);
const ShaderBinary rspProcess = spirvOnly(spirv::rspProcessComp);
const ShaderBinary rspSmoothNormal = spirvOnly(spirv::rspSmoothNormalComp);
const ShaderBinary rspVertexTestZ = spirvOnly(spirv::rspVertexTestZComp);
// Takes the same sets as rspVertexTestZ; only the module differs.
const ShaderBinary rspVertexTestZMS = spirvOnly(spirv::rspVertexTestZCompMs);
const ShaderBinary rspWorld = spirvOnly(spirv::rspWorldComp);
// The single-sample forms of the two copy directions. Both use one descriptor set and one constant
// structure, so exchanging them by mistake would still compile.
const ShaderBinary rtCopyColorToDepth = spirvOnly(spirv::rtCopyColorToDepthFrag);
const ShaderBinary rtCopyDepthToColor = spirvOnly(spirv::rtCopyDepthToColorFrag);
const ShaderBinary textureDecode = spirvOnly(spirv::textureDecodeComp);
const ShaderBinary textureCopy = spirvOnly(spirv::textureCopyFrag);
// Serves two pipelines, nearest and linear, which differ only in the sampler given to their
// descriptor set. The two variants below take the same set and constants.
const ShaderBinary videoInterface = spirvOnly(spirv::videoInterfaceFrag);
const ShaderBinary videoInterfacePixelScaling = spirvOnly(spirv::videoInterfaceFragPixelScaling);
const ShaderBinary videoInterfaceWholeTexels = spirvOnly(spirv::videoInterfaceFragWholeTexels);
// ShaderLibrary builds no pass from this record or the five after it, so its layouts place no
// demands on their bindings.
const ShaderBinary rasterUberVertex = spirvOnly(spirv::rasterVertUber);
const ShaderBinary rasterUberPixel = spirvOnly(spirv::rasterFragUber);
const ShaderBinary rasterUberPixelMS = spirvOnly(spirv::rasterFragUberMs);
const ShaderBinary postBlendNoiseAdd = spirvOnly(spirv::postBlendNoiseFragAdd);
const ShaderBinary postBlendNoiseSubtract = spirvOnly(spirv::postBlendNoiseFragSubtract);
const ShaderBinary postBlendNoiseNegative = spirvOnly(spirv::postBlendNoiseFragNegative);

// Picks the module compiled for the given number of samples: 4 returns the Ms4 module. Any other
// count than 2, 4 or 8 returns an empty record with null pointers and sizes of 0, so ShaderLibrary
// checks the count before it calls.
ShaderBinary rtCopyColorToDepthMS(std::uint32_t sampleCount) {
    switch (sampleCount) {
    case 2: return spirvOnly(spirv::rtCopyColorToDepthFragMs2);
    case 4: return spirvOnly(spirv::rtCopyColorToDepthFragMs4);
    case 8: return spirvOnly(spirv::rtCopyColorToDepthFragMs8);
    default: return ShaderBinary();
    }
}

// The opposite direction, with the same counts. The record is returned by value, but its pointer
// leads to static data, so the caller may use it as a temporary.
ShaderBinary rtCopyDepthToColorMS(std::uint32_t sampleCount) {
    switch (sampleCount) {
    case 2: return spirvOnly(spirv::rtCopyDepthToColorFragMs2);
    case 4: return spirvOnly(spirv::rtCopyDepthToColorFragMs4);
    case 8: return spirvOnly(spirv::rtCopyDepthToColorFragMs8);
    default: return ShaderBinary();
    }
}

// ShaderLibrary pairs these modules with a target of default multisampling, whereas the two copies
// above draw into a target with the chosen sample count.
ShaderBinary textureCopyMS(std::uint32_t sampleCount) {
    switch (sampleCount) {
    case 2: return spirvOnly(spirv::textureCopyFragMs2);
    case 4: return spirvOnly(spirv::textureCopyFragMs4);
    case 8: return spirvOnly(spirv::textureCopyFragMs8);
    // A new sample count needs a module and a case in all three functions, and has to be admitted
    // by hasMultisampledCopies in ShaderLibrary's source.
    default: return ShaderBinary();
    }
}

} // namespace Lumara::programs
