// The mod system's failure codes and their fixed texts. The numbers are stored as plain integers in
// the lists that carry failures, so they never change.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace vexil::mods {

enum class ModOpenError : std::int32_t {
    Good = 0,
    DoesNotExist = 1,
    NotAFileOrFolder = 2,
    FileError = 3,
    InvalidZip = 4,
    NoManifest = 5,
    FailedToParseManifest = 6,
    InvalidManifestSchema = 7,
    IncorrectManifestFieldType = 8,
    MissingConfigSchemaField = 9,
    IncorrectConfigSchemaType = 10,
    InvalidConfigSchemaDefault = 11,
    InvalidVersionString = 12,
    InvalidMinimumVersionString = 13,
    InvalidDependencyString = 14,
    MissingManifestField = 15,
    DuplicateMod = 16,
    WrongGame = 17,
    InvalidDisableOptionDependency = 18,
    InvalidHiddenOptionDependency = 19,
    DuplicateEnumStrings = 20,
};

// The early return of a reader that fails: the parameter the error's text names goes to
// `error_param`, and the error is the answer.
inline ModOpenError open_failure(ModOpenError error, std::string& error_param, std::string param = {}) {
    error_param = std::move(param);
    return error;
}

enum class ModLoadError : std::int32_t {
    Good = 0,
    InvalidGame = 1,
    MinimumVersionNotMet = 2,
    MissingDependency = 3,
    WrongDependencyVersion = 4,
    FailedToLoadCode = 5,
    RomPatchConflict = 6,
    InvalidRomPatch = 7,
};

enum class CodeModLoadError : std::int32_t {
    Good = 0,
    InternalError = 1,
    HasSymsButNoBinary = 2,
    HasBinaryButNoSyms = 3,
    FailedToParseSyms = 4,
    MissingDependencyInManifest = 5,
    FailedToLoadOfflineLibrary = 6,
    FailedToLoadLibrary = 7,
    FailedToFindNativeExport = 8,
    FailedToTranslate = 9,
    InvalidReferenceSymbol = 10,
    InvalidImport = 11,
    InvalidCallbackEvent = 12,
    InvalidFunctionReplacement = 13,
    HooksUnavailable = 14,
    InvalidHook = 15,
    CannotBeHooked = 16,
    FailedToFindReplacement = 17,
    BasePatchConflict = 18,
    ModConflict = 19,
    DuplicateExport = 20,
    OfflineModHooked = 21,
    NoSpecifiedApiVersion = 22,
    UnsupportedApiVersion = 23,
};

// A value outside the table reads "Unknown mod opening error: " and the number.
std::string mod_open_error_text(ModOpenError error);
// A value outside the table reads "Unknown mod loading error " and the number (no colon).
std::string mod_load_error_text(ModLoadError error);
// Has texts for the 24 values of the table only; any other value gets an empty text.
std::string code_mod_load_error_text(CodeModLoadError error);

} // namespace vexil::mods
