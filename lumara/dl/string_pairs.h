// Pairs of strings the renderer's developer dialogs take: a file dialog's filter (description and
// extension list as wide strings) and a wide string kept with a narrow one.
#pragma once

#include <string>
#include <string_view>

namespace Lumara {

struct FileDialogFilter {
    // Both UTF-8; ill-formed text throws win32::Utf8ConversionException.
    FileDialogFilter(std::string_view descriptionText, std::string_view extensionList);

    std::u16string description;
    std::u16string extensions;
};

struct StringPair {
    std::u16string wide;
    std::string text;
};

StringPair makeStringPair(std::u16string_view wide, std::string_view text);

} // namespace Lumara
