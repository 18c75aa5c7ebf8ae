// The shader compiler's portable half: the argument lists handed to the DirectX shader compiler and
// the texts of its failures. The compiler itself exists only where Direct3D 12 does; on this
// platform raster shaders are specialised from SPIR-V instead and `ShaderCompiler` is a stand-in
// that reports the compiler unavailable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Lumara {

// Arguments of a compile to DXIL, for any target profile.
std::vector<std::wstring> dxilCompileArguments();

// Arguments of a compile to SPIR-V for `targetProfile` ("vs_6_3", "ps_6_3", "lib_6_3", ...).
std::vector<std::wstring> spirvCompileArguments(std::wstring_view targetProfile);

// The message of the error raised for a failed compile or link: the compiler's own error text
// behind a fixed prefix, or a fixed text when the compiler's error buffer could not be read.
std::string shaderCompilationErrorText(std::optional<std::string_view> compilerErrors);

// Raises std::runtime_error with shaderCompilationErrorText when `status` (an HRESULT) is negative.
void checkShaderCompileResult(int32_t status, std::optional<std::string_view> compilerErrors);

// The line printed when the compiler library cannot create one of its objects: `objectName` is
// "DxcCompiler", "DxcUtils" or "DxcLinker".
std::string compilerInstanceFailedText(std::string_view objectName, int32_t errorCode);

// The line printed when the source text cannot be wrapped in a compiler blob.
std::string pinnedBlobFailedText(int32_t errorCode);

// The line printed when a library blob cannot be registered with the linker.
std::string registerLibraryFailedText(int32_t errorCode);

// Stand-in for the compiler wrapper: the DirectX shader compiler does not exist on this platform,
// so no compiler object is ever created. Callers on Vulkan never compile.
class ShaderCompiler {
public:
    bool available() const { return false; }
};

} // namespace Lumara
