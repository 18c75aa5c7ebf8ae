// The shader compiler's portable half: argument lists by format and profile, and the texts of its
// failures.
#include "lumara/shaders/shader_compiler.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace shader_compiler_test {

using Args = std::vector<std::wstring>;

TEST(ShaderCompiler, DxilPassesOnlyTheTwoStripArguments) {
    // The whole vector is compared, so an added, missing or reordered argument fails here, not
    // just a wrong one.
    EXPECT_EQ(Lumara::dxilCompileArguments(), (Args{L"-Qstrip_debug", L"-Qstrip_reflect"}));
}

TEST(ShaderCompiler, SpirvArgumentsFollowTheProfile) {
    const Args common = {L"-Qstrip_debug", L"-spirv", L"-fvk-use-dx-layout"};
    // Copies the shared arguments and appends the profile's own, so the expected order is fixed:
    // common ones first, extras last.
    const auto with = [&](std::initializer_list<std::wstring> extra) {
        Args args = common;
        args.insert(args.end(), extra);
        return args;
    };
    EXPECT_EQ(Lumara::spirvCompileArguments(L"vs_6_3"), with({L"-fvk-invert-y"}));
    EXPECT_EQ(Lumara::spirvCompileArguments(L"lib_6_3"),
              with({L"-fspv-target-env=vulkan1.1spirv1.4", L"-fspv-extension=SPV_KHR_ray_tracing"}));
    EXPECT_EQ(Lumara::spirvCompileArguments(L"ps_6_3"), common);
    // A profile of one character, or none, is shorter than the "vs_" and "lib_" forms above; it
    // must be accepted and get just the common arguments.
    EXPECT_EQ(Lumara::spirvCompileArguments(L"v"), common);
    EXPECT_EQ(Lumara::spirvCompileArguments(L""), common);
}

TEST(ShaderCompiler, FailedResultsRaiseTheCompilersText) {
    EXPECT_NO_THROW(Lumara::checkShaderCompileResult(0, std::nullopt));
    // The sign of the code decides, not the presence of text: 1 with a warning passes, while
    // 0x80004005 becomes a negative int32_t and throws.
    EXPECT_NO_THROW(Lumara::checkShaderCompileResult(1, "warning only"));
    const std::string compilerText = "raster.hlsl:3:5: error: use of undeclared identifier 'x'\n";
    try {
        Lumara::checkShaderCompileResult(int32_t(0x80004005), compilerText);
        // Without this line a call that returns normally would skip the catch block and the test
        // would pass with nothing checked.
        FAIL() << "no error raised";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Shader compilation error: " + compilerText);
    }
    try {
        Lumara::checkShaderCompileResult(-1, std::nullopt);
        FAIL() << "no error raised";
    } catch (const std::runtime_error& error) {
        // A failed result that brings no compiler text still has to throw, with this fixed message
        // in place of the prefixed one.
        EXPECT_STREQ(error.what(), "Failed to get shader compiler error");
    }
}

TEST(ShaderCompiler, FailureLinesPrintTheErrorCodeAsThirtyTwoBits) {
    // The code is passed as a negative int32_t but must print as its own eight hex digits, not
    // sign-extended to sixteen. Small codes get no zero padding: 1 prints as 0x1.
    EXPECT_EQ(Lumara::compilerInstanceFailedText("DxcCompiler", int32_t(0x80004005)),
              "DxcCreateInstance(DxcCompiler) failed with error code 0x80004005.\n");
    EXPECT_EQ(Lumara::compilerInstanceFailedText("DxcUtils", int32_t(0x8007007E)),
              "DxcCreateInstance(DxcUtils) failed with error code 0x8007007E.\n");
    EXPECT_EQ(Lumara::compilerInstanceFailedText("DxcLinker", 1),
              "DxcCreateInstance(DxcLinker) failed with error code 0x1.\n");
    EXPECT_EQ(Lumara::pinnedBlobFailedText(int32_t(0x8007000E)),
              "CreateBlobFromPinned failed with error code 0x8007000E.\n");
    EXPECT_EQ(Lumara::registerLibraryFailedText(int32_t(0x80070057)),
              "RegisterLibrary failed with error code 0x80070057.\n");
}

TEST(ShaderCompiler, IsUnavailableOnThisPlatform) {
    EXPECT_FALSE(Lumara::ShaderCompiler().available());
}

} // namespace shader_compiler_test
