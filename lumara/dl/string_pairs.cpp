/*
 * Builds the two string pair types from views, converting the filter's texts from UTF-8 to UTF-16
 * and copying both strings of a StringPair.
 */
#include "lumara/dl/string_pairs.h"

#include "platform/utf16.h"

namespace Lumara {

FileDialogFilter::FileDialogFilter(std::string_view descriptionText, std::string_view extensionList)
    : description(win32::Utf8ToUtf16(descriptionText)), extensions(win32::Utf8ToUtf16(extensionList)) {}

StringPair makeStringPair(std::u16string_view wide, std::string_view text) {
    return {std::u16string(wide), std::string(text)};
}

} // namespace Lumara
