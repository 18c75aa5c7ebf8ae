// UTF-8 to UTF-16 against Python's own codecs, and the JSON forms of the renderer's vectors, the RDP's
// tile descriptor and texture image and the presets' "enabled" flag, read back through jq.
#include "lumara/app/renderer_json.h"
#include "lumara/presets/preset_base.h"
#include "platform/utf16.h"
#include "tests/zip/zip_tools.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace utf16_and_json_test {

using nlohmann::json;

// Returns what the program printed. Programs that produce encoded text write to sys.stdout.buffer,
// so that Python's own output encoding cannot alter the bytes.
std::string python(const std::string& program) {
    return zip_test::run_ok({ZANTH_PYTHON3, "-c", program}).out;
}

TEST(Utf8ToUtf16Test, AgreesWithPythonOnValidAndInvalidText) {
    // The doubled backslashes leave the escapes for Python to interpret. The characters take 1, 2,
    // 3, 4 and 1 bytes in UTF-8, so each sequence length occurs.
    const std::string valid =
        python("import sys; sys.stdout.buffer.write('a\\u00e9\\u20ac\\U0001F600z'.encode('utf-8'))");
    // Five characters give six units, because U+1F600 needs a surrogate pair: 97 233 8364 55357
    // 56832 122.
    const std::string units =
        python("import sys; sys.stdout.write(' '.join(str(u) for u in __import__('struct').unpack('<6H', "
               "'a\\u00e9\\u20ac\\U0001F600z'.encode('utf-16-le'))))");
    std::string got;
    for (char16_t unit : win32::Utf8ToUtf16(valid)) got += (got.empty() ? "" : " ") + std::to_string(unit);
    EXPECT_EQ(got, units);
    EXPECT_TRUE(win32::Utf8ToUtf16("").empty());

    // Python's encoder makes the ill-formed samples: a surrogate it lets through, a truncated
    // sequence, a lone continuation byte and an overlong form.
    const std::string samples = python("import sys; sys.stdout.buffer.write(b'\\n'.join(["
                                       "'\\ud800'.encode('utf-8', 'surrogatepass'), "
                                       "'\\u20ac'.encode('utf-8')[:2], b'\\x80', b'\\xc0\\xaf']))");
    std::size_t start = 0;
    for (int count = 0; count < 4; ++count) {
        // The last sample has no newline after it: find returns npos, and substr then takes the
        // rest of the text. Splitting this way works because no sample contains a newline byte.
        const std::size_t end = samples.find('\n', start);
        const std::string sample = samples.substr(start, end - start);
        start = end + 1;
        try {
            // The valid "x" in front means that a good beginning must not hide the bad bytes after
            // it.
            win32::Utf8ToUtf16("x" + sample);
            ADD_FAILURE() << "accepted sample " << count;
        } catch (const win32::Utf8ConversionException& error) {
            EXPECT_STREQ(error.what(), "Invalid UTF-8 sequence found in input string.");
            EXPECT_EQ(error.errorCode(), win32::ErrorNoUnicodeTranslation);
        }
    }
}

// Our written document through jq: as it stands (-c keeps the key order) and with keys sorted (-S),
// so that an outside reader judges both the values and the order.
void expect_jq_reads(const std::string& document, const json& expected) {
    zanth_test::TempFolder folder;
    const auto path = folder.path() / "written.json";
    zip_test::write_bytes(path, zip_test::as_bytes(document));
    const std::string sorted = zip_test::run_ok({"jq", "-S", "-c", ".", path.string()}).out;
    // Without -S jq keeps the document's key order, so equal outputs mean that the keys were
    // already sorted when written.
    EXPECT_EQ(zip_test::run_ok({"jq", "-c", ".", path.string()}).out, sorted);
    // The JSON library compares numbers by value across integer and floating-point kinds, so it
    // makes no difference whether jq prints -2 or -2.0.
    EXPECT_EQ(json::parse(sorted), expected);
}

TEST(RendererJsonTest, VectorsWidenOnWritingAndReadNumbersOrBooleans) {
    json document{{"v3", Lumara::float3{0.1f, -2.0f, 3.5f}}, {"v4", Lumara::float4{1, 2, 3, 4}}};
    expect_jq_reads(document.dump(4),
                    json::parse(R"({"v3": [0.10000000149011612, -2, 3.5], "v4": [1, 2, 3, 4]})"));
    // The dump shows what a comparison by value cannot: -2.0 keeps its fraction, so the components
    // are stored as floating-point numbers.
    EXPECT_EQ(document["v3"].dump(), "[0.10000000149011612,-2.0,3.5]");

    // True reads as 1, and the fourth element is ignored: only missing elements are an error, not
    // extra ones.
    const auto v3 = json::parse("[1, true, 2.5, 99]").get<Lumara::float3>();
    EXPECT_EQ(v3.x, 1.0f);
    EXPECT_EQ(v3.y, 1.0f);
    EXPECT_EQ(v3.z, 2.5f);
    const auto v4 = json::parse("[0, false, -1, 0.25]").get<Lumara::float4>();
    EXPECT_EQ(v4.w, 0.25f);

    struct Bad {
        const char* text;
        const char* message;
    };
    for (const Bad& bad :
         {Bad{R"({"x": 1})", "cannot use at() with object"}, Bad{"[1, 2]", "array index 2 is out of range"},
          Bad{R"([1, "2", 3])", "type must be number, but is string"}}) {
        Lumara::float3 kept{7, 8, 9};
        try {
            json::parse(bad.text).get_to(kept);
            ADD_FAILURE() << bad.text;
        } catch (const json::exception& error) {
            EXPECT_NE(std::string(error.what()).find(bad.message), std::string::npos) << error.what();
        }
        // The vector must keep its old x after a failure. In the third case the first element is
        // valid and the second is not, so x may be assigned only once all the elements have been
        // read.
        EXPECT_EQ(kept.x, 7.0f) << bad.text;
    }
}

TEST(RendererJsonTest, TileDescriptorsAndTextureImagesAreObjectsOfUnsignedNumbers) {
    const Lumara::TileDescriptor tile{.fmt = 2,
                                      .siz = 3,
                                      .line = 0x1FF,
                                      .tmem = 0x100,
                                      .palette = 15,
                                      .cms = 1,
                                      .cmt = 2,
                                      .masks = 5,
                                      .maskt = 6,
                                      .shifts = 10,
                                      .shiftt = 11,
                                      .uls = 0xFFFF,
                                      .ult = 4,
                                      .lrs = 0x3FC,
                                      .lrt = 0x7C};
    // The address lies above the signed 32-bit range: 0x80123456 must appear as 2148676694 and not
    // as a negative number.
    const Lumara::TextureImage image{.address = 0x80123456, .fmt = 4, .siz = 1, .width = 320};
    const json document{{"tile", tile}, {"image", image}};
    expect_jq_reads(document.dump(4), json::parse(R"({
        "image": {"address": 2148676694, "fmt": 4, "siz": 1, "width": 320},
        "tile": {"cms": 1, "cmt": 2, "fmt": 2, "line": 511, "lrs": 1020, "lrt": 124, "maskt": 6, "masks": 5,
                 "palette": 15, "shifts": 10, "shiftt": 11, "siz": 3, "tmem": 256, "uls": 65535, "ult": 4}})"));
    // Signed and unsigned numbers of equal value compare equal in this library, so the stored kind
    // needs a check of its own.
    for (const auto& [key, value] : document["tile"].items()) EXPECT_TRUE(value.is_number_unsigned()) << key;
    for (const auto& [key, value] : document["image"].items()) EXPECT_TRUE(value.is_number_unsigned()) << key;
}

// Adds nothing to its base, so the test below sees only the base's own reading and writing.
class Preset : public Lumara::PresetBase {};

TEST(RendererJsonTest, PresetBaseEnabled) {
    Preset preset;
    json written;
    EXPECT_TRUE(preset.writeJson(written));
    EXPECT_EQ(written.dump(), R"({"enabled":true})"); // a new preset is enabled
    preset.enabled = false;
    // The written document still says true, so this read has to turn the flag back on.
    EXPECT_TRUE(preset.readJson(written));
    EXPECT_TRUE(preset.enabled);
    preset.enabled = true;
    // A missing key reads as false, unlike a new preset, which starts enabled; an existing true is
    // overwritten too.
    EXPECT_TRUE(preset.readJson(json::object()));
    EXPECT_FALSE(preset.enabled);

    EXPECT_THROW(preset.readJson(json::array()), json::type_error);
    // The flag takes only a real boolean: the number 1 throws, although the vectors above accept
    // numbers and booleans alike.
    EXPECT_THROW(preset.readJson(json{{"enabled", 1}}), json::type_error);
    json text = "text";
    // Writing sets a key in the value it is given. The null value used earlier turns into an
    // object, but a string cannot, so it throws.
    EXPECT_THROW(preset.writeJson(text), json::type_error);
}

} // namespace utf16_and_json_test
