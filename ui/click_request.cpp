// The control console's click on an element of the settings document: the element is scrolled into
// view and clicked at its centre through SDL's event queue, converted from framebuffer pixels to the
// window points SDL reports, so it is routed like a real click.
#include "ui/menu_host.h"
#include "ui/menu_services.h"

#include "ui/doc/document.h"

#include <cstdio>

namespace zanth::ui {

void resolve_click_request(MenuHost& host, const std::string& id, const WindowScale& scale) {
    doc::Element* element = host.settings_doc->element_by_id(id);
    if (element == nullptr) {
        std::printf("[zanth-ui] click: no element #%s\n", id.c_str());
        std::fflush(stdout);
        return;
    }
    element->scroll_into_view(doc::ScrollAlign::nearest, doc::ScrollAlign::nearest);
    const doc::Vec2 offset = element->absolute_offset(doc::BoxArea::border);
    const doc::Vec2 size = element->box().size(doc::BoxArea::border);
    const float centre_x = offset.x + size.x / 2.0f;
    const float centre_y = offset.y + size.y / 2.0f;
    const int x = static_cast<int>(static_cast<float>(scale.points_width) * centre_x /
                                   static_cast<float>(scale.pixels_width));
    const int y = static_cast<int>(static_cast<float>(scale.points_height) * centre_y /
                                   static_cast<float>(scale.pixels_height));
    std::printf("[zanth-ui] click #%s at %d,%d (window points)\n", id.c_str(), x, y);
    std::fflush(stdout);
    push_click(x, y);
}

} // namespace zanth::ui
