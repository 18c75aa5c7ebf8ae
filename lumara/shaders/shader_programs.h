// The fixed-pass programs carried in the program. Only the SPIR-V form is built here: no DirectX
// shader compiler runs on this platform, so every DXIL form is empty.
#pragma once

#include "lumara/shaders/shader_library.h"

#include <cstdint>

namespace Lumara::programs {

extern const ShaderBinary fullScreen;
extern const ShaderBinary bicubicScaling;
extern const ShaderBinary boxFilter;
extern const ShaderBinary compose;
extern const ShaderBinary bufferVisualization;
extern const ShaderBinary fbChangesClear;
extern const ShaderBinary fbChangesDrawColor;
extern const ShaderBinary fbChangesDrawDepth;
extern const ShaderBinary fbChangesCompare;
extern const ShaderBinary fbChangesNew;
extern const ShaderBinary fbReinterpret;
extern const ShaderBinary fbWriteColor;
extern const ShaderBinary fbWriteDepth;
extern const ShaderBinary fbWriteDepthMS;
extern const ShaderBinary textureFilter;
extern const ShaderBinary histogramAverage;
extern const ShaderBinary histogramClear;
extern const ShaderBinary histogramSet;
extern const ShaderBinary idle;
extern const ShaderBinary luminanceHistogram;
extern const ShaderBinary postProcess;
extern const ShaderBinary rspModify;
extern const ShaderBinary rspProcess;
extern const ShaderBinary rspSmoothNormal;
extern const ShaderBinary rspVertexTestZ;
extern const ShaderBinary rspVertexTestZMS;
extern const ShaderBinary rspWorld;
extern const ShaderBinary rtCopyColorToDepth;
extern const ShaderBinary rtCopyDepthToColor;
extern const ShaderBinary textureDecode;
extern const ShaderBinary textureCopy;
extern const ShaderBinary videoInterface;
extern const ShaderBinary videoInterfacePixelScaling;
extern const ShaderBinary videoInterfaceWholeTexels;

// The ubershader's stages and the three post-blend noise pixel programs.
extern const ShaderBinary rasterUberVertex;
extern const ShaderBinary rasterUberPixel;
extern const ShaderBinary rasterUberPixelMS;
extern const ShaderBinary postBlendNoiseAdd;
extern const ShaderBinary postBlendNoiseSubtract;
extern const ShaderBinary postBlendNoiseNegative;

// The multisampled copies have one binary per sample count (2, 4 or 8); other counts answer
// an empty binary.
ShaderBinary rtCopyColorToDepthMS(std::uint32_t sampleCount);
ShaderBinary rtCopyDepthToColorMS(std::uint32_t sampleCount);
ShaderBinary textureCopyMS(std::uint32_t sampleCount);

} // namespace Lumara::programs
