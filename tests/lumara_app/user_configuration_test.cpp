/*
 * Checks how a UserConfiguration is written as JSON, read back, and brought into range by
 * validate. The tests build a default record, change some fields, run one operation and compare
 * the result with a second record that holds the expected values. Reading and validating are
 * separate stages: a read may deliver values that only validate corrects, such as a Metal API.
 * Failed or partly refused reads report on stderr, so those tests capture it around the call and
 * compare its text as well.
 */
#include "lumara/app/user_configuration.h"

#include "tests/host/program_runner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace user_configuration_test {

using Lumara::UserConfiguration;
using UC = UserConfiguration;

// The default record's stream, as the Part's 19-key object, indented by 4, keys in byte order.
const char* const kDefaultStream = R"({
    "configuration": {
        "antialiasing": "None",
        "aspectRatio": "Original",
        "aspectTarget": 1.7777777910232544,
        "developerMode": false,
        "displayBuffering": 0,
        "downsampleMultiplier": 1,
        "extAspectRatio": "Original",
        "extAspectTarget": 1.7777777910232544,
        "filtering": "AntiAliasedPixelScaling",
        "graphicsAPI": "Automatic",
        "hardwareResolve": "Automatic",
        "idleWorkActive": true,
        "internalColorFormat": "Automatic",
        "refreshRate": "Original",
        "refreshRateTarget": 60,
        "resolution": "WindowIntegerScale",
        "resolutionMultiplier": 2.0,
        "threePointFiltering": true,
        "upscale2D": "ScaledOnly"
    }
}
)";

// A failed write is reported but doesn't stop the test, and whatever reached the stream is still
// returned, so a later text comparison shows how far it got.
std::string written(const UserConfiguration& configuration) {
    std::ostringstream out;
    EXPECT_TRUE(configuration.write(out));
    return out.str();
}

// Compares the JSON forms, so a mismatch in any written field counts. Enumerations compare by what
// they write, not by their stored number, and a record holding NaN differs even from itself.
bool same(const UserConfiguration& a, const UserConfiguration& b) {
    return nlohmann::json(a) == nlohmann::json(b);
}

TEST(UserConfiguration, DefaultStreamIsThe19KeyObject) {
    const std::string text = written(UserConfiguration());
    // Compares bytes, so key order, indentation and the final newline are all fixed here. The two
    // aspect targets are 16/9 rounded to a float and then widened to double, hence
    // 1.7777777910232544 and not 1.7777777777777777.
    EXPECT_EQ(text, kDefaultStream);

    // An outside reader: Python's json module reads the file and, dumping it again sorted and
    // indented by 4, gives the same bytes.
    zanth_test::TempFolder temp;
    const std::filesystem::path file = temp.path() / "lumara.json";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Python opens it.
    std::ofstream(file, std::ios::binary) << text;
    const auto python = zanth_test::run_program_at(
        ZANTH_PYTHON3, {"-c",
                        "import json, sys\n"
                        "d = json.load(open(sys.argv[1]))\n"
                        "assert list(d) == ['configuration'] and len(d['configuration']) == 19\n"
                        "sys.stdout.write(json.dumps(d, indent=4, sort_keys=True) + '\\n')\n",
                        file.string()});
    // A failed assert in the Python program gives a non-zero status and leaves its traceback in
    // err; there would be no output worth comparing then.
    ASSERT_EQ(python.status, 0) << python.err;
    // Python keeps integers and floating-point numbers apart, so this also checks that 60 is
    // written as an integer and 2.0 as a floating-point number.
    EXPECT_EQ(python.out, text);
}

TEST(UserConfiguration, EnumerationsOutsideTheirTablesWriteTheFirstText) {
    UserConfiguration configuration;
    // One value lies past the end of its table and the other below its start, so both sides of the
    // range are covered.
    configuration.antialiasing = static_cast<UC::Antialiasing>(7);
    configuration.graphicsAPI = static_cast<UC::GraphicsAPI>(-2);
    const nlohmann::json json = configuration;
    EXPECT_EQ(json["antialiasing"], "None");
    // The fallback is the table's first text, not the field's default: the default graphics API
    // writes "Automatic", while -2 writes "D3D12".
    EXPECT_EQ(json["graphicsAPI"], "D3D12");
}

TEST(UserConfiguration, ReadsBackWhatItWrote) {
    UserConfiguration original;
    original.graphicsAPI = UC::GraphicsAPI::Vulkan;
    original.displayBuffering = UC::DisplayBuffering::Triple;
    original.antialiasing = UC::Antialiasing::MSAA8X;
    original.resolutionMultiplier = 3.5;
    original.downsampleMultiplier = 4;
    original.extAspectRatio = UC::AspectRatio::Manual;
    // 64/27 is 2.370370... with no short decimal form, so equality after the round trip needs the
    // writer to print enough digits to restore the same double.
    original.extAspectTarget = 64.0 / 27.0;
    original.refreshRate = UC::RefreshRate::Display;
    original.refreshRateTarget = 144;
    original.hardwareResolve = UC::HardwareResolve::Disabled;
    original.developerMode = true;
    std::istringstream in(written(original));
    // The reading record starts from the defaults, so each value changed above can only have come
    // from the text.
    UserConfiguration read;
    EXPECT_TRUE(read.read(in));
    EXPECT_TRUE(same(read, original));
}

// Reads each text into a record that already differs from the defaults. The result must be the
// defaults plus the row's own differences, whether the read succeeds or fails.
TEST(UserConfiguration, ReadTable) {
    struct Row {
        const char* name;
        std::string text;
        bool ok;
        void (*expect)(UserConfiguration&); // what differs from the defaults
    };
    auto none = [](UserConfiguration&) {};
    const Row rows[] = {
        {"empty configuration", R"({"configuration": {}})", true, none},
        {"empty object", "{}", true, none},
        {"empty stream", "", false, none},
        {"not JSON", "graphics=vulkan", false, none},
        {"root array", R"([{"configuration": {}}])", false, none},
        {"configuration not an object", R"({"configuration": "Vulkan"})", false, none},
        {"unknown texts read as the first value",
         R"({"configuration": {"graphicsAPI": "OpenGL", "filtering": 2, "upscale2D": null}})", true,
         [](UserConfiguration& c) {
             // A key that is present but has an unknown text or the wrong type takes the first
             // value of its table, while a missing key keeps the default. So "OpenGL" gives D3D12
             // although the default is Automatic, and neither the number nor the null makes the
             // read fail.
             c.graphicsAPI = UC::GraphicsAPI::D3D12;
             c.filtering = UC::Filtering::Nearest;
             c.upscale2D = UC::Upscale2D::Original;
         }},
        {"a number where a boolean belongs",
         R"({"configuration": {"developerMode": true, "threePointFiltering": 1}})", false, none},
        {"numbers and booleans of the integer fields",
         R"({"configuration": {"displayBuffering": 1.9, "downsampleMultiplier": true, "refreshRateTarget": 75.5}})",
         true,
         [](UserConfiguration& c) {
             // Fractions are cut off, not rounded: 1.9 becomes 1, which is Triple, and 75.5
             // becomes 75. A boolean counts as a number for the plain integer fields, so true
             // gives 1.
             c.displayBuffering = UC::DisplayBuffering::Triple;
             c.downsampleMultiplier = 1;
             c.refreshRateTarget = 75;
         }},
        {"display buffering takes no boolean", R"({"configuration": {"displayBuffering": true}})", false,
         none},
        {"a double takes no text", R"({"configuration": {"aspectTarget": "2.0"}})", false, none},
        {"what follows the first value is not read",
         R"({"configuration": {"resolution": "Manual"}} trailing)", true,
         [](UserConfiguration& c) { c.resolution = UC::Resolution::Manual; }},
        {"comments are not JSON", "// lumara\n{}", false, none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UserConfiguration configuration;
        configuration.developerMode = true; // a failed read must not leave this behind
        // A successful read must not keep this either: the row with {} expects plain defaults, so
        // a key that the text lacks goes back to its default and not to the record's earlier
        // value.
        configuration.refreshRateTarget = 30;
        std::istringstream in(row.text);
        testing::internal::CaptureStderr();
        EXPECT_EQ(configuration.read(in), row.ok);
        // Ends the capture before the next row starts one, since gtest allows a single stderr
        // capture at a time.
        const std::string err = testing::internal::GetCapturedStderr();
        if (row.ok) {
            EXPECT_EQ(err, "");
        } else {
            // Only the common beginning is compared, because parse errors and type errors continue
            // with different names and numbers.
            EXPECT_TRUE(err.starts_with("JSON parsing error: [json.exception.")) << err;
            EXPECT_TRUE(err.ends_with("\n"));
        }
        UserConfiguration expected;
        row.expect(expected);
        EXPECT_TRUE(same(configuration, expected)) << nlohmann::json(configuration).dump();
    }
}

// An out-of-range number is milder than a wrong type: the field falls back to its default with one
// line on stderr, the other fields are still read and the read succeeds.
TEST(UserConfiguration, NumbersOutOfTheirFieldsRangeKeepTheDefaultWithOneLineEach) {
    std::istringstream in(R"({"configuration": {"displayBuffering": 1e44, "downsampleMultiplier": 1e44,
        "refreshRateTarget": -1e44, "resolutionMultiplier": 1e300, "aspectTarget": 2.5}})");
    UserConfiguration configuration;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(configuration.read(in));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[lumara] lumara.json: \"displayBuffering\" is 1e+44, out of range; 0 is used instead\n"
              "[lumara] lumara.json: \"downsampleMultiplier\" is 1e+44, out of range; 1 is used instead\n"
              "[lumara] lumara.json: \"refreshRateTarget\" is -1e+44, out of range; 60 is used instead\n");
    UserConfiguration expected;
    // 1e300 fits in a double, so it is taken without a message; reading checks only whether the
    // field's type can hold the number.
    expected.resolutionMultiplier = 1e300;
    expected.aspectTarget = 2.5;
    EXPECT_TRUE(same(configuration, expected)) << nlohmann::json(configuration).dump();

    // The edges of a 32-bit field.
    std::istringstream edges(R"({"configuration": {"downsampleMultiplier": 2147483647, "refreshRateTarget": 2147483648}})");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(configuration.read(edges));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[lumara] lumara.json: \"refreshRateTarget\" is 2147483648, out of range; 60 is used instead\n");
    // 2147483647 is the largest signed 32-bit value and is kept as it stands, far above the 32
    // that validate would allow. One more, 2147483648, no longer fits, so the refresh rate gets
    // its default of 60.
    EXPECT_EQ(configuration.downsampleMultiplier, 2147483647);
    EXPECT_EQ(configuration.refreshRateTarget, 60);
}

TEST(UserConfiguration, TypeErrorsUseTheLibraryTexts) {
    std::istringstream in(R"({"configuration": {"threePointFiltering": 1}})");
    testing::internal::CaptureStderr();
    UserConfiguration configuration;
    EXPECT_FALSE(configuration.read(in));
    // The whole line is compared, the library's own wording included, so a library release that
    // rewords the message makes this test fail.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "JSON parsing error: [json.exception.type_error.302] type must be boolean, but is number\n");
}

TEST(UserConfiguration, MetalReadsAsItselfAndValidatesToAutomatic) {
    std::istringstream in(R"({"configuration": {"graphicsAPI": "Metal"}})");
    UserConfiguration configuration;
    ASSERT_TRUE(configuration.read(in));
    EXPECT_EQ(configuration.graphicsAPI, UC::GraphicsAPI::Metal);
    // False tells the caller that the chosen API was replaced. The replacement is stored in the
    // record, so a second call finds nothing to object to and returns true.
    EXPECT_FALSE(configuration.validate());
    EXPECT_EQ(configuration.graphicsAPI, UC::GraphicsAPI::Automatic);
    EXPECT_TRUE(configuration.validate());
}

TEST(UserConfiguration, ValidateClamps) {
    struct Row {
        const char* name;
        void (*set)(UserConfiguration&);
        void (*expect)(UserConfiguration&);
    };
    // The rows fix these limits: downsampling 1 to 32, refresh rate 10 to 1000, aspect targets 0.1
    // to 100, and a resolution multiplier of at least 0. The lower aspect limit is the float 0.1
    // widened to double, so a plain 0.1 would not compare equal.
    const Row rows[] = {
        {"downsample 0", [](UserConfiguration& c) { c.downsampleMultiplier = 0; },
         [](UserConfiguration& c) { c.downsampleMultiplier = 1; }},
        {"downsample 40", [](UserConfiguration& c) { c.downsampleMultiplier = 40; },
         [](UserConfiguration& c) { c.downsampleMultiplier = 32; }},
        {"refresh 5", [](UserConfiguration& c) { c.refreshRateTarget = 5; },
         [](UserConfiguration& c) { c.refreshRateTarget = 10; }},
        {"refresh 5000", [](UserConfiguration& c) { c.refreshRateTarget = 5000; },
         [](UserConfiguration& c) { c.refreshRateTarget = 1000; }},
        {"aspect 0", [](UserConfiguration& c) { c.aspectTarget = 0.0; },
         [](UserConfiguration& c) { c.aspectTarget = 0.10000000149011612; }},
        {"ext aspect 500", [](UserConfiguration& c) { c.extAspectTarget = 500.0; },
         [](UserConfiguration& c) { c.extAspectTarget = 100.0; }},
        {"resolution multiplier -1", [](UserConfiguration& c) { c.resolutionMultiplier = -1.0; },
         [](UserConfiguration& c) { c.resolutionMultiplier = 0.0; }},
        {"enumerations out of range",
         [](UserConfiguration& c) {
             c.graphicsAPI = static_cast<UC::GraphicsAPI>(9);
             c.resolution = static_cast<UC::Resolution>(-4);
             c.displayBuffering = static_cast<UC::DisplayBuffering>(7);
             // One past the value 3, which stands for eight samples, so it comes back as MSAA8X.
             c.antialiasing = static_cast<UC::Antialiasing>(4);
             c.hardwareResolve = static_cast<UC::HardwareResolve>(3);
         },
         [](UserConfiguration& c) {
             c.graphicsAPI = UC::GraphicsAPI::Automatic;
             c.resolution = UC::Resolution::Original;
             c.displayBuffering = UC::DisplayBuffering::Triple;
             c.antialiasing = UC::Antialiasing::MSAA8X;
             c.hardwareResolve = UC::HardwareResolve::Automatic;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UserConfiguration configuration;
        row.set(configuration);
        // Clamping still returns true, so the result does not tell a caller whether values were
        // changed.
        EXPECT_TRUE(configuration.validate());
        UserConfiguration expected;
        row.expect(expected);
        EXPECT_TRUE(same(configuration, expected)) << nlohmann::json(configuration).dump();
    }

    UserConfiguration with_nan;
    // NaN compares false against both limits and passes through validate unchanged. The check uses
    // isnan because comparing records with same would fail on NaN.
    with_nan.aspectTarget = std::numeric_limits<double>::quiet_NaN();
    with_nan.validate();
    EXPECT_TRUE(std::isnan(with_nan.aspectTarget));
}

TEST(UserConfiguration, SampleCountsAndGraphicsApi) {
    // Values 0 to 3 double the count at each step, from 1 to 8. Values on either side of that
    // range, 4 and -1, give a single sample.
    const std::pair<int, std::uint32_t> counts[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 1}, {-1, 1}};
    for (const auto& [value, samples] : counts) {
        EXPECT_EQ(UC::sampleCountFromAntialiasing(static_cast<UC::Antialiasing>(value)), samples) << value;
    }
    UserConfiguration configuration;
    configuration.antialiasing = UC::Antialiasing::MSAA4X;
    EXPECT_EQ(configuration.msaaSampleCount(), 4u);

    EXPECT_EQ(UC::resolveGraphicsAPI(UC::GraphicsAPI::D3D12), UC::GraphicsAPI::D3D12);
    EXPECT_EQ(UC::resolveGraphicsAPI(UC::GraphicsAPI::Vulkan), UC::GraphicsAPI::Vulkan);
    // Only Automatic is translated; an API named outright comes back unchanged.
    EXPECT_EQ(UC::resolveGraphicsAPI(UC::GraphicsAPI::Automatic), UC::GraphicsAPI::Vulkan);
    EXPECT_FALSE(UC::isGraphicsAPISupported(UC::GraphicsAPI::Metal));
    // Support here does not promise a working device: the application's tests expect a D3D12 setup
    // to get past this choice and fail later, with a different result from Metal's.
    EXPECT_TRUE(UC::isGraphicsAPISupported(UC::GraphicsAPI::D3D12));
}

} // namespace user_configuration_test
