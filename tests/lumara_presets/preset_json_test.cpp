// Each preset kind's JSON form: a new preset against one read from {} field by field, round trips,
// the older forms, and values of the wrong type.
#include "lumara/presets/preset_draw_call.h"
#include "lumara/presets/preset_lights.h"
#include "lumara/presets/preset_material.h"
#include "lumara/presets/preset_scene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <vector>

namespace preset_json_test {

using nlohmann::json;

// Compares records by their bits, integers and floats alike. The record must be trivially copyable
// and a multiple of 4 bytes long, or the trailing bytes would be left out of the vector's size.
template <class Record> std::vector<uint32_t> wordsOf(const Record& record) {
    std::vector<uint32_t> words(sizeof(Record) / 4);
    std::memcpy(words.data(), &record, sizeof(Record));
    return words;
}

// The target starts as a new preset, so a field missing from the JSON shows whether the reader
// writes a fallback of its own or leaves the constructor's value. EXPECT is used because gtest's
// ASSERT macros need a function that returns void.
template <class Preset> Preset readPreset(const json& in) {
    Preset preset;
    EXPECT_TRUE(preset.readJson(in)) << in.dump();
    return preset;
}

template <class Preset> json written(const Preset& preset) {
    json out;
    EXPECT_TRUE(preset.writeJson(out));
    return out;
}

// Reading an empty object does not keep the constructor's values. The reader has its own
// fallbacks: most fields become 0 or false, while estimateAmbientLight stays true and
// ambientLightIntensity stays 0.03. An older file with missing keys therefore loads differently
// from a preset made in code.
TEST(PresetSceneJson, NewPresetAndEmptyObjectDiffer) {
    const Lumara::PresetScene fresh;
    const auto empty = readPreset<Lumara::PresetScene>(json::object());
    struct Row {
        const char* name;
        float fresh;
        float empty;
    };
    // Flags are cast to float and each color is represented by a single channel, so that one table
    // can hold all fields. The two arrays of expected values are matched by position and must keep
    // the order of these rows.
    const Row rows[] = {
        {"enabled", float(fresh.enabled), float(empty.enabled)},
        {"estimateAmbientLight", float(fresh.estimateAmbientLight), float(empty.estimateAmbientLight)},
        {"ambientLightIntensity", fresh.ambientLightIntensity, empty.ambientLightIntensity},
        {"ambientBaseColor", fresh.ambientBaseColor[2], empty.ambientBaseColor[2]},
        {"ambientNoGIColor", fresh.ambientNoGIColor[0], empty.ambientNoGIColor[0]},
        {"eyeLightDiffuseColor", fresh.eyeLightDiffuseColor[1], empty.eyeLightDiffuseColor[1]},
        {"eyeLightSpecularColor", fresh.eyeLightSpecularColor[0], empty.eyeLightSpecularColor[0]},
        {"giDiffuseStrength", fresh.giDiffuseStrength, empty.giDiffuseStrength},
        {"giBackgroundStrength", fresh.giBackgroundStrength, empty.giBackgroundStrength},
        {"tonemapExposure", fresh.tonemapExposure, empty.tonemapExposure},
        {"tonemapWhite", fresh.tonemapWhite, empty.tonemapWhite},
        {"tonemapBlack", fresh.tonemapBlack, empty.tonemapBlack},
        {"minLuminance", fresh.minLuminance, empty.minLuminance},
        {"luminanceRange", fresh.luminanceRange, empty.luminanceRange},
        {"lumaUpdateTime", fresh.lumaUpdateTime, empty.lumaUpdateTime},
    };
    const float expectedFresh[] = {1,    1,     0.03f, 0.03f, 0.03f, 0.008f, 0.004f, 1.5f,
                                   0.5f, 0.35f, 1.05f, 0,     0.3f,  0,      1.1f};
    const float expectedEmpty[] = {0, 1, 0.03f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(rows[i].fresh, expectedFresh[i]) << rows[i].name;
        EXPECT_EQ(rows[i].empty, expectedEmpty[i]) << rows[i].name;
    }
}

// Writing widens each float to a double, which is exact, so 0.03f appears as 0.029999999329447746.
// Narrowing that text back gives the same float, and a second write therefore yields identical
// JSON.
TEST(PresetSceneJson, RoundTripWidensFloatsAndTypesAreChecked) {
    const json out = written(Lumara::PresetScene());
    EXPECT_EQ(out["ambientLightIntensity"].dump(), "0.029999999329447746");
    EXPECT_EQ(out["ambientBaseColor"].dump(),
              "[0.029999999329447746,0.029999999329447746,0.029999999329447746]");
    EXPECT_TRUE(out["estimateAmbientLight"].is_boolean());
    const auto back = readPreset<Lumara::PresetScene>(out);
    EXPECT_EQ(written(back), out);
    EXPECT_EQ(back.lumaUpdateTime, 1.1f);

    // The conversion is one-sided: true is accepted for a float field and becomes 1, but the
    // number 1 is refused for a boolean field.
    EXPECT_EQ(readPreset<Lumara::PresetScene>(json{{"giDiffuseStrength", true}}).giDiffuseStrength, 1.0f);
    for (const char* bad : {R"({"estimateAmbientLight": 1})", R"({"tonemapWhite": "1"})",
                            R"({"ambientBaseColor": [1, 2]})", R"({"enabled": "yes"})"}) {
        Lumara::PresetScene scene;
        // A marker that differs from both the constructor's 1.05 and the empty-object fallback 0.
        // It must survive the exception, so a reader that assigned fields one by one before it had
        // checked them all could fail here.
        scene.tonemapWhite = 7.0f;
        EXPECT_THROW(scene.readJson(json::parse(bad)), json::exception) << bad;
        EXPECT_EQ(scene.tonemapWhite, 7.0f) << bad;
    }
}

// An empty description also has fallbacks of its own: specularColor, specularExponent and the two
// alpha multipliers become 1, where a new preset holds 0. The comparison covers all 27 words, so
// an unexpected fallback in another field would show as well.
TEST(PresetMaterialJson, EmptyDescriptionAgainstNewPreset) {
    const auto read = readPreset<Lumara::PresetMaterial>(json{{"description", json::object()}});
    Lumara::MaterialAttributes expected;
    expected.specularColor[0] = expected.specularColor[1] = expected.specularColor[2] = 1.0f;
    expected.specularExponent = 1.0f;
    expected.solidAlphaMultiplier = expected.shadowAlphaMultiplier = 1.0f;
    EXPECT_EQ(wordsOf(read.description), wordsOf(expected));
    // A missing "enabled" reads as false although a new preset is enabled.
    EXPECT_FALSE(read.enabled);
    EXPECT_EQ(read.lightScale, 1.0f);
    EXPECT_TRUE(read.interpolationEnabled);
    EXPECT_EQ(read.lightPrimColorTint, 0.0f);
    EXPECT_TRUE(read.lightPresetName.empty());

    // A new preset keeps its zeros through a round trip because every field is written.
    const Lumara::PresetMaterial fresh;
    EXPECT_TRUE(fresh.enabled);
    // If the writer left out fields that are zero, the fallbacks of 1 would replace them here, and
    // a saved preset would change when loaded.
    const auto back = readPreset<Lumara::PresetMaterial>(written(fresh));
    EXPECT_EQ(wordsOf(back.description), std::vector<uint32_t>(27, 0));
    EXPECT_TRUE(back.enabled);
}

TEST(PresetMaterialJson, WrittenKeysRoundTripAndErrors) {
    Lumara::PresetMaterial preset;
    preset.description.roughnessFactor = 0.1f;
    preset.description.diffuseColorMix[3] = 0.5f;
    preset.description.lightGroupMaskBits = 0xFFFFFFFF;
    // Two separate bits, 0x40000 and 0x10, which must come back unchanged as one number.
    preset.description.enabledAttributes = 0x40010;
    preset.description.reserved = 0x1234; // never written
    preset.lightPresetName = "lamps";
    preset.lightScale = 2.5f;
    preset.interpolationEnabled = false;
    const json out = written(preset);
    // The JSON object iterates in key order, so the expected list is alphabetical and not in the
    // order of the struct.
    std::vector<std::string> keys;
    for (const auto& [key, value] : out.items()) keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"description", "enabled", "interpolationEnabled",
                                        "lightEnvAlphaAttenuation", "lightEnvColorTint", "lightPresetName",
                                        "lightPrimAlphaAttenuation", "lightPrimColorTint", "lightScale"}));
    // The 27 words make 19 keys. Leaving out the reserved word gives 26, and the arrays
    // specularColor (3 words), selfLight (3) and diffuseColorMix (4) take one key each, which
    // removes 2 + 2 + 3 = 7.
    EXPECT_EQ(out["description"].size(), 19u);
    EXPECT_EQ(out["description"]["roughnessFactor"].dump(), "0.10000000149011612");
    // The mask is written as an unsigned number; a signed conversion would give -1.
    EXPECT_EQ(out["description"]["lightGroupMaskBits"].dump(), "4294967295");

    auto back = readPreset<Lumara::PresetMaterial>(out);
    EXPECT_EQ(back.description.reserved, 0u);
    // The reserved word reads back as 0, so it is restored by hand before the comparison of raw
    // words, which would otherwise differ there alone.
    back.description.reserved = 0x1234;
    EXPECT_EQ(wordsOf(back.description), wordsOf(preset.description));
    EXPECT_EQ(back.lightPresetName, "lamps");
    EXPECT_FALSE(back.interpolationEnabled);

    // Booleans count as numbers; a missing or non-object description declines the entry.
    EXPECT_EQ(readPreset<Lumara::PresetMaterial>(json::parse(R"({"description": {"uvDetailScale": true}})"))
                  .description.uvDetailScale,
              1.0f);
    // Two outcomes are kept apart. Returning false means that the entry is not a material and can
    // be skipped, while an exception means that it is a material with a broken value. A
    // description of null or of an array counts as the first kind.
    for (const char* declined :
         {R"({"enabled": true})", R"({"description": [1]})", R"({"description": null})"}) {
        Lumara::PresetMaterial material;
        EXPECT_FALSE(material.readJson(json::parse(declined))) << declined;
    }
    for (const char* bad :
         {R"({"description": {"specularColor": 1}})", R"({"description": {"selfLight": [1, 2]}})",
          R"({"description": {"roughnessFactor": "x"}})", R"({"description": {}, "lightScale": []})",
          R"({"description": {}, "lightPresetName": 3})"}) {
        Lumara::PresetMaterial material;
        EXPECT_THROW(material.readJson(json::parse(bad)), json::exception) << bad;
    }
}

// Of the two entries, the one with an empty name is skipped without an error, so one light
// remains. The empty description shows the fallbacks of a light, such as direction (0, -10, 0) and
// radius 500.
TEST(PresetLightsJson, EmptyDescriptionRoundTripAndErrors) {
    const auto preset = readPreset<Lumara::PresetLights>(json::parse(
        R"({"enabled": true, "lights": [{"name": "a", "description": {}, "enabled": false}, {"name": "", "description": {}, "enabled": true}]})"));
    ASSERT_EQ(preset.lights.size(), 1u);
    const Lumara::PresetLightEntry& light = preset.lights.at("a");
    EXPECT_FALSE(light.enabled);
    const std::vector<float> expected = {0, 0, 0, 0,    -10,  0,    1, 1, 1, 500,
                                         5, 1, 1, 0.5f, 0.5f, 0.5f, 5, 1, 0};
    // The first 19 words of the description are floats and are compared in memory order. groupBits
    // is an integer and is checked separately.
    std::vector<float> floats(19);
    std::memcpy(floats.data(), &light.description, 19 * 4);
    EXPECT_EQ(floats, expected);
    EXPECT_EQ(light.description.groupBits, 1u);

    const json out = written(preset);
    // The exact text fixes the format: keys in alphabetical order, floats with a decimal part even
    // when whole, and groupBits as a plain integer.
    EXPECT_EQ(
        out.dump(),
        R"({"enabled":true,"lights":[{"description":{"attenuationExponent":1.0,"attenuationRadius":500.0,)"
        R"("diffuseColor":[1.0,1.0,1.0],"direction":[0.0,-10.0,0.0],"flickerIntensity":0.0,)"
        R"("groupBits":1,"pointRadius":5.0,"position":[0.0,0.0,0.0],"shadowOffset":5.0,)"
        R"("specularColor":[0.5,0.5,0.5],"spotFalloffCosine":1.0,"spotMaxCosine":1.0},)"
        R"("enabled":false,"name":"a"}]})");
    EXPECT_EQ(written(readPreset<Lumara::PresetLights>(out)), out);

    // A preset without lights writes no "lights", and such an entry is declined.
    const json bare = written(Lumara::PresetLights());
    EXPECT_FALSE(bare.contains("lights"));
    Lumara::PresetLights declined;
    EXPECT_FALSE(declined.readJson(bare));

    // Inside "lights" the rules are stricter than for a material preset: the first row lacks only
    // the light's own "enabled" and is still an error. A name of the wrong type throws as well,
    // whereas an empty name was skipped above.
    for (const char* bad : {R"({"lights": [{"name": "a", "description": {}}]})",
                            R"({"lights": [{"name": 1, "description": {}, "enabled": true}]})",
                            R"({"lights": [{"name": "a", "description": {}, "enabled": 1}]})",
                            R"({"lights": [{"name": "a", "description": 5, "enabled": true}]})",
                            R"({"lights": [{"name": "a", "description": {"position": 1}, "enabled": true}]})",
                            R"({"lights": [7]})"}) {
        Lumara::PresetLights lights;
        // The existing light must stay the only one, so neither clearing the map nor adding "a"
        // before the exception would pass.
        lights.lights["kept"] = {};
        EXPECT_THROW(lights.readJson(json::parse(bad)), json::exception) << bad;
        EXPECT_EQ(lights.lights.size(), 1u) << bad;
    }
}

// Current files keep the compared values under "key" and the compared bits under "mask"; older
// ones hold both in a single "filter" object, which the reader converts.
TEST(PresetDrawCallJson, CurrentAndOlderForms) {
    Lumara::PresetDrawCall preset;
    // The largest 64-bit value tests that hashes are written as unsigned integers. A signed form
    // would print -1, and a double could not hold all the digits.
    preset.key.tmemHashes = {0xFFFFFFFFFFFFFFFFull, 2, 0, 0, 0, 0, 0, 9};
    preset.key.combineL = 0xFC121824;
    preset.key.otherModeH = 0x80000000;
    preset.mask.attribute = 0x980;
    preset.mask.geometryMode = 0x4;
    preset.materialPresetName = "shiny";
    const json out = written(preset);
    EXPECT_EQ(out.dump(),
              R"({"enabled":true,"key":{"combineH":0,"combineL":4229044260,"geometryMode":0,)"
              R"("otherModeH":2147483648,"otherModeL":0,"tmemHashes":[18446744073709551615,2,0,0,0,0,0,9]},)"
              R"("mask":{"attribute":2432,"geometryMode":4,"otherModeH":0,"otherModeL":0},)"
              R"("materialPresetName":"shiny"})");
    const auto back = readPreset<Lumara::PresetDrawCall>(out);
    EXPECT_EQ(back.key, preset.key);
    EXPECT_EQ(back.mask, preset.mask);
    EXPECT_EQ(back.materialPresetName, "shiny");

    // A draw call entry has no required member: an empty object is accepted, but it comes out
    // disabled.
    const auto fresh = readPreset<Lumara::PresetDrawCall>(json::object());
    EXPECT_FALSE(fresh.enabled);
    EXPECT_EQ(fresh.key, Lumara::DrawCallKey());
    EXPECT_EQ(fresh.mask, Lumara::DrawCallMask());

    struct Older {
        const char* text;
        Lumara::DrawCallKey key;
        uint64_t attribute;
    };
    const uint64_t ones = ~0ull;
    // The key's initializers run tmemHashes, combineL, combineH, otherModeL, otherModeH,
    // geometryMode. An attribute of -1 becomes all 64 bits set. The presence of "textureHashes"
    // sets all eight hashes to ones, whatever its value and even beside "tmemHashes". The single
    // "combine" number splits in halves: 4294967298 is 2^32 + 2, so combineL is 2 and combineH is
    // 1.
    const Older cases[] = {
        {R"({"filter": {"combineL": 5, "otherModeL": 6, "geometryMode": 7, "enabledAttributes": 256}})",
         {{}, 5, 0, 6, 0, 7},
         256},
        {R"({"filter": {"enabledAttributes": -1}})", {}, ones},
        {R"({"filter": {"textureHashes": 3, "tmemHashes": [1]}})",
         {{ones, ones, ones, ones, ones, ones, ones, ones}},
         0},
        {R"({"filter": {"combine": 4294967298}})", {{}, 2, 1}, 0},
    };
    for (const Older& c : cases) {
        const auto older = readPreset<Lumara::PresetDrawCall>(json::parse(c.text));
        EXPECT_EQ(older.key, c.key) << c.text;
        // The older form has no mode masks, so all bits of the three mode words are compared, even
        // when the filter names none of them.
        EXPECT_EQ(older.mask.otherModeL, 0xFFFFFFFFu) << c.text;
        EXPECT_EQ(older.mask.otherModeH, 0xFFFFFFFFu) << c.text;
        EXPECT_EQ(older.mask.geometryMode, 0xFFFFFFFFu) << c.text;
        EXPECT_EQ(older.mask.attribute, c.attribute) << c.text;
    }

    // Extra hashes beyond the eighth are ignored and missing ones are filled with zeros, so the
    // array length is no error. A number written as 2.0 is also accepted for an integer field.
    const auto ten = json::parse(R"({"tmemHashes": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], "combineH": 2.0})")
                         .get<Lumara::DrawCallKey>();
    EXPECT_EQ(ten.tmemHashes, (std::array<uint64_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(ten.combineH, 2u);
    const auto three = json::parse(R"({"tmemHashes": [1, 2, 3]})").get<Lumara::DrawCallKey>();
    EXPECT_EQ(three.tmemHashes, (std::array<uint64_t, 8>{1, 2, 3, 0, 0, 0, 0, 0}));

    for (const char* bad :
         {R"({"key": {"combineL": "1"}})", R"({"key": {"tmemHashes": 4}})", R"({"mask": []})",
          R"({"filter": {"enabledAttributes": "x"}})", R"({"materialPresetName": 1})"}) {
        Lumara::PresetDrawCall drawCall;
        // 42 must outlive each exception, including those where the error lies in the mask or the
        // material name and the key itself is absent.
        drawCall.key.combineL = 42;
        EXPECT_THROW(drawCall.readJson(json::parse(bad)), json::exception) << bad;
        EXPECT_EQ(drawCall.key.combineL, 42u) << bad;
    }
}

} // namespace preset_json_test
