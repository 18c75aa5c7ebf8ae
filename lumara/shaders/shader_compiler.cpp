/*
 * Builds compiler argument lists and failure texts from plain values, without calling a compiler.
 * The SPIR-V arguments depend on the target profile, the DXIL ones do not. A failed compile status
 * becomes an exception, while the instance, blob and library failures only come back as a line of
 * text.
 */
#include "lumara/shaders/shader_compiler.h"

#include <cstdio>
#include <stdexcept>

namespace Lumara {

namespace {

// "<what> failed with error code 0x<code>.\n". An HRESULT is a 32-bit value and prints as its 32
// bits whatever the width of `long`.
std::string failureLine(std::string_view what, int32_t errorCode) {
    // The longest text is "0x", eight digits and the terminator, 11 characters in all. The code
    // -2147467259 prints as 0x80004005.
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", static_cast<unsigned>(errorCode));
    return std::string(what) + " failed with error code " + code + ".\n";
}

} // namespace

std::vector<std::wstring> dxilCompileArguments() {
    return {L"-Qstrip_debug", L"-Qstrip_reflect"};
}

std::vector<std::wstring> spirvCompileArguments(std::wstring_view targetProfile) {
    std::vector<std::wstring> arguments = {L"-Qstrip_debug", L"-spirv", L"-fvk-use-dx-layout"};
    // The stage is found by substring: "vs_6_3" gets the Y inversion, "lib_6_3" the ray tracing
    // arguments, "ps_6_3" neither.
    if (targetProfile.size() >= 2 && targetProfile.find(L"vs") != std::wstring_view::npos) {
        arguments.emplace_back(L"-fvk-invert-y");
    } else if (targetProfile.size() >= 3 && targetProfile.find(L"lib") != std::wstring_view::npos) {
        arguments.emplace_back(L"-fspv-target-env=vulkan1.1spirv1.4");
        arguments.emplace_back(L"-fspv-extension=SPV_KHR_ray_tracing");
    }
    return arguments;
}

std::string shaderCompilationErrorText(std::optional<std::string_view> compilerErrors) {
    if (!compilerErrors) return "Failed to get shader compiler error";
    return "Shader compilation error: " + std::string(*compilerErrors);
}

void checkShaderCompileResult(int32_t status, std::optional<std::string_view> compilerErrors) {
    // Positive HRESULTs are successes too, so a status of 1 passes.
    if (status >= 0) return;
    throw std::runtime_error(shaderCompilationErrorText(compilerErrors));
}

std::string compilerInstanceFailedText(std::string_view objectName, int32_t errorCode) {
    return failureLine("DxcCreateInstance(" + std::string(objectName) + ")", errorCode);
}

std::string pinnedBlobFailedText(int32_t errorCode) {
    return failureLine("CreateBlobFromPinned", errorCode);
}

std::string registerLibraryFailedText(int32_t errorCode) {
    return failureLine("RegisterLibrary", errorCode);
}

} // namespace Lumara
