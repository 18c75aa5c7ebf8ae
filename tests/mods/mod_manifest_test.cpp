// "mod.json": every failure gives its code and parameter in the order the members are read, a good
// manifest fills the record and the mod's option schema, and what counts as JSON at all agrees with
// Python's json module.
#include "mods/mod_manifest.h"
#include "tests/firstrun/run_tool.h"
#include "tests/host/temp_folder.h"
#include "tests/zip/zip_tools.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace mod_manifest_test {

using vexil::config::Config;
using vexil::config::ConfigOptionEnum;
using vexil::config::ConfigOptionNumber;
using vexil::config::ConfigValue;
using vexil::mods::ModManifest;
using vexil::mods::ModOpenError;

// A complete, valid manifest with `changes` merged in; a null member removes that key.
std::string manifest(const std::string& changes = "{}") {
    // Holds the six members without which parsing fails, and none of the optional ones, so a test
    // that leaves the rest out sees their defaults. The library turns {"Ann"} into an array of one
    // string and the list of pairs into an object.
    nlohmann::json base = {
        {"game_id", "orlavel"}, {"id", "test_mod"},   {"display_name", "Test Mod"},
        {"version", "1.0.0"},   {"authors", {"Ann"}}, {"minimum_vexil_version", "0.2.0"},
    };
    // A JSON merge patch drops a key whose new value is null and goes into nested objects, but
    // replaces arrays whole. So {"id": null} removes the id, while the "max": null of an option
    // survives, because options sit inside an array. That is why that row expects a wrong type and
    // not a missing field.
    base.merge_patch(nlohmann::json::parse(changes));
    // Objects are kept sorted by key, so the text has "authors" first whatever the order in
    // `changes`. The order of failures that the tests expect is therefore the order in which the
    // parser asks for members, not the order of the text.
    return base.dump();
}

// A manifest whose "config_schema" holds the given options array.
std::string with_options(const std::string& options) {
    // The base has no "config_schema", so the merge takes this one as it is. `options` has to be
    // valid JSON by itself, since the test's own parser reads it before the parser under test
    // does; it need not be an array the manifest parser accepts.
    return manifest(R"({"config_schema": {"options": )" + options + "}}");
}

// The detail of an id refused because it cannot name the mod's files.
std::string unusable_id(const std::string& id) {
    // The id goes in raw, with no escaping, so a newline or a zero byte in it is expected
    // unchanged in the detail.
    return "id \"" + id + "\" cannot name one file";
}

// What `param` holds depends on the code: the name of a missing or mistyped member, the refused
// text of a version or dependency, or a whole sentence for an unusable id.
struct Parsed {
    ModOpenError error;
    std::string param;
};

// Leaves the filled record with the caller. `config` may be null, and then no option schema is
// stored and the conditions between options are not checked.
Parsed parse(const std::string& text, ModManifest& manifest, Config* config) {
    Parsed parsed{ModOpenError::Good, {}};
    // Copied by length and not as a C string, so a zero byte inside or after the JSON reaches the
    // parser.
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    parsed.error = vexil::mods::parse_mod_manifest(manifest, bytes, parsed.param, config);
    return parsed;
}

// For tests that look only at the outcome. Each call gets a new record and a new Config, so
// nothing carries over from one input to the next, and the Config is given so that conditions are
// checked too.
Parsed parse(const std::string& text) {
    ModManifest record;
    Config config;
    return parse(text, record, &config);
}

TEST(ModManifest, EveryFailureHasItsCodeAndParameter) {
    using E = ModOpenError;
    const std::string number_option = R"({"id": "n", "name": "N", "type": "Number"})";
    const std::string string_option = R"({"id": "s", "name": "S", "type": "String"})";
    const std::string bool_option = R"({"id": "b", "name": "B", "type": "Bool"})";
    const std::string enum_option = R"({"id": "e", "name": "E", "type": "Enum", "options": ["x", "y"]})";
    // Puts option "c" after one option of each kind, so that a condition can name a Number,
    // String, Bool or Enum by its one-letter id. `condition` is spliced in as members of "c", so
    // it can hold "disabled_from", "hidden_from" or both.
    const auto conditioned = [&](const std::string& condition) {
        return with_options("[" + number_option + ", " + string_option + ", " + bool_option + ", " +
                            enum_option + R"(, {"id": "c", "name": "C", "type": "Bool", )" + condition +
                            "}]");
    };
    // Some rows pass on purpose and mark where checking stops: an empty "authors" list, an Enum
    // without "options", and a Number with min 5, max -5 and default 99, whose range is not
    // checked against itself or its default. The ids of 245 and 246 letters stand on the two sides
    // of the length limit.
    const struct {
        // Kind names are compared with case, so "enum" is refused as a type, but the choices of an
        // Enum are compared without it, so "Low" and "low" are duplicates. In ["x", 1, "X"] the
        // number is reported and not the repeated letter.
        std::string text;
        // A condition can refer to a Bool, with true or false to match, or to an Enum, with an
        // array of its choices. Number and String options cannot be referred to, and a bare "x"
        // for the Enum is refused as much as an unknown id. When both conditions are bad, the code
        // for "disabled_from" comes out.
        E error;
        std::string param;
    } rows[] = {
        {"{", E::FailedToParseManifest, ""},
        {"[]", E::InvalidManifestSchema, ""},
        {manifest(), E::Good, ""},
        // Each member missing and of the wrong type.
        {manifest(R"({"game_id": null})"), E::MissingManifestField, "game_id"},
        {manifest(R"({"game_id": 5})"), E::IncorrectManifestFieldType, "game_id"},
        {manifest(R"({"id": null})"), E::MissingManifestField, "id"},
        {manifest(R"({"id": ["test_mod"]})"), E::IncorrectManifestFieldType, "id"},
        {manifest(R"({"display_name": null})"), E::MissingManifestField, "display_name"},
        {manifest(R"({"display_name": false})"), E::IncorrectManifestFieldType, "display_name"},
        {manifest(R"({"description": 1})"), E::IncorrectManifestFieldType, "description"},
        {manifest(R"({"short_description": {}})"), E::IncorrectManifestFieldType, "short_description"},
        {manifest(R"({"version": null})"), E::MissingManifestField, "version"},
        {manifest(R"({"version": 1})"), E::IncorrectManifestFieldType, "version"},
        {manifest(R"({"version": "1.2.3beta"})"), E::InvalidVersionString, "1.2.3beta"},
        {manifest(R"({"version": "65536.0.0"})"), E::InvalidVersionString, "65536.0.0"},
        {manifest(R"({"version": "1.2.3.4"})"), E::InvalidVersionString, "1.2.3.4"},
        {manifest(R"({"authors": null})"), E::MissingManifestField, "authors"},
        {manifest(R"({"authors": "Ann"})"), E::IncorrectManifestFieldType, "authors"},
        {manifest(R"({"authors": ["Ann", 2]})"), E::IncorrectManifestFieldType, "authors"},
        {manifest(R"({"authors": []})"), E::Good, ""},
        {manifest(R"({"minimum_vexil_version": null})"), E::MissingManifestField, "minimum_vexil_version"},
        {manifest(R"({"minimum_vexil_version": "1.0"})"), E::InvalidMinimumVersionString, "1.0"},
        {manifest(R"({"enabled_by_default": "yes"})"), E::IncorrectManifestFieldType, "enabled_by_default"},
        {manifest(R"({"custom_gamemode": 1})"), E::IncorrectManifestFieldType, "custom_gamemode"},
        {manifest(R"({"dependencies": "lib"})"), E::IncorrectManifestFieldType, "dependencies"},
        {manifest(R"({"optional_dependencies": [5]})"), E::IncorrectManifestFieldType,
         "optional_dependencies"},
        {manifest(R"({"native_libraries": ["lib"]})"), E::IncorrectManifestFieldType, "native_libraries"},
        {manifest(R"({"native_libraries": {"lib": "f"}})"), E::IncorrectManifestFieldType,
         "native_libraries"},
        {manifest(R"({"native_libraries": {"a": ["f"], "b": [1]}})"), E::IncorrectManifestFieldType,
         "native_libraries"},
        {manifest(R"({"config_schema": []})"), E::IncorrectManifestFieldType, "config_schema"},
        {manifest(R"({"config_schema": {}})"), E::MissingConfigSchemaField, "options"},
        {manifest(R"({"config_schema": {"options": {}}})"), E::IncorrectManifestFieldType, "options"},
        // Any id opens that can name the mod's option file and save folder; one that cannot is refused
        // with a detail that says so and shows the id.
        {manifest(R"({"id": "my-mod"})"), E::Good, ""},
        {manifest(R"({"id": "9lives"})"), E::Good, ""},
        {manifest(R"({"id": "Mod de Zoé v1.2"})"), E::Good, ""},
        {manifest(R"({"id": "_Mod_9"})"), E::Good, ""},
        {manifest(R"({"id": "a..b"})"), E::Good, ""},
        {manifest(nlohmann::json{{"id", std::string(245, 'i')}}.dump()), E::Good, ""},
        {manifest(nlohmann::json{{"id", std::string(246, 'i')}}.dump()), E::InvalidManifestSchema,
         unusable_id(std::string(246, 'i'))},
        {manifest(R"({"id": "../../general"})"), E::InvalidManifestSchema, unusable_id("../../general")},
        {manifest(R"({"id": ".."})"), E::InvalidManifestSchema, unusable_id("..")},
        {manifest(R"({"id": "."})"), E::InvalidManifestSchema, "id \".\" cannot name one file"},
        {manifest(R"({"id": "a/b"})"), E::InvalidManifestSchema, unusable_id("a/b")},
        {manifest(R"({"id": "a\\b"})"), E::InvalidManifestSchema, unusable_id("a\\b")},
        {manifest(R"({"id": "a\u0000b"})"), E::InvalidManifestSchema, unusable_id(std::string("a\0b", 3))},
        {manifest(R"({"id": "a\nb"})"), E::InvalidManifestSchema, unusable_id("a\nb")},
        {manifest(R"({"id": "a\u0085b"})"), E::InvalidManifestSchema, unusable_id("a\u0085b")},
        {manifest(R"({"id": ""})"), E::InvalidManifestSchema, unusable_id("")},
        // The dependency grammar.
        {manifest(R"({"dependencies": ["lib", "lib:1.2.0", "*", ".", "_x:1.0.0-beta"]})"), E::Good, ""},
        {manifest(R"({"dependencies": ["lib:"]})"), E::InvalidDependencyString, "lib:"},
        {manifest(R"({"dependencies": ["lib:1.2"]})"), E::InvalidDependencyString, "lib:1.2"},
        {manifest(R"({"dependencies": ["my-lib"]})"), E::InvalidDependencyString, "my-lib"},
        {manifest(R"({"dependencies": ["my-lib:1.0.0"]})"), E::InvalidDependencyString, "my-lib:1.0.0"},
        {manifest(R"({"dependencies": [":1.0.0"]})"), E::InvalidDependencyString, ":1.0.0"},
        {manifest(R"({"dependencies": [""]})"), E::InvalidDependencyString, ""},
        {manifest(R"({"optional_dependencies": ["ok", "lib:1.0.0 "]})"), E::InvalidDependencyString,
         "lib:1.0.0 "},
        // The first failure wins, in the order the members are read.
        {manifest(R"({"display_name": null, "version": 1, "authors": 2, "config_schema": 3})"),
         E::MissingManifestField, "display_name"},
        {manifest(R"({"version": "x", "minimum_vexil_version": "y"})"), E::InvalidVersionString, "x"},
        {manifest(R"({"dependencies": ["bad-id"], "native_libraries": 1})"), E::InvalidDependencyString,
         "bad-id"},
        // Options, first pass: keys in the order id, name, description, type, then the kind's keys.
        {with_options("[5]"), E::MissingConfigSchemaField, "id"},
        {with_options(R"([{"id": 1, "name": 2}])"), E::IncorrectConfigSchemaType, "id"},
        {with_options(R"([{"id": "a"}])"), E::MissingConfigSchemaField, "name"},
        {with_options(R"([{"id": "a", "name": "A", "description": 3}])"), E::IncorrectConfigSchemaType,
         "description"},
        {with_options(R"([{"id": "a", "name": "A"}])"), E::MissingConfigSchemaField, "type"},
        {with_options(R"([{"id": "a", "name": "A", "type": "enum"}])"), E::IncorrectConfigSchemaType, "type"},
        {with_options(R"([{"id": "a", "name": "A", "type": 1}])"), E::IncorrectConfigSchemaType, "type"},
        {with_options(R"([{"id": "a", "name": "A", "type": "Enum", "options": "x"}])"),
         E::IncorrectConfigSchemaType, "options"},
        {with_options(R"([{"id": "a", "name": "A", "type": "Enum", "options": ["x", 1, "X"]}])"),
         E::IncorrectConfigSchemaType, "options"},
        {with_options(R"([{"id": "a", "name": "A", "type": "Enum", "options": ["Low", "low"]}])"),
         E::DuplicateEnumStrings, "options"},
        {with_options(
             R"([{"id": "a", "name": "A", "type": "Enum", "options": ["Low", "High"], "default": 1}])"),
         E::IncorrectConfigSchemaType, "default"},
        {with_options(R"([{"id": "a", "name": "A", "type": "Enum", "options": ["Low"], "default": "Mid"}])"),
         E::InvalidConfigSchemaDefault, "default"},
        {with_options(R"([{"id": "a", "name": "A", "type": "Enum"}])"), E::Good, ""},
        {with_options(R"([{"id": "a", "name": "A", "type": "Enum", "default": "x"}])"),
         E::InvalidConfigSchemaDefault, "default"},
        {with_options(R"([{"id": "a", "name": "A", "type": "Number", "min": "0"}])"),
         E::IncorrectConfigSchemaType, "min"},
        {with_options(R"([{"id": "a", "name": "A", "type": "Number", "max": null}])"),
         E::IncorrectConfigSchemaType, "max"},
        {with_options(R"([{"id": "a", "name": "A", "type": "Number", "step": true}])"),
         E::IncorrectConfigSchemaType, "step"},
        {with_options(R"([{"id": "a", "name": "A", "type": "Number", "precision": "2"}])"),
         E::IncorrectConfigSchemaType, "precision"},
        {with_options(R"([{"id": "a", "name": "A", "type": "Number", "percent": 1}])"),
         E::IncorrectConfigSchemaType, "percent"},
        {with_options(R"([{"id": "a", "name": "A", "type": "Number", "default": "1"}])"),
         E::IncorrectConfigSchemaType, "default"},
        {with_options(R"([{"id": "a", "name": "A", "type": "Number", "min": 5, "max": -5, "default": 99}])"),
         E::Good, ""},
        {with_options(R"([{"id": "a", "name": "A", "type": "String", "default": 1}])"),
         E::IncorrectConfigSchemaType, "default"},
        {with_options(R"([{"id": "a", "name": "A", "type": "Bool", "default": "true"}])"),
         E::IncorrectConfigSchemaType, "default"},
        // Options, second pass: conditions.
        {conditioned(R"("disabled_from": {"id": "b", "matches": true})"), E::Good, ""},
        {conditioned(R"("hidden_from": {"id": "e", "matches": ["y"]})"), E::Good, ""},
        {conditioned(R"("disabled_from": {"id": "n", "matches": 1})"), E::InvalidDisableOptionDependency,
         "disabled_from"},
        {conditioned(R"("hidden_from": {"id": "n", "matches": 1})"), E::InvalidHiddenOptionDependency,
         "hidden_from"},
        {conditioned(R"("disabled_from": {"id": "s", "matches": "x"})"), E::InvalidDisableOptionDependency,
         "disabled_from"},
        {conditioned(R"("disabled_from": {"id": "nobody", "matches": true})"),
         E::InvalidDisableOptionDependency, "disabled_from"},
        {conditioned(R"("disabled_from": "b")"), E::InvalidDisableOptionDependency, "disabled_from"},
        {conditioned(R"("disabled_from": {"id": "b"})"), E::InvalidDisableOptionDependency, "disabled_from"},
        {conditioned(R"("disabled_from": {"id": "b", "matches": "true"})"), E::InvalidDisableOptionDependency,
         "disabled_from"},
        {conditioned(R"("disabled_from": {"id": "e", "matches": "x"})"), E::InvalidDisableOptionDependency,
         "disabled_from"},
        {conditioned(R"("disabled_from": {"id": "e", "matches": ["nope", "x"]})"),
         E::InvalidDisableOptionDependency, "disabled_from"},
        {conditioned(
             R"("disabled_from": {"id": "b", "matches": true}, "hidden_from": {"id": "b", "matches": 0})"),
         E::InvalidHiddenOptionDependency, "hidden_from"},
        {conditioned(
             R"("disabled_from": {"id": "n", "matches": 1}, "hidden_from": {"id": "n", "matches": 1})"),
         E::InvalidDisableOptionDependency, "disabled_from"},
        // Every option passes the first pass before any condition is read.
        {with_options(
             R"([{"id": "a", "name": "A", "type": "Bool", "disabled_from": {"id": "zz", "matches": true}},
                          {"id": "b", "name": "B", "type": "bool"}])"),
         E::IncorrectConfigSchemaType, "type"},
    };
    for (const auto& row : rows) {
        // The text is printed on a mismatch because the rows have no names; it is the only way to
        // tell which one failed. A failed row does not keep the later ones from running.
        const Parsed parsed = parse(row.text);
        EXPECT_EQ(parsed.error, row.error) << row.text;
        EXPECT_EQ(parsed.param, row.param) << row.text;
    }
}

TEST(ModManifest, FillsTheRecord) {
    ModManifest record;
    // A new record's versions hold the largest 32-bit number, which no accepted version text
    // produces, as 65536 is already too large for a part. The version checks further down
    // therefore prove that parsing wrote these fields.
    EXPECT_EQ(record.version.major, std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(record.minimum_vexil_version.patch, std::numeric_limits<std::uint32_t>::max());
    // Sets the optional members to values other than their defaults, except "enabled_by_default",
    // which is left out. "lib" is both a required and an optional dependency, to show what a
    // repeated id does to the list and to the index.
    const std::string text = manifest(R"({
        "description": "Does things", "short_description": "Things", "version": "1.2.3+build.5",
        "authors": ["Ann", "Bo"], "custom_gamemode": true,
        "dependencies": ["lib", "core:1.2.0"], "optional_dependencies": ["lib:2.0.0", "extra:0.1.0-rc"],
        "native_libraries": {"zeta": ["z"], "Alpha": ["a1", "a2"], "_under": [], "beta": ["b"], "\u00e9t\u00e9": ["e"]}
    })");
    // No Config is needed as the manifest has no options. Everything below reads the record, so
    // the test stops here if parsing fails.
    ASSERT_EQ(parse(text, record, nullptr).error, ModOpenError::Good);
    // The manifest gives one game as a plain string, but the record keeps a list, so the string
    // becomes its only element.
    EXPECT_EQ(record.game_ids, std::vector<std::string>{"orlavel"});
    EXPECT_EQ(record.mod_id, "test_mod");
    EXPECT_EQ(record.display_name, "Test Mod");
    EXPECT_EQ(record.description, "Does things");
    EXPECT_EQ(record.short_description, "Things");
    EXPECT_EQ(record.authors, (std::vector<std::string>{"Ann", "Bo"}));
    // The build suffix is kept by parsing and written back, not cut off after the three numbers.
    EXPECT_EQ(record.version.to_string(), "1.2.3+build.5");
    EXPECT_EQ(record.minimum_vexil_version.to_string(), "0.2.0");
    EXPECT_TRUE(record.enabled_by_default);
    EXPECT_TRUE(record.custom_gamemode);

    // Has to stop the test on a wrong count, since the loop below indexes four entries.
    ASSERT_EQ(record.dependencies.size(), 4u);
    // Required dependencies come first, then the optional ones, each in manifest order. Nothing is
    // merged: "lib" appears at 0 without a version, which reads as 0.0.0, and again at 2 with
    // 2.0.0. Only the index drops the second, so it has three keys for four entries.
    const struct {
        const char* id;
        const char* version;
        bool optional;
    } dependencies[] = {{"lib", "0.0.0", false},
                        {"core", "1.2.0", false},
                        {"lib", "2.0.0", true},
                        {"extra", "0.1.0-rc", true}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(record.dependencies[i].mod_id, dependencies[i].id) << i;
        EXPECT_EQ(record.dependencies[i].version.to_string(), dependencies[i].version) << i;
        EXPECT_EQ(record.dependencies[i].optional, dependencies[i].optional) << i;
    }
    // The first entry of an id keeps its place in the index.
    EXPECT_EQ(record.dependency_index,
              (std::unordered_map<std::string, std::size_t>{{"lib", 0}, {"core", 1}, {"extra", 3}}));

    std::vector<std::string> libraries;
    for (const auto& library : record.native_libraries) libraries.push_back(library.name);
    // Libraries come out sorted by the bytes of their names: "A" is 0x41, "_" is 0x5F, "b" is
    // 0x62, "z" is 0x7A, and the accented letter starts with 0xC3 in UTF-8. Upper case thus
    // precedes the underscore, and names beyond ASCII go last.
    EXPECT_EQ(libraries, (std::vector<std::string>{"Alpha", "_under", "beta", "zeta", "\u00e9t\u00e9"}));
    // Index 0 is "Alpha" by that sorting, although "zeta" is written first above. The exports of
    // one library keep the order of their array.
    EXPECT_EQ(record.native_libraries[0].exports, (std::vector<std::string>{"a1", "a2"}));
    // A library with an empty list of exports is accepted and stays in the record.
    EXPECT_TRUE(record.native_libraries[1].exports.empty());

    // A second record, so that what is checked are the defaults and not values left from the first
    // manifest.
    ModManifest defaults;
    ASSERT_EQ(parse(manifest(), defaults, nullptr).error, ModOpenError::Good);
    EXPECT_TRUE(defaults.enabled_by_default);
    EXPECT_FALSE(defaults.custom_gamemode);
    EXPECT_TRUE(defaults.description.empty());
    EXPECT_TRUE(defaults.dependencies.empty());
    EXPECT_TRUE(defaults.native_libraries.empty());
}

TEST(ModManifest, FillsTheOptionSchema) {
    ModManifest record;
    Config config;
    // The checks below use positions in this array: quality 0, scale 1, tilt 2, huge 3, early 4,
    // mode 5, flag 6, title 7, and the two "fast" options 8 and 9. Inserting an option anywhere
    // but at the end shifts them and breaks the checks on conditions.
    const std::string text = with_options(R"([
        {"id": "quality", "name": "Quality", "description": "How good", "type": "Enum",
         "options": ["Low", "High"], "default": "HIGH"},
        {"id": "scale", "name": "Scale", "type": "Number", "min": 10, "max": 1, "step": 0.5, "precision": 2.9,
         "percent": true, "default": 3},
        {"id": "tilt", "name": "Tilt", "type": "Number", "precision": -2.9},
        {"id": "huge", "name": "Huge", "type": "Number", "precision": 1e300},
        {"id": "early", "name": "Early", "type": "Bool",
         "disabled_from": {"id": "mode", "matches": ["x", "nothing", "y"]},
         "hidden_from": {"id": "flag", "matches": false}},
        {"id": "mode", "name": "Mode", "type": "Enum", "options": ["x", "y", "z"]},
        {"id": "flag", "name": "Flag", "type": "Bool", "default": true, "unknown_key": 1},
        {"id": "title", "name": "Title", "type": "String", "default": "hello"},
        {"id": "fast", "name": "Fast", "type": "Bool", "default": true},
        {"id": "fast", "name": "Fast again", "type": "String"}
    ])");
    ASSERT_EQ(parse(text, record, &config).error, ModOpenError::Good);
    const auto& schema = config.get_schema();
    // Ten and not nine: the schema keeps both options called "fast", and only lookups by id prefer
    // one of them.
    ASSERT_EQ(schema.options.size(), 10u);

    const auto* quality = vexil::config::option_kind<ConfigOptionEnum>(schema.options[0]);
    // Asserted because the lines below go through the pointer, which is null when the option is of
    // another kind.
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(schema.options[0].description, "How good");
    EXPECT_FALSE(schema.options[0].hidden);
    ASSERT_EQ(quality->options.size(), 2u);
    // A choice's value is its position in the "options" array, here 1 for "High". Reordering the
    // array in a manifest therefore changes what each number means.
    EXPECT_EQ(quality->options[1].value, 1u);
    // The manifest gives one text for each choice, and it serves as both key and name, in the case
    // it was written in.
    EXPECT_EQ(quality->options[1].key, "High");
    EXPECT_EQ(quality->options[1].name, "High");
    // The default is written "HIGH" and still finds "High", as the match ignores case.
    EXPECT_EQ(quality->default_value, 1u);
    // With nothing set yet the Config answers with the default, held as an unsigned 32-bit
    // position and not as the text of the choice.
    EXPECT_EQ(config.get_option_value("quality"), ConfigValue(std::uint32_t{1}));

    const auto* scale = vexil::config::option_kind<ConfigOptionNumber>(schema.options[1]);
    ASSERT_NE(scale, nullptr);
    // The minimum of 10 lies above the maximum of 1, and both are kept as given, neither swapped
    // nor refused.
    EXPECT_EQ(scale->min, 10);
    EXPECT_EQ(scale->max, 1);
    EXPECT_EQ(scale->step, 0.5);
    // The precision is a whole number in the schema, and the fraction is cut off: 2.9 gives 2.
    EXPECT_EQ(scale->precision, 2);
    EXPECT_TRUE(scale->percent);
    // The default of 3 is below the minimum of 10 and is not moved into the range.
    EXPECT_EQ(config.get_option_value("scale"), ConfigValue(3.0));
    // Tells cutting towards zero from rounding down, which would make -3 of -2.9.
    EXPECT_EQ(vexil::config::option_kind<ConfigOptionNumber>(schema.options[2])->precision, -2);
    // 1e300 does not fit a 32-bit integer and is held at the largest one. A bare cast of such a
    // double is undefined in C++, so the limit has to be applied before converting.
    EXPECT_EQ(vexil::config::option_kind<ConfigOptionNumber>(schema.options[3])->precision,
              std::numeric_limits<std::int32_t>::max());

    // A condition may name a later option; the first text that names no choice ends the list.
    const auto& disabled = schema.disable_dependencies;
    // Maps the option referred to onto the options that depend on it: "mode" at 5 affects "early"
    // at 4. "early" stands before "mode", so positions can be looked up only once the whole array
    // has been read.
    EXPECT_EQ(disabled.by_referenced.at(5), std::set<std::size_t>{4});
    // The key is the dependent option, then the one referred to. Of ["x", "nothing", "y"] only "x"
    // is stored, as position 0; "y" would be 1 but follows the unknown text. When the unknown text
    // comes first, as in ["nope", "x"] in the table of failures, the condition is refused.
    EXPECT_EQ(disabled.by_pair.at({4, 5}), std::vector<ConfigValue>{std::uint32_t{0}});
    EXPECT_EQ(schema.hidden_dependencies.by_pair.at({4, 6}), std::vector<ConfigValue>{false});
    EXPECT_EQ(config.get_option_value("title"), ConfigValue(std::string("hello")));

    // A later option with the same id takes the id over.
    EXPECT_EQ(config.get_option("fast").name, "Fast again");
    // The empty string is what a String option without a default yields. The true of the earlier
    // Bool called "fast" would show up here if value and option came from different entries.
    EXPECT_EQ(config.get_option_value("fast"), ConfigValue(std::string{}));
}

TEST(ModManifest, WithoutAConfigurationOptionsAreCheckedButConditionsAreNot) {
    ModManifest record;
    // Matches a Bool against the number 1, a kind of mismatch the table of failures expects to be
    // refused when a Config is given.
    const std::string broken_condition = with_options(
        R"([{"id": "a", "name": "A", "type": "Bool", "disabled_from": {"id": "a", "matches": 1}}])");
    EXPECT_EQ(parse(broken_condition, record, nullptr).error, ModOpenError::Good);
    ModManifest other;
    // An unknown kind is found while the options themselves are checked, which happens with or
    // without a Config, so the null pointer does not hide it.
    const Parsed broken_option =
        parse(with_options(R"([{"id": "a", "name": "A", "type": "enum"}])"), other, nullptr);
    EXPECT_EQ(broken_option.error, ModOpenError::IncorrectConfigSchemaType);
    EXPECT_EQ(broken_option.param, "type");
}

// Python's json module decides what is JSON: NaN, Infinity and numbers beyond a double refused, a
// UTF-8 byte order mark allowed, text that is not UTF-8 (lone surrogates included) refused.
TEST(ModManifest, AcceptsExactlyWhatPythonCallsJson) {
    const std::string good = manifest();
    const std::string body = good.substr(1); // without the opening brace
    // Puts one member in front of an otherwise valid manifest, so that a refusal can come only
    // from that member: member("x", "NaN") gives {"x": NaN, "authors": and so on. The text is
    // joined by hand because the JSON library could not write bad numbers or broken UTF-8.
    const auto member = [&](const std::string& name, const std::string& value) {
        return "{\"" + name + "\": " + value + ", " + body;
    };
    // Covers what surrounds the object (spaces, comments, byte order marks, trailing bytes), then
    // escapes and raw bytes in strings, then numbers, then structure. No expected results are
    // listed, as Python supplies them, so a new input needs only a line here.
    const std::string fixtures[] = {
        good,
        " \n\t\r" + good + " \r\n\t ",
        good + " x",
        good + good,
        good + std::string(1, '\0'),
        "// note\n" + good,
        "/* note */" + good,
        "{/* note */" + body,
        good + "// note",
        "\xEF\xBB\xBF" + good,
        "\xEF\xBB\xBF",
        "\xEF\xBB" + good,
        "\xFF\xFE" + good,
        "",
        "   ",
        good.substr(0, good.size() - 1),
        "\f" + good,
        member("x", "\"\\ud800\""),
        member("x", "\"\\udc00\""),
        member("x", "\"\\ud800\\u0041\""),
        member("x", "\"\\ud83d\\ude00\""),
        member("x", "\"\xFF\""),
        member("x", "\"\xC0\xAF\""),
        member("x", "\"\xED\xA0\x80\""),
        member("x", "\"\xF4\x90\x80\x80\""),
        member("x", "\"Zo\xC3\xAB \xE2\x9C\x93 \xF0\x9F\x98\x80\""),
        member("x", "\"\\u0000 \\/ \\\" \\\\ \\b\\f\\n\\r\\t\""),
        member("x", "\"\\x41\""),
        member("x", "\"tab\there\""),
        member("x", "NaN"),
        member("x", "Infinity"),
        member("x", "-Infinity"),
        member("x", "1e400"),
        member("x", "-1e400"),
        member("x", "1e308"),
        member("x", "-0"),
        member("x", "01"),
        member("x", "1."),
        member("x", ".5"),
        member("x", "+1"),
        member("x", "12345678901234567890"),
        member("x", "123456789012345678901234"),
        member("x", "[1, 2,]"),
        member("x", "'single'"),
        member("x", "True"),
        member("\xC3\xA9", "null"),
        "{\"a\": 1,}",
        "{\"a\" 1}",
        "[]",
        "null",
        "\"text\"",
        "{\"game_id\": \"orlavel\", \"game_id\": 5}",
    };
    // Has to live until the Python process has ended, since the script reads the fixtures from
    // this folder.
    zanth_test::TempFolder folder;
    // json.loads alone is too lenient. `parse_constant` refuses NaN and both infinities, and
    // `parse_float` refuses 1e400, which becomes infinite; long integers do not pass through it
    // and stay valid. `check_text` encodes each string again, which fails for a lone surrogate.
    // Bad UTF-8, bad syntax and failed encoding all raise subclasses of ValueError, so one handler
    // prints 0 for them. The byte order mark is removed first because json.loads refuses text that
    // starts with one.
    std::vector<std::string> args{"python3", "-c", R"(
import json, math, sys

def refuse(text):
    raise ValueError(text)

def finite(text):
    value = float(text)
    if not math.isfinite(value):
        raise ValueError(text)
    return value

def check_text(value):
    if isinstance(value, str):
        value.encode('utf-8')
    elif isinstance(value, list):
        for item in value:
            check_text(item)
    elif isinstance(value, dict):
        for key, item in value.items():
            check_text(key)
            check_text(item)

for name in sys.argv[1:]:
    data = open(name, 'rb').read()
    if data.startswith(b'\xef\xbb\xbf'):
        data = data[3:]
    try:
        check_text(json.loads(data.decode('utf-8'), parse_constant=refuse, parse_float=finite))
        print(1)
    except ValueError:
        print(0)
)"};
    for (std::size_t i = 0; i < std::size(fixtures); ++i) {
        const std::filesystem::path path = folder.path() / std::to_string(i);
        // Fixtures travel as files and not as arguments, because an argument cannot hold a zero
        // byte. The files are named by index, so nothing of the content gets into a path.
        zip_test::write_bytes(path, zip_test::as_bytes(fixtures[i]));
        // The order of arguments is the order of the output lines, which carry no names; the loop
        // below relies on it to pair each answer with its fixture.
        args.push_back(path.string());
    }
    // One process answers for all fixtures, which spares starting Python once for each.
    std::istringstream python(zip_test::run_ok(args).out);
    for (const std::string& fixture : fixtures) {
        int is_json = -1;
        // Stops at a missing line, since without an answer there is nothing to compare. The -1
        // above is neither of the two answers the script prints.
        ASSERT_TRUE(python >> is_json);
        // Only the question of JSON or not is compared. "[]", "null" and the manifest with a
        // second "game_id" of 5 may well be refused as manifests, but with another code, and so
        // count as parsed.
        const bool parsed = parse(fixture).error != ModOpenError::FailedToParseManifest;
        EXPECT_EQ(parsed, is_json == 1) << fixture;
    }
}

} // namespace mod_manifest_test
