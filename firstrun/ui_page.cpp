/*
 * Moves its by-value arguments into the page and leaves detail, hint and buttons empty.
 */
#include "firstrun/ui_page.h"

#include <utility>

namespace zanth::ui {

Page::Page(std::string page_id, std::string page_title, uint32_t page_kind, std::string page_text)
    : id(std::move(page_id)), title(std::move(page_title)), kind(page_kind), text(std::move(page_text)) {}

} // namespace zanth::ui
