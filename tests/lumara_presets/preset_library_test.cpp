// Library files: their exact text and what Python's json and jq read from it, the reading rules
// (duplicates, empty names, missing "enabled"), and loads and saves that fail without losing anything.
#include "lumara/presets/preset_libraries.h"

#include "tests/zip/zip_tools.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace preset_library_test {

using nlohmann::json;

// The comparisons below are byte for byte, so the text must hold the file's content with nothing
// trimmed or added.
std::string fileText(const std::filesystem::path& path) {
    const auto bytes = zip_test::read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    zip_test::write_bytes(path, zip_test::as_bytes(text));
}

// Python's json reads the file, and writing it back sorted with an indent of 4 gives the same bytes:
// keys in byte order, floats as Python's shortest form of the widened f32. jq reads it too, and its
// sorted output is its unsorted output (jq writes numbers its own way, so it judges the order only).
void expectOutsideReadersAgree(const std::filesystem::path& path) {
    // The path goes to both tools as an argument of its own, so it needs no quoting inside the
    // Python program. sys.stdout.write adds no newline at the end, which print would, and the file
    // has none either.
    const std::string text = fileText(path);
    const auto python =
        zip_test::run_ok({"python3", "-c",
                          "import json, sys\nsys.stdout.write(json.dumps(json.load(open(sys.argv[1])), "
                          "indent=4, sort_keys=True))",
                          path.string()});
    EXPECT_EQ(python.out, text);
    const auto sorted = zip_test::run_ok({"jq", "-S", ".", path.string()});
    // A plain comparison of jq's two outputs would also pass if both were empty, which is why the
    // sorted one is checked for content afterwards.
    EXPECT_EQ(zip_test::run_ok({"jq", ".", path.string()}).out, sorted.out);
    EXPECT_FALSE(sorted.out.empty());
}

// The text is compared as bytes, so indentation, key order and the missing final newline all
// count. The preset's name is written among its other keys, in sorted position. The first hash
// lies above 2^63 and below 2^64, so it fits an unsigned 64-bit integer but not a signed one.
const char* const drawCallLibraryText = R"({
    "presets": [
        {
            "enabled": true,
            "key": {
                "combineH": 2,
                "combineL": 1,
                "geometryMode": 0,
                "otherModeH": 0,
                "otherModeL": 0,
                "tmemHashes": [
                    12345678901234567890,
                    0,
                    0,
                    0,
                    0,
                    0,
                    0,
                    0
                ]
            },
            "mask": {
                "attribute": 384,
                "geometryMode": 0,
                "otherModeH": 0,
                "otherModeL": 0
            },
            "materialPresetName": "glass",
            "name": "water"
        }
    ]
})";

// Checks the same file in three ways: against the fixed text, through the outside readers, and by
// loading it into an empty library.
TEST(PresetLibraryFile, DrawCallLibraryTextAndOutsideReaders) {
    zanth_test::TempFolder folder;
    const auto path = folder.path() / "drawcalls.json";
    Lumara::PresetDrawCallLibrary library;
    Lumara::PresetDrawCall& preset = library.presetMap["water"];
    preset.key.tmemHashes[0] = 12345678901234567890ull;
    preset.key.combineL = 1;
    preset.key.combineH = 2;
    preset.mask.attribute = 384;
    preset.materialPresetName = "glass";
    ASSERT_TRUE(library.save(path));
    EXPECT_EQ(fileText(path), drawCallLibraryText);
    // Saving goes through a file with ".tmp" added to the name; after a successful save that file
    // must be gone.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "drawcalls.json.tmp"));
    expectOutsideReadersAgree(path);

    Lumara::PresetDrawCallLibrary loaded;
    ASSERT_TRUE(loaded.load(path));
    ASSERT_EQ(loaded.presetMap.size(), 1u);
    EXPECT_EQ(loaded.presetMap.at("water").key, preset.key);
    EXPECT_EQ(loaded.presetMap.at("water").materialPresetName, "glass");
}

TEST(PresetLibraryFile, EveryKindRoundTripsThroughOutsideReaders) {
    zanth_test::TempFolder folder;
    Lumara::PresetLibraries libraries;
    libraries.scenes.presetMap["dusk"].tonemapExposure = 0.03f;
    // Indexing the map creates a preset with its constructor's values. Its name sorts before
    // "dusk", although it is added later.
    libraries.scenes.presetMap["a day"];
    Lumara::PresetMaterial& material = libraries.materials.presetMap["metal"];
    material.description.specularExponent = 0.1f;
    material.description.enabledAttributes = 0x100;
    material.lightPresetName = "lamps";
    libraries.lights.presetMap["lamps"].lights["point_01"].description.attenuationRadius = 123.456f;
    // A disabled light must still be written, or it would be lost on the next load.
    libraries.lights.presetMap["lamps"].lights["point_02"].enabled = false;

    // Works for any library type. The libraries are compared through their JSON, and the preset
    // count is compared separately.
    const auto roundTrip = [&](const auto& library, const char* file) {
        const auto path = folder.path() / file;
        EXPECT_TRUE(library.save(path)) << file;
        expectOutsideReadersAgree(path);
        // The argument arrives as a const reference; decay_t strips both so that an empty library
        // of the same type can be created and loaded into.
        std::decay_t<decltype(library)> loaded;
        EXPECT_TRUE(loaded.load(path)) << file;
        json before, after;
        library.writeJson(before);
        loaded.writeJson(after);
        EXPECT_EQ(after, before) << file;
        EXPECT_EQ(loaded.presetMap.size(), library.presetMap.size()) << file;
    };
    roundTrip(libraries.scenes, "scenes.json");
    roundTrip(libraries.materials, "materials.json");
    roundTrip(libraries.lights, "lights.json");
    // These two searches pin the digits of a widened float in the saved file: 0.03f and 0.1f do
    // not appear as 0.03 and 0.1.
    EXPECT_NE(fileText(folder.path() / "scenes.json").find("\"tonemapExposure\": 0.029999999329447746"),
              std::string::npos);
    EXPECT_NE(fileText(folder.path() / "materials.json").find("\"specularExponent\": 0.10000000149011612"),
              std::string::npos);
}

// A library without presets is saved as the JSON value null, and load accepts that as a success
// that adds nothing. An empty object is different: the test of bad files expects it to fail.
TEST(PresetLibraryFile, EmptyLibraryIsNullAndReadsBackEmpty) {
    zanth_test::TempFolder folder;
    const auto path = folder.path() / "empty.json";
    Lumara::PresetMaterialLibrary empty;
    ASSERT_TRUE(empty.save(path));
    EXPECT_EQ(fileText(path), "null");
    Lumara::PresetMaterialLibrary loaded;
    // Loading an empty file must not clear what is already in the library.
    loaded.presetMap["kept"];
    EXPECT_TRUE(loaded.load(path));
    EXPECT_EQ(loaded.presetMap.size(), 1u);
}

// Of the five entries, the one with the empty name is skipped and the second "twice" replaces the
// first. That leaves "twice", "no flag" and "kept" from the file; with "other" from the library
// the count is 4. Parsing stops after the closing brace, so the text behind it does no harm.
TEST(PresetLibraryFile, ReadingRules) {
    zanth_test::TempFolder folder;
    const auto path = folder.path() / "scenes.json";
    writeText(path, R"({"presets": [
        {"name": "twice", "enabled": true, "tonemapWhite": 1},
        {"name": "", "enabled": true},
        {"name": "twice", "enabled": true, "tonemapWhite": 2},
        {"name": "no flag"},
        {"name": "kept", "tonemapWhite": 5}
    ]} trailing text is not read)");
    Lumara::PresetSceneLibrary library;
    // The 9 must give way to the file's 5, which shows that a loaded preset replaces one of the
    // same name.
    library.presetMap["kept"].tonemapWhite = 9.0f;
    library.presetMap["other"];
    ASSERT_TRUE(library.load(path));
    ASSERT_EQ(library.presetMap.size(), 4u);
    EXPECT_EQ(library.presetMap.at("twice").tonemapWhite, 2.0f);
    EXPECT_FALSE(library.presetMap.at("no flag").enabled);
    EXPECT_EQ(library.presetMap.at("kept").tonemapWhite, 5.0f); // the file's replaces the library's
    EXPECT_TRUE(library.presetMap.contains("other"));           // load adds to what is there

    // Entries a kind declines are skipped: a material without "description", lights without "lights".
    writeText(path, R"({"presets": [{"name": "a"}, {"name": "b", "description": {}}]})");
    Lumara::PresetMaterialLibrary materials;
    ASSERT_TRUE(materials.load(path));
    EXPECT_EQ(materials.presetMap.size(), 1u);
    EXPECT_TRUE(materials.presetMap.contains("b"));
    Lumara::PresetLightsLibrary lights;
    ASSERT_TRUE(lights.load(path));
    EXPECT_TRUE(lights.presetMap.empty());

    // "presets" as an object gives its member values in key order, whatever the keys; null gives none.
    writeText(path, R"({"presets": {"z": {"name": "twice", "tonemapWhite": 2},
                                     "a": {"name": "twice", "tonemapWhite": 1},
                                     "m": {"name": "other", "enabled": true}}})");
    Lumara::PresetSceneLibrary fromObject;
    ASSERT_TRUE(fromObject.load(path));
    ASSERT_EQ(fromObject.presetMap.size(), 2u);
    EXPECT_EQ(fromObject.presetMap.at("twice").tonemapWhite, 2.0f);
    EXPECT_TRUE(fromObject.presetMap.at("other").enabled);
    // A null under "presets" is a successful load of nothing, so the two presets from the load
    // before remain.
    writeText(path, R"({"presets": null})");
    ASSERT_TRUE(fromObject.load(path));
    EXPECT_EQ(fromObject.presetMap.size(), 2u);
}

// A load takes effect as a whole or not at all. In the row with a good "a" before a bad "b", "a"
// must not stay behind, so entries cannot go into the library before the whole file has been read.
TEST(PresetLibraryFile, BadFilesAreReportedAndChangeNothing) {
    zanth_test::TempFolder folder;
    const auto path = folder.path() / "bad.json";
    const char* const bad[] = {
        "{\"presets\": [",                                              // not JSON
        "[]",                                                           // not an object
        "{}",                                                           // no presets
        R"({"presets": 3})",                                            // one value, not a preset
        R"({"presets": [3]})",                                          // entry not an object
        R"({"presets": [{"enabled": true}]})",                          // no name
        R"({"presets": [{"name": 7}]})",                                // name not a string
        R"({"presets": [{"name": "a"}, {"name": "b", "enabled": 1}]})", // a bad preset after a good one
        R"({"presets": [{"name": "a", "key": {"tmemHashes": [1, "x"]}}]})",
    };
    for (const char* text : bad) {
        writeText(path, text);
        Lumara::PresetDrawCallLibrary library;
        library.presetMap["kept"].materialPresetName = "m";
        // Capturing starts just before the load and ends right after it, so the text belongs to
        // this row alone.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(library.load(path)) << text;
        const std::string said = testing::internal::GetCapturedStderr();
        // rfind with position 0 tests for a prefix. More text may follow the first line, and this
        // check does not fix what it says.
        EXPECT_EQ(said.rfind("Unable to open file at " + path.string() + ".\n", 0), 0u) << said;
        ASSERT_EQ(library.presetMap.size(), 1u) << text;
        EXPECT_EQ(library.presetMap.at("kept").materialPresetName, "m");
    }

    Lumara::PresetSceneLibrary library;
    // Both failing loads share one capture, and the comparison is exact: a file that cannot be
    // opened gives the one line and no detail after it.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(library.load(folder.path() / "missing.json"));
    EXPECT_FALSE(library.load(folder.path())); // a folder is no file
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to open file at " + (folder.path() / "missing.json").string() +
                  ".\nUnable to open file at " + folder.path().string() + ".\n");
}

// The two messages mark two stages. "Unable to save" appears when the file cannot be written at
// all, here because its folder does not exist and save does not create it. "Error when saving"
// appears when the finished temporary file cannot take the place of the target.
TEST(PresetLibraryFile, FailedSaveKeepsTheOldFile) {
    zanth_test::TempFolder folder;
    Lumara::PresetSceneLibrary library;
    library.presetMap["one"];

    const auto nowhere = folder.path() / "missing" / "scenes.json";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(library.save(nowhere));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to save file to " + nowhere.string() + ".\n");

    // The target is a folder: the temporary file is written but cannot replace it.
    const auto occupied = folder.path() / "occupied";
    // The inner folder makes the target non-empty, and its survival shows that the failed save
    // deleted nothing.
    std::filesystem::create_directories(occupied / "inside");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(library.save(occupied));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error when saving file to " + occupied.string() + ".\n");
    EXPECT_TRUE(std::filesystem::is_directory(occupied / "inside"));
    // After the failed replacement the temporary file is removed too, so no leftover stays beside
    // the target.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "occupied.tmp"));

    const auto path = folder.path() / "scenes.json";
    // An ordinary existing file is replaced by a successful save: the content then starts with the
    // brace of the JSON object and not with "old".
    writeText(path, "old");
    ASSERT_TRUE(library.save(path));
    EXPECT_EQ(fileText(path).substr(0, 1), "{");
}

// The three refusals cover a name in use, an empty name and a preset that does not exist. They
// must leave "a" in place, since the rename that follows depends on it.
TEST(PresetLibrary, RenameKeepsThePresetAndRefusesTakenNames) {
    Lumara::PresetMaterialLibrary library;
    library.presetMap["a"].lightScale = 3.0f;
    library.presetMap["b"];
    EXPECT_FALSE(library.rename("a", "b"));
    EXPECT_FALSE(library.rename("a", ""));
    EXPECT_FALSE(library.rename("missing", "c"));
    EXPECT_TRUE(library.rename("a", "c"));
    EXPECT_FALSE(library.presetMap.contains("a"));
    // The changed lightScale shows that the preset itself moved to the new name and was not
    // replaced by a new one.
    EXPECT_EQ(library.presetMap.at("c").lightScale, 3.0f);
}

} // namespace preset_library_test
