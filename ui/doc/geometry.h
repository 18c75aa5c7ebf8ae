// Points and the box of an element: content size with padding, border and margin edges.
// Layout fills the boxes; everything that asks where an element is reads them.
#pragma once

namespace zanth::doc {

struct Vec2 {
    float x = 0;
    float y = 0;
};

struct Size2i {
    int width = 0;
    int height = 0;
};

enum class BoxArea { margin, border, padding, content };

struct Edges {
    float top = 0;
    float right = 0;
    float bottom = 0;
    float left = 0;

    float horizontal() const { return left + right; }
    float vertical() const { return top + bottom; }
};

struct Box {
    Vec2 content;
    Edges padding;
    Edges border;
    Edges margin;

    // Width and height of one area.
    Vec2 size(BoxArea area) const {
        Vec2 s = content;
        if (area == BoxArea::content) return s;
        s.x += padding.left + padding.right;
        s.y += padding.top + padding.bottom;
        if (area == BoxArea::padding) return s;
        s.x += border.left + border.right;
        s.y += border.top + border.bottom;
        if (area == BoxArea::border) return s;
        s.x += margin.left + margin.right;
        s.y += margin.top + margin.bottom;
        return s;
    }

    // Where one area's top-left corner lies from the border box's top-left corner.
    Vec2 inset(BoxArea area) const {
        switch (area) {
        case BoxArea::margin:
            return {-margin.left, -margin.top};
        case BoxArea::border:
            return {0, 0};
        case BoxArea::padding:
            return {border.left, border.top};
        case BoxArea::content:
            return {border.left + padding.left, border.top + padding.top};
        }
        return {0, 0};
    }
};

} // namespace zanth::doc
