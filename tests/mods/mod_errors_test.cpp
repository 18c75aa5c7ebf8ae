// Every failure code of the mod system keeps its number and its exact text; values outside the
// tables get the fallback texts.
#include "mods/mod_errors.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace mod_errors_test {

using vexil::mods::CodeModLoadError;
using vexil::mods::ModLoadError;
using vexil::mods::ModOpenError;

// Checks the numbers and texts of three error enums against tables written out by hand. Each of
// the first three tests passes expect_table one table together with the library function that
// turns that enum into text. A row's place in the table is the number its enumerator must have, so
// rows have to stand in numeric order from 0 without gaps. The last test covers numbers beyond the
// tables, where its literals depend on the table sizes: a row added at the end of a table moves
// the first unused number up by one.
template <typename Enum>
void expect_table(const std::vector<std::pair<Enum, const char*>>& table, std::string (*text)(Enum)) {
    // The loop ends with the table, so an enumerator appended to the enum goes unchecked until it
    // gets a row here.
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& [value, expected] = table[i];
        // Ties value to place: NotAFileOrFolder is in the third row and so must be 2. Swapping two
        // enumerators fails here on both rows even if each keeps its own text, and the expected
        // text in the failure message tells which row it was.
        EXPECT_EQ(static_cast<std::int32_t>(value), static_cast<std::int32_t>(i)) << expected;
        // Compares the returned std::string by content, so a change in case, spacing or
        // punctuation fails.
        EXPECT_EQ(text(value), expected) << i;
    }
}

// 21 rows, numbered 0 to 20, which makes 21 the first value without a text of its own.
TEST(ModErrorTexts, OpenErrors) {
    expect_table<ModOpenError>(
        {
            {ModOpenError::Good, "Good"},
            {ModOpenError::DoesNotExist, "Mod does not exist"},
            {ModOpenError::NotAFileOrFolder, "Mod is not a file or folder"},
            {ModOpenError::FileError, "Error reading mod file(s)"},
            {ModOpenError::InvalidZip, "Mod is an invalid zip file"},
            {ModOpenError::NoManifest, "Mod is missing a mod.json"},
            {ModOpenError::FailedToParseManifest, "Failed to parse mod's mod.json"},
            {ModOpenError::InvalidManifestSchema, "Mod's mod.json has an invalid schema"},
            {ModOpenError::IncorrectManifestFieldType, "Incorrect type for field in mod.json"},
            {ModOpenError::MissingConfigSchemaField, "Missing required field in config schema in mod.json"},
            {ModOpenError::IncorrectConfigSchemaType,
             "Incorrect type for field in config schema in mod.json"},
            {ModOpenError::InvalidConfigSchemaDefault,
             "Invalid default for option in config schema in mod.json"},
            {ModOpenError::InvalidVersionString, "Invalid version string in mod.json"},
            {ModOpenError::InvalidMinimumVersionString, "Invalid minimum vexil version string in mod.json"},
            {ModOpenError::InvalidDependencyString, "Invalid dependency string in mod.json"},
            {ModOpenError::MissingManifestField, "Missing required field in mod.json"},
            {ModOpenError::DuplicateMod, "Duplicate mod found"},
            {ModOpenError::WrongGame, "Mod is for a different game"},
            {ModOpenError::InvalidDisableOptionDependency, "Invalid disable option dependency in mod.json"},
            {ModOpenError::InvalidHiddenOptionDependency, "Invalid hidden option dependency in mod.json"},
            {ModOpenError::DuplicateEnumStrings,
             "Duplicate enum strings found in mod.json (enum strings are case insensitive)"},
        },
        vexil::mods::mod_open_error_text);
    // A second check on the longest wording: 76 characters including spaces and brackets, with no
    // terminating null counted.
    EXPECT_EQ(vexil::mods::mod_open_error_text(ModOpenError::DuplicateEnumStrings).size(), 76u);
}

// Eight rows, numbered 0 to 7, so the fallback test starts at 8.
TEST(ModErrorTexts, LoadErrors) {
    expect_table<ModLoadError>(
        {
            {ModLoadError::Good, "Good"},
            {ModLoadError::InvalidGame, "Invalid game"},
            {ModLoadError::MinimumVersionNotMet, "Mod requires a newer version of this project"},
            {ModLoadError::MissingDependency, "Missing dependency"},
            {ModLoadError::WrongDependencyVersion, "Wrong dependency version"},
            {ModLoadError::FailedToLoadCode, "Failed to load mod code"},
            {ModLoadError::RomPatchConflict, "ROM patch mod conflict"},
            {ModLoadError::InvalidRomPatch, "Invalid ROM patch"},
        },
        vexil::mods::mod_load_error_text);
}

// 24 rows, numbered 0 to 23, so 24 is the first value that has no text.
TEST(ModErrorTexts, CodeModLoadErrors) {
    expect_table<CodeModLoadError>(
        {
            {CodeModLoadError::Good, "Good"},
            {CodeModLoadError::InternalError, "Code mod loading internal error"},
            {CodeModLoadError::HasSymsButNoBinary, "Mod has a symbol file but no binary file"},
            {CodeModLoadError::HasBinaryButNoSyms, "Mod has a binary file but no symbol file"},
            {CodeModLoadError::FailedToParseSyms, "Failed to parse mod symbol file"},
            {CodeModLoadError::MissingDependencyInManifest,
             "Dependency is present in mod symbols but not in the manifest"},
            {CodeModLoadError::FailedToLoadOfflineLibrary, "Failed to load offline mod library"},
            {CodeModLoadError::FailedToLoadLibrary, "Failed to load mod library"},
            {CodeModLoadError::FailedToFindNativeExport, "Failed to find native export"},
            {CodeModLoadError::FailedToTranslate, "Failed to vexilile mod"},
            {CodeModLoadError::InvalidReferenceSymbol, "Reference symbol does not exist"},
            {CodeModLoadError::InvalidImport, "Imported function not found"},
            {CodeModLoadError::InvalidCallbackEvent, "Event for callback not found"},
            {CodeModLoadError::InvalidFunctionReplacement, "Function to be replaced does not exist"},
            {CodeModLoadError::HooksUnavailable, "Function hooks are currently unavailable in this project"},
            {CodeModLoadError::InvalidHook, "Function to be hooked does not exist"},
            {CodeModLoadError::CannotBeHooked, "Function is not hookable"},
            {CodeModLoadError::FailedToFindReplacement, "Failed to find replacement function"},
            {CodeModLoadError::BasePatchConflict,
             "Attempted to replace a function that's been patched by the base vexil"},
            {CodeModLoadError::ModConflict, "Conflicts with other mod"},
            {CodeModLoadError::DuplicateExport, "Duplicate exports in mod"},
            {CodeModLoadError::OfflineModHooked,
             "Offline vexililed mod has a function hooked by another mod"},
            {CodeModLoadError::NoSpecifiedApiVersion, "Mod DLL does not specify an API version"},
            {CodeModLoadError::UnsupportedApiVersion, "Mod DLL has an unsupported API version"},
        },
        vexil::mods::code_mod_load_error_text);
}

TEST(ModErrorTexts, ValuesOutsideTheTables) {
    // 21 is one past DuplicateEnumStrings at 20, so this catches a bounds test that is off by one
    // at the upper end.
    EXPECT_EQ(vexil::mods::mod_open_error_text(static_cast<ModOpenError>(21)),
              "Unknown mod opening error: 21");
    // A negative value must neither index the table nor be printed as unsigned: -3 has to appear
    // as "-3", where a 32-bit unsigned conversion would show 4294967293.
    EXPECT_EQ(vexil::mods::mod_open_error_text(static_cast<ModOpenError>(-3)),
              "Unknown mod opening error: -3");
    // The load error fallback has no colon before the number, unlike the one for open errors, so
    // the two strings cannot share a format. 8 is one past InvalidRomPatch at 7.
    EXPECT_EQ(vexil::mods::mod_load_error_text(static_cast<ModLoadError>(8)), "Unknown mod loading error 8");
    EXPECT_EQ(vexil::mods::mod_load_error_text(static_cast<ModLoadError>(-1)),
              "Unknown mod loading error -1");
    // Code load errors have no numbered fallback: an unknown value gives an empty string, so a
    // caller that prints the result shows nothing for it.
    EXPECT_EQ(vexil::mods::code_mod_load_error_text(static_cast<CodeModLoadError>(24)), "");
}

} // namespace mod_errors_test
