// Layout against boxes worked out by hand: blocks with padding, borders and margins,
// percentages, flex rows and columns, positioned boxes, inline blocks on a line, the
// range's track and bar, and a scroll container after scroll_into_view.
#include "doc_fixture.h"
#include "ui/doc/controls.h"

#include <gtest/gtest.h>

namespace zanth::doc {
namespace layout_test {

using testing::DocTest;

// Positions are measured from the context's corner, not from the parent, so a nested box includes
// the offsets of its ancestors.
struct Expected {
    const char* id;
    float x, y, width, height; // border box in context pixels
};

// One body with its sheet. Only the boxes listed are checked, so a container can be left out when
// its children say enough.
struct LayoutCase {
    const char* name;
    const char* body;
    const char* sheet;
    std::vector<Expected> boxes;
};

class LayoutTest : public DocTest {
protected:
    // The sheet's text must be in place before the load, which reads it through the link. Every
    // call reuses the same file name, so the tests count on the text being read anew each time.
    // The update gives the boxes their sizes. A failed load returns null, which callers have to
    // check where it matters.
    Document* laid_out(const std::string& body, const std::string& sheet) {
        files.texts["layout.rcss"] = sheet;
        Document* document =
            load("<rml><head><link href=\"layout.rcss\"/></head><body>" + body + "</body></rml>");
        if (document) document->show();
        context->update();
        return document;
    }
    // Offset and size both use the border area: padding and border count, margins do not. The
    // checks are not fatal, so one wrong box reports all of its wrong numbers together.
    void expect_box(Document& document, const Expected& e) {
        Element& element = by_id(document, e.id);
        Vec2 at = element.absolute_offset(BoxArea::border);
        Vec2 size = element.box().size(BoxArea::border);
        EXPECT_FLOAT_EQ(at.x, e.x) << "#" << e.id << " x";
        EXPECT_FLOAT_EQ(at.y, e.y) << "#" << e.id << " y";
        EXPECT_FLOAT_EQ(size.x, e.width) << "#" << e.id << " width";
        EXPECT_FLOAT_EQ(size.y, e.height) << "#" << e.id << " height";
    }
};

TEST_F(LayoutTest, BoxesComputedByHand) {
    // Sizes in the sheets are content sizes: 100 wide with padding 5 and border 2 on both sides
    // gives 114. In the growing row, 600 less 350 of items and two gaps of 10 leaves 230, so b
    // becomes 280. In the shrinking row, 100 too many are shared 300 to 100, which takes 75 from a
    // and 25 from b. With space-between, the 10-pixel margin keeps b's right edge at 490, so it
    // starts at 440.
    const std::vector<LayoutCase> cases = {
        {"block with margin, border and padding",
         "<div id=\"a\"/>",
         "#a { width: 100px; height: 50px; padding: 5px; border: 2px #fff; margin: 10px; }",
         {{"a", 10, 10, 114, 64}}},
        {"blocks stack by their margin boxes (margins do not collapse)",
         "<div id=\"a\"/><div id=\"b\"/>",
         "#a { height: 20px; margin-bottom: 5px; } #b { height: 30px; margin-top: 7px; padding: 1px; }",
         {{"a", 0, 0, 1280, 20}, {"b", 0, 32, 1280, 32}}},
        {"percentages of the containing block",
         "<div id=\"p\"><div id=\"c\"/></div>",
         "#p { width: 400px; height: 200px; padding: 10px; } #c { width: 50%; height: 25%; padding-left: "
         "10%; }",
         {{"p", 0, 0, 420, 220}, {"c", 10, 10, 240, 50}}},
        {"auto margins centre a block; body padding moves it",
         "<div id=\"a\"/>",
         "body { padding: 20px 0; } #a { width: 280px; height: 10px; margin: 0 auto; }",
         {{"a", 500, 20, 280, 10}}},
        {"min and max clamp",
         "<div id=\"a\"/><div id=\"b\"/>",
         "#a { width: 50px; min-width: 80px; height: 5px; } #b { max-width: 300px; min-height: 12px; }",
         {{"a", 0, 0, 80, 5}, {"b", 0, 5, 300, 12}}},
        {"flex row: fixed widths, one grows into the rest, gap between",
         "<div id=\"row\"><div id=\"a\"/><div id=\"b\"/><div id=\"c\"/></div>",
         "#row { display: flex; width: 600px; gap: 10px; } #a { width: 100px; height: 40px; }"
         " #b { width: 50px; flex-grow: 1; } #c { width: 200px; height: 20px; }",
         {{"row", 0, 0, 600, 40}, {"a", 0, 0, 100, 40}, {"b", 110, 0, 280, 40}, {"c", 400, 0, 200, 20}}},
        {"flex row: space-between, centred across",
         "<div id=\"row\"><div id=\"a\"/><div id=\"b\"/></div>",
         "#row { display: flex; width: 500px; height: 60px; justify-content: space-between; align-items: "
         "center; }"
         " #a { width: 100px; height: 20px; } #b { width: 50px; height: 40px; margin-right: 10px; }",
         {{"a", 0, 20, 100, 20}, {"b", 440, 10, 50, 40}}},
        {"flex row: items shrink by their size when too wide",
         "<div id=\"row\"><div id=\"a\"/><div id=\"b\"/></div>",
         "#row { display: flex; width: 300px; } #a { width: 300px; height: 5px; } #b { width: 100px; height: "
         "5px; }",
         {{"a", 0, 0, 225, 5}, {"b", 225, 0, 75, 5}}},
        {"flex column: fixed height, one grows, end alignment across",
         "<div id=\"col\"><div id=\"a\"/><div id=\"b\"/></div>",
         "#col { display: flex; flex-direction: column; width: 200px; height: 300px; align-items: flex-end;"
         " padding: 10px; } #a { width: 50px; height: 100px; } #b { width: 80px; height: 20px; flex-grow: 1; "
         "}",
         {{"col", 0, 0, 220, 320}, {"a", 160, 10, 50, 100}, {"b", 130, 110, 80, 200}}},
        {"relative and absolute placement",
         "<div id=\"frame\"><div id=\"rel\"/><div id=\"abs\"/></div>",
         "#frame { position: relative; width: 300px; height: 200px; margin-left: 40px; border: 5px #fff; }"
         " #rel { position: relative; left: 7px; top: 3px; height: 10px; }"
         " #abs { position: absolute; right: 10px; bottom: 20px; width: 30px; height: 40px; }",
         {{"rel", 52, 8, 300, 10}, {"abs", 40 + 5 + 300 - 10 - 30, 5 + 200 - 20 - 40, 30, 40}}},
        {"inline blocks sit side by side and wrap",
         "<div id=\"line\"><button id=\"a\"/><button id=\"b\"/><button id=\"c\"/></div>",
         "#line { width: 250px; line-height: 0; } button { width: 100px; height: 30px; }",
         {{"a", 0, 0, 100, 30}, {"b", 100, 0, 100, 30}, {"c", 0, 30, 100, 30}}},
    };
    for (const LayoutCase& c : cases) {
        // Adds the case's name to each failure below, since the same ids come back in case after
        // case.
        SCOPED_TRACE(c.name);
        Document* document = laid_out(c.body, c.sheet);
        // Fatal for the whole test: a document that does not load also ends the cases after it.
        ASSERT_NE(document, nullptr);
        for (const Expected& e : c.boxes) expect_box(*document, e);
        // Removes the document before the next case, so that only one is laid out at a time.
        context->unload_document(*document);
    }
    // Checked once after the loop, so a warning from any of the cases fails the test, and the
    // first one is printed.
    EXPECT_TRUE(system.warnings.empty()) << system.warnings.front();
}

TEST_F(LayoutTest, DpBoxesFollowTheRatio) {
    for (float ratio : {1.0f, 2.0f}) {
        // The ratio is set before the document is loaded and laid out. At 2 the 100dp width
        // becomes 200 pixels and the 5dp margin 10, so offsets scale along with sizes.
        context->set_dp_ratio(ratio);
        Document* document = laid_out("<div id=\"a\"/>", "#a { width: 100dp; height: 20dp; margin: 5dp; }");
        expect_box(*document, {"a", 5 * ratio, 5 * ratio, 100 * ratio, 20 * ratio});
        context->unload_document(*document);
    }
}

TEST_F(LayoutTest, RangeTrackFillsTheInputAndTheBarFollowsTheValue) {
    Document* document =
        laid_out("<input id=\"r\" type=\"range\" min=\"0\" max=\"200\" value=\"50\"/>",
                 "#r { width: 400px; height: 10px; padding: 2px; } slidertrack { padding: 0 20px; }");
    // A cast to a reference throws if the element is of another type, so the test fails here and
    // not on a bad pointer further down.
    auto& range = dynamic_cast<InputRange&>(by_id(*document, "r"));
    Element& track = *range.child(0);
    Element& bar = *range.child(1);
    ASSERT_EQ(track.tag(), "slidertrack");
    // The input's padding of 2 and the track's own 20 put the track's content at 22. Its width is
    // the input's 400 less 20 on each side, 360.
    EXPECT_FLOAT_EQ(track.absolute_offset(BoxArea::content).x, 22);
    EXPECT_FLOAT_EQ(track.box().content.x, 360);
    EXPECT_FLOAT_EQ(bar.absolute_offset(BoxArea::border).x, 22);
    // The value 50 in a range of 0 to 200 is a quarter, and a quarter of the track's 360 is 90.
    // The bar starts where the track's content starts and takes its height from the input's
    // content, not from the padding around it.
    EXPECT_FLOAT_EQ(bar.box().size(BoxArea::border).x, 90);
    EXPECT_FLOAT_EQ(bar.box().size(BoxArea::border).y, 10);
    // The bar gets its new size in the next layout, hence the update. With 150 of 200 it covers
    // three quarters of 360, which is 270.
    range.set_number(150, false);
    context->update();
    EXPECT_FLOAT_EQ(bar.box().size(BoxArea::border).x, 270);
}

TEST_F(LayoutTest, ScrollContainerAfterScrollIntoView) {
    std::string items;
    for (int i = 0; i < 5; ++i) items += "<div class=\"item\" id=\"i" + std::to_string(i) + "\"/>";
    Document* document =
        laid_out("<div id=\"list\">" + items + "</div>",
                 "#list { height: 100px; width: 300px; padding: 10px; overflow-y: auto; margin-top: 50px; }"
                 " .item { height: 40px; }");
    Element& list = by_id(*document, "list");
    // Five items of 40 make 200, and the padding above and below adds 20. The list shows 120 of
    // these 220, its height with padding, so it overflows and gets a bar.
    EXPECT_FLOAT_EQ(list.scroll_size().y, 220) << "five items and the padding";
    EXPECT_TRUE(list.has_vertical_scrollbar());
    EXPECT_FLOAT_EQ(by_id(*document, "i0").box().size(BoxArea::border).x, 300 - 8)
        << "the bar takes its width";

    // i3 spans 130..170 of the content (from the padding box's top): nearest alignment
    // scrolls just enough to show its bottom, 170 - 120.
    by_id(*document, "i3").scroll_into_view(ScrollAlign::nearest, ScrollAlign::nearest);
    EXPECT_FLOAT_EQ(list.scroll_offset().y, 50);
    // The list starts at 50 and the item 130 into its content. Less the scroll of 50, that puts it
    // at 130 in the context. Its width of 292 is what the scrollbar leaves of 300.
    expect_box(*document, {"i3", 10, 50 + 130 - 50, 292, 40});
    // Back up to the first: its border box's top shows, the padding above it need not.
    by_id(*document, "i0").scroll_into_view(ScrollAlign::nearest, ScrollAlign::nearest);
    // The first item starts 10 into the content, behind the padding. Nearest alignment stops as
    // soon as its top edge shows, so the offset ends at 10 and not at 0.
    EXPECT_FLOAT_EQ(list.scroll_offset().y, 10);
    // To the last (170..210): scrolled by 90, the most there is.
    by_id(*document, "i4").scroll_into_view(ScrollAlign::nearest, ScrollAlign::nearest);
    // The last item ends at 210 and the list shows 120, so 90 brings its bottom edge into view.
    EXPECT_FLOAT_EQ(list.scroll_offset().y, 90);
    // Hit testing follows the scroll and stops at the container's edge: i1 now lies at
    // 50 + 10 + 40 - 90 = 10..50, above the list, where the body is hit instead.
    EXPECT_EQ(context->element_at_point({20, 165}), &by_id(*document, "i4"));
    EXPECT_EQ(context->element_at_point({20, 45}), document);
}

TEST_F(LayoutTest, OpenSelectListIsHitBeforeWhatLiesUnderIt) {
    // The closed select is 20 high and "below" covers 20..120, so the point used here, 30 down,
    // belongs to "below" until the list opens over it.
    Document* document =
        laid_out("<select id=\"s\"><option id=\"o1\" value=\"1\"/><option id=\"o2\" "
                 "value=\"2\"/></select><div id=\"below\"/>",
                 "select { display: block; width: 100px; height: 20px; padding: 0; border-width: 0; }"
                 " option { height: 20px; padding: 0; } #below { height: 100px; }");
    auto& select = dynamic_cast<Select&>(by_id(*document, "s"));
    EXPECT_EQ(context->element_at_point({10, 30}), &by_id(*document, "below"));
    select.set_open(true);
    context->update();
    // The options hang directly under the select, at 20..40 and 40..60. The point at 30 is then in
    // the first one, although "below" keeps its box and comes later in the document.
    expect_box(*document, {"o2", 0, 40, 100, 20});
    EXPECT_EQ(context->element_at_point({10, 30}), &by_id(*document, "o1"));
    // Once closed, the options must give up their place in hit testing too, or they would go on
    // hiding what lies under them.
    select.set_open(false);
    context->update();
    EXPECT_EQ(context->element_at_point({10, 30}), &by_id(*document, "below"));
}

TEST_F(LayoutTest, NestingThatWouldLayOutForeverIsCutShortWithAWarning) {
    // Every scroll container that finds it overflows lays its content out again, narrower
    // by the bar: 2^40 boxes unguarded.
    std::string open, close;
    // Padding makes each div 11 high inside a parent with 10 of content height, so every level
    // that holds another one overflows and asks for a second pass. Two passes per level is what
    // doubles the work with each step down.
    for (int i = 0; i < 40; ++i) {
        open += "<div>";
        close += "</div>";
    }
    Document* document = laid_out("<div id=\"top\">" + open + "<div id=\"leaf\"/>" + close + "</div>",
                                  "div { overflow-y: auto; height: 10px; padding-bottom: 1px; }");
    // Even when cut short, the layout must leave a usable document. Reaching this line at all
    // shows that it came to an end.
    ASSERT_NE(document, nullptr);
    // Fatal, because back() on an empty list is undefined. Only the last warning is searched for
    // the text.
    ASSERT_FALSE(system.warnings.empty());
    EXPECT_NE(system.warnings.back().find("layout stopped"), std::string::npos) << system.warnings.back();
}

} // namespace layout_test
} // namespace zanth::doc
