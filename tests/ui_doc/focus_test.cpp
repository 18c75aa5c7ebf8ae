// Focus, the tab set, boxes: Tab navigation with focus-visible, Left and Right along a line
// where the style sheet asks, switching tabs by click and by call, the element under a
// point, scrolling into view, the style hook.
#include "doc_fixture.h"
#include "ui/doc/controls.h"

#include <gtest/gtest.h>

namespace zanth::doc {
namespace focus_test {

using testing::DocTest;
using testing::place;

// Scroll containers and focus:none by class, as a style sheet would set them.
struct ClassStyles : StyleResolver {
    void compute(const Element& element, const ComputedValues* parent, ComputedValues& out) override {
        // The defaults fill the whole set of values first, and the class rules then replace single
        // ones. The other way round, the defaults would wipe them out.
        compute_default_values(element, parent, out);
        if (element.is_class_set("scroll")) out.overflow_y = Overflow::automatic;
        if (element.is_class_set("unfocusable")) out.focus = FocusProperty::none;
        // Makes a plain div a tab stop, which is how "row" gets into the Tab order below.
        if (element.is_class_set("stop")) out.tab_index = TabIndex::automatic;
        if (element.tag() == "button") out.cursor = "pointer";
    }
};

// Used by the Tab test and the tab set test. "in_b" lies in the panel that is not shown at first,
// and "skipped" is a button whose parent, not itself, refuses the focus.
const char* const tabbed_document = "<rml><body>"
                                    "<button id=\"first\"/>"
                                    "<div class=\"stop\" id=\"row\"><span id=\"text\">x</span></div>"
                                    "<tabset id=\"tabs\"><tab id=\"t0\">A</tab><tab id=\"t1\">B</tab>"
                                    "<panel id=\"p0\"><button id=\"in_a\"/></panel>"
                                    "<panel id=\"p1\"><button id=\"in_b\"/></panel></tabset>"
                                    "<div class=\"unfocusable\"><button id=\"skipped\"/></div>"
                                    "<button id=\"last\"/>"
                                    "</body></rml>";

TEST_F(DocTest, TabVisitsTabStopsInDocumentOrderWithVisibleFocus) {
    ClassStyles styles;
    context->set_style_resolver(&styles);
    Document* document = load(tabbed_document);
    ASSERT_NE(document, nullptr);
    document->show();
    std::vector<std::string> order;
    // There are six stops, so the seventh press shows the wrap back to "first". "in_b" is passed
    // over while its panel is hidden, and "skipped" because of the div around it.
    for (int i = 0; i < 7; ++i) {
        EXPECT_FALSE(context->process_key_down(Key::tab, 0));
        order.push_back(context->focus_element()->id());
        EXPECT_TRUE(context->focus_element()->is_pseudo_class_set("focus-visible"));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"first", "row", "t0", "t1", "in_a", "last", "first"}));
    // Shift reverses the order and wraps as well: from "first" it goes back to "last".
    context->process_key_down(Key::tab, modifier::shift);
    EXPECT_EQ(context->focus_element()->id(), "last");
    EXPECT_FALSE(by_id(*document, "skipped").focus()) << "focus: none refuses the focus";

    // Passing false focuses without the focus-visible class, although Tab had set it on this
    // element earlier. The old holder loses its focus class in the same step.
    by_id(*document, "first").focus(false);
    EXPECT_FALSE(by_id(*document, "first").is_pseudo_class_set("focus-visible"));
    EXPECT_FALSE(by_id(*document, "last").is_pseudo_class_set("focus"));
    // The resolver is a local and the context outlives it, so the context must let go of it before
    // the test returns.
    context->set_style_resolver(nullptr);
}

// Three laid-out rows of 30-pixel boxes 40 pixels apart; the first two ask for sideways moves.
TEST_F(DocTest, LeftAndRightMoveAlongTheLineWhereTheSheetAsks) {
    // The third row lacks the nav class, and the nav rule names buttons only, so the select in the
    // second row has no sideways rule of its own.
    files.texts["nav.rcss"] = ".row { display: flex; height: 40px; }"
                              " button, select { width: 100px; height: 30px; margin-right: 10px; }"
                              " .nav button { nav-left: auto; nav-right: auto; }";
    Document* document =
        load("<rml><head><link href=\"nav.rcss\"/></head><body>"
             "<div class=\"row nav\"><span>Label</span><button id=\"a0\"/><button id=\"a1\"/>"
             "<button id=\"a2\"/></div>"
             "<div class=\"row nav\"><button id=\"b0\"/><select id=\"s\"><option value=\"x\"/>"
             "<option value=\"y\"/></select><button id=\"b2\"/></div>"
             "<div class=\"row\"><button id=\"c0\"/><button id=\"c1\"/></div>"
             "</body></rml>");
    ASSERT_NE(document, nullptr);
    document->show();
    // Moves along a line depend on where the boxes lie, so the layout has to be done before the
    // first key.
    context->update();
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(system.warnings.empty()) << system.warnings.front();
    // Returns the id focused after the key, along with the context's result, where true means that
    // nobody used the key. The update in between brings styles and boxes up to date for the next
    // press.
    const auto press = [&](Key key) {
        bool unused = context->process_key_down(key, 0);
        context->update();
        return std::pair(context->focus_element()->id(), unused);
    };
    by_id(*document, "a0").focus(false);
    EXPECT_EQ(press(Key::right), std::pair(std::string("a1"), false));
    EXPECT_TRUE(by_id(*document, "a1").is_pseudo_class_set("focus-visible"));
    EXPECT_EQ(press(Key::right), std::pair(std::string("a2"), false));
    EXPECT_EQ(press(Key::right), std::pair(std::string("a2"), true))
        << "the row's end; b2 lies on another line";
    // This press goes from "a2" to "a1" and its result is not checked. The next one reaches "a0".
    press(Key::left);
    EXPECT_EQ(press(Key::left), std::pair(std::string("a0"), false));
    EXPECT_EQ(press(Key::left), std::pair(std::string("a0"), true)) << "the label is no tab stop";

    by_id(*document, "b2").focus(false);
    // Both "s" and "b0" lie to the left of "b2". The closer one wins.
    EXPECT_EQ(press(Key::left), std::pair(std::string("s"), false)) << "the nearest stop to the left";
    // The focus stays put but the key counts as used, because the select steps from "x" to "y".
    // That sets it apart from the end of a row, where the result is true.
    EXPECT_EQ(press(Key::right), std::pair(std::string("s"), false)) << "a select takes the key itself";
    EXPECT_EQ(by_id(*document, "s").value(), "y");

    by_id(*document, "c0").focus(false);
    EXPECT_EQ(press(Key::right), std::pair(std::string("c0"), true)) << "no nav-right on this line";
}

TEST_F(DocTest, TabSetSwitchesByClickAndByCall) {
    Document* document = load(tabbed_document);
    ASSERT_NE(document, nullptr);
    document->show();
    auto& tabs = dynamic_cast<TabSet&>(by_id(*document, "tabs"));
    std::vector<int> changes;
    struct TabChange : EventListener {
        explicit TabChange(std::vector<int>& c) : out(c) {}
        // The fallback of -1 is no valid tab, so an event without the parameter would fail the
        // comparison.
        void process_event(Event& e) override { out.push_back(e.parameter<int>("tab_index", -1)); }
        std::vector<int>& out;
    } listener(changes);
    tabs.add_event_listener("tabchange", &listener);

    EXPECT_TRUE(by_id(*document, "t0").is_pseudo_class_set("selected"));
    EXPECT_FALSE(by_id(*document, "in_b").is_visible(true));
    place(*document, 0, 0, 1280, 720);
    place(tabs, 0, 100, 600, 400);
    place(tabs.tabs(), 0, 100, 600, 40);
    place(by_id(*document, "t0"), 0, 100, 100, 40);
    place(by_id(*document, "t1"), 100, 100, 100, 40);
    // The point lies in the second tab, which covers 100..200 by 100..140, and outside the first,
    // which ends at 100.
    context->process_mouse_move(150, 110, 0);
    context->process_mouse_button_down(mouse_button::left, 0);
    context->process_mouse_button_up(mouse_button::left, 0);
    EXPECT_EQ(tabs.active_tab(), 1);
    EXPECT_TRUE(by_id(*document, "in_b").is_visible(true));
    EXPECT_FALSE(by_id(*document, "in_a").is_visible(true));
    EXPECT_TRUE(by_id(*document, "t1").is_pseudo_class_set("selected"));

    tabs.set_active_tab(0);
    // With two tabs the valid indexes are 0 and 1. Both 2 and -1 are ignored: the active tab stays
    // 0 and no event is sent, so the list holds just the click's 1 and the first call's 0.
    tabs.set_active_tab(2);
    tabs.set_active_tab(-1);
    EXPECT_EQ(tabs.active_tab(), 0);
    EXPECT_EQ(changes, (std::vector<int>{1, 0}));
    context->unload_all_documents();
}

TEST_F(DocTest, ElementAtAPointTakesTheTopmostShownDocumentAndClipsScrolledContent) {
    ClassStyles styles;
    context->set_style_resolver(&styles);
    Document* under = load("<rml><body><div id=\"under\"/></body></rml>");
    Document* over =
        load("<rml><body><div id=\"list\" class=\"scroll\"><button id=\"item\"/></div></body></rml>");
    ASSERT_TRUE(under && over);
    place(by_id(*under, "under"), 0, 0, 500, 500);
    Element& list = by_id(*over, "list");
    // The list shows 100..200 down the page while its item lies at 250..300, wholly below the
    // visible part. The element of the other document covers both.
    place(list, 100, 100, 200, 100);
    place(by_id(*over, "item"), 100, 250, 200, 50);
    under->show();
    // Shown last, so it lies on top: at 150, 150 both documents have a box and this one's list is
    // hit.
    over->show();
    EXPECT_EQ(context->element_at_point({150, 150}), &list);
    EXPECT_EQ(context->element_at_point({150, 260}), &by_id(*under, "under")) << "clipped by the scroll box";
    over->hide();
    EXPECT_EQ(context->element_at_point({150, 150}), &by_id(*under, "under"));
    EXPECT_EQ(context->element_at_point({900, 900}), nullptr);

    over->show();
    context->process_mouse_move(150, 150, 0);
    // Content 200 high in a box of 100 leaves 100 to scroll. The item's bottom at 300 has to come
    // up to the list's bottom at 200, which uses all of it, and the item's top moves from 250 to
    // 150.
    list.set_scroll_size({200, 200});
    Element& item = by_id(*over, "item");
    item.scroll_into_view();
    EXPECT_EQ(list.scroll_offset().y, 100) << "nearest: the bottom edges meet";
    EXPECT_EQ(item.absolute_offset().y, 150);
    EXPECT_EQ(context->element_at_point({150, 160}), &item);
    item.scroll_into_view();
    EXPECT_EQ(list.scroll_offset().y, 100) << "already in view: nothing moves";
    list.set_scroll_offset({0, 1000});
    EXPECT_EQ(list.scroll_offset().y, 100) << "scrolling stops at the end";

    // After the scroll the item covers 150..200, so the mouse is now on a button, and the style
    // hook gives buttons the pointer cursor.
    context->process_mouse_move(150, 180, 0);
    EXPECT_EQ(system.cursors.back(), "pointer");
    // A negative step scrolls up, here by 48 pixels, from 100 to 52. False again means that the
    // input was taken.
    EXPECT_FALSE(context->process_mouse_wheel(0, -1, 0));
    EXPECT_EQ(list.scroll_offset().y, 52);
    context->set_style_resolver(nullptr);
}

} // namespace focus_test
} // namespace zanth::doc
