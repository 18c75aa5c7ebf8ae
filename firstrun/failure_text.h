// Splits a failure text into the sentence a page shows as its text and the rest, shown
// as the page's detail.
#pragma once

#include <string>
#include <string_view>

namespace zanth::firstrun {

// `first` is the text up to the first line break; `rest` what follows it, without the
// spaces and line breaks at its end (empty when the text has no line break).
void split_first_line(std::string_view text, std::string& first, std::string& rest);

} // namespace zanth::firstrun
