// Style sheets: which rule wins (selectors, specificity, source order, the style attribute,
// the engine's defaults), inheritance of colour and font, "dp" and "em", and the warnings
// a sheet outside the subset gets.
#include "doc_fixture.h"

#include <gtest/gtest.h>

namespace zanth::doc {
namespace style_test {

using testing::DocTest;

// Each test hands a body and a sheet to styled(), shows the document and reads the outcome from
// computed() of an element looked up by its id. Sheets live in the fixture's file table under the
// one name that the generated link asks for, so a later call in the same test overwrites the
// earlier sheet. Where several rules compete, each sets a different value of one colour channel,
// so the number read back names the winner. Warnings gather in the fixture's system over a whole
// test and are searched as text.
class StyleTest : public DocTest {
protected:
    // The sheet is stored before load(), because loading is what follows the link. The body is
    // pasted in as it stands, so it has to be well-formed markup by itself.
    Document* styled(const std::string& body, const std::string& sheet) {
        files.texts["style.rcss"] = sheet;
        return load("<rml><head><link href=\"style.rcss\"/></head><body>" + body + "</body></rml>");
    }
};

// One sheet tried on the shared body. A red of 0xff means that no rule of the sheet reached the
// target and its colour stayed at the default.
struct WinnerCase {
    const char* name;
    const char* sheet;
    const char* target; // element id
    std::uint8_t red;   // the winning colour's red channel
};

TEST_F(StyleTest, SelectorMatchingSpecificityAndSourceOrder) {
    // The nesting is what the combinator rows rely on: "near", "check" and "styled" are children
    // of "outer", while "deep" sits inside "para" and so is a grandchild.
    const std::string body =
        "<div id=\"outer\" class=\"box wide\"><p id=\"para\" class=\"note\"><span id=\"deep\" "
        "class=\"x\">a</span></p>"
        "<span id=\"near\" class=\"x\">b</span><input id=\"check\" type=\"checkbox\" checked=\"\"/>"
        "<div id=\"styled\" class=\"x\" style=\"color: #090000\">c</div></div>";
    // In rows with two rules the expected winner mostly stands first, so source order alone would
    // give the other answer. The equal specificity row turns this round: both rules are .x, and
    // the second one's 2 has to replace the 1.
    const std::vector<WinnerCase> cases = {
        {"tag", "span { color: #010000; }", "near", 1},
        {"universal", "* { color: #010000; }", "para", 1},
        {"id beats a later tag", "#near { color: #020000; } span { color: #010000; }", "near", 2},
        {"class beats a later tag", ".x { color: #020000; } span { color: #010000; }", "near", 2},
        {"equal specificity: the later rule", ".x { color: #010000; } .x { color: #020000; }", "near", 2},
        {"two classes beat one", "div.box.wide { color: #030000; } div.box { color: #010000; }", "outer", 3},
        {"descendant reaches a grandchild", "#outer span { color: #040000; }", "deep", 4},
        {"child does not reach a grandchild", "#outer > span { color: #040000; }", "deep", 0xff},
        {"child reaches a child", "#outer > span { color: #040000; }", "near", 4},
        {"chain of combinators", "div > p .x { color: #050000; }", "deep", 5},
        {"attribute with a value", "input[type=checkbox] { color: #060000; }", "check", 6},
        {"attribute with another value", "input[type=range] { color: #060000; }", "check", 0xff},
        {"pseudo-class :checked", "input:checked { color: #070000; }", "check", 7},
        {"pseudo-class not set", "span:hover { color: #070000; }", "near", 0xff},
        {"style attribute beats an id", "#styled { color: #010000; }", "styled", 9},
        {"rule list", "p, #near { color: #080000; }", "near", 8},
        {"a bad selector leaves its neighbours", "span:first-child, #near { color: #080000; }", "near", 8},
    };
    for (const WinnerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Document* document = styled(body, c.sheet);
        ASSERT_NE(document, nullptr);
        document->show();
        EXPECT_EQ(by_id(*document, c.target).computed().colour.r, c.red);
        // Unloading waits until the colour has been read, since by_id() gives a reference to an
        // element of this document.
        context->unload_document(*document);
    }
}

// No time is measured here: a matcher that tried each choice of 40 ancestors out of 60 would face
// about 4.2e15 of them, and the test would simply not end.
TEST_F(StyleTest, LongDescendantChainsOnDeepTreesMatchWithoutBlowingUp) {
    std::string open, close;
    // With rml, body and the span the tree is 63 elements deep, just under the 64 that
    // xml_reader_test.cpp shows the reader's default limits accept.
    for (int i = 0; i < 60; ++i) {
        open += "<div>";
        close += "</div>";
    }
    std::string chain;
    for (int i = 0; i < 40; ++i) chain += "div ";
    // The first can never match (there is no p) but tries every way up the 60 ancestors.
    Document* document =
        styled(open + "<span id=\"s\">x</span>" + close,
               chain + "p span { color: #010000; }\n" + chain + "span { background-color: #020000; }");
    document->show();
    EXPECT_EQ(by_id(*document, "s").computed().colour.r, 0xff);
    // The second rule needs 40 nested divs above the span and finds 60, so it must match. This
    // also shows that the long chain was parsed and not dropped, which the untouched colour above
    // could not tell.
    EXPECT_EQ(by_id(*document, "s").computed().background_colour.r, 2);
}

// The four pseudo-class rules have equal specificity, so among those that match the last one in
// the sheet wins. States are only added, never taken away, and each step therefore moves the blue
// channel up by one. The document is not loaded again, so computed() has to follow each change of
// state.
TEST_F(StyleTest, PseudoClassesFollowTheElementsState) {
    Document* document =
        styled("<button id=\"b\">go</button>", "button { background-color: #000001; }\n"
                                               "button:hover { background-color: #000002; }\n"
                                               "button:focus { background-color: #000003; }\n"
                                               "button:focus-visible { background-color: #000004; }\n"
                                               "button:active { background-color: #000005; }\n");
    document->show();
    Element& button = by_id(*document, "b");
    EXPECT_EQ(button.computed().background_colour.b, 1);
    button.set_pseudo_class("hover", true);
    EXPECT_EQ(button.computed().background_colour.b, 2);
    // Focus without the visible flag matches :focus but not :focus-visible. Hover is still set and
    // loses only by source order.
    button.focus(false);
    EXPECT_EQ(button.computed().background_colour.b, 3);
    // Focusing the same button again with true has to add :focus-visible even though it already
    // holds the focus.
    button.focus(true);
    EXPECT_EQ(button.computed().background_colour.b, 4);
    button.set_pseudo_class("active", true);
    EXPECT_EQ(button.computed().background_colour.b, 5);
}

// The two ranges differ only in their id, and the sheet names just one of them. The other is the
// control: it keeps the default width, so the 50 can only come from the document's rule.
TEST_F(StyleTest, DocumentSheetsOutrankTheEngineDefaults) {
    // The engine's default sheet sizes a range with an attribute selector; a plain tag rule of
    // the document still wins.
    Document* document =
        styled("<input id=\"r\" type=\"range\"/><input id=\"plain\" type=\"range\"/>", "#r { width: 50px; }");
    document->show();
    EXPECT_EQ(by_id(*document, "r").computed().width.value, 50);
    EXPECT_EQ(by_id(*document, "plain").computed().width.value, 120) << "the engine's 120dp at ratio 1";
}

// No rule names the child, so whatever it shows comes from the parent or from the initial values.
TEST_F(StyleTest, ColourAndFontInheritBoxPropertiesDoNot) {
    Document* document =
        styled("<div id=\"parent\"><p id=\"child\">text</p></div>",
               "#parent { color: #102030; font-family: Lato; font-size: 20px; font-weight: bold;"
               " font-style: italic; text-align: center; line-height: 30px;"
               " background-color: #ff0000; padding: 4px; width: 100px; }");
    document->show();
    const ComputedValues& child = by_id(*document, "child").computed();
    EXPECT_EQ(child.colour, (Colour{0x10, 0x20, 0x30, 255}));
    EXPECT_EQ(child.font_family, "Lato");
    EXPECT_EQ(child.font_size, 20);
    EXPECT_EQ(child.font_weight, 700);
    EXPECT_EQ(child.font_style, FontStyle::italic);
    EXPECT_EQ(child.text_align, TextAlign::center);
    EXPECT_EQ(child.line_height_px(), 30);
    // An alpha of 0 is the transparent initial background; the parent's opaque red would give 255.
    EXPECT_EQ(child.background_colour.a, 0);
    EXPECT_EQ(child.padding[0].value, 0);
    EXPECT_TRUE(child.width.is_auto());
    // The text node is a child of the paragraph with computed values of its own, so the colour has
    // to pass down two levels to reach it.
    const Element& text = *by_id(*document, "child").child(0);
    ASSERT_TRUE(text.is_text());
    EXPECT_EQ(text.computed().colour, child.colour);
}

// The ratio changes while the document is shown, and the same elements must give new lengths
// without a reload.
TEST_F(StyleTest, DpScalesWithTheContextsRatioAndEmWithTheFont) {
    Document* document = styled("<div id=\"outer\"><div id=\"inner\">x</div></div>",
                                "#outer { font-size: 10dp; width: 100dp; border-width: 1dp; }\n"
                                "#inner { font-size: 1.5em; padding-left: 2em; margin-top: 50%; }");
    document->show();
    struct Expect {
        float ratio, outer_font, outer_width, border, inner_font, inner_padding;
    };
    // At ratio 2 the outer font is 10dp * 2 = 20. The inner font is 1.5em of its parent's size,
    // 1.5 * 20 = 30, and its padding is 2em of its own size, 2 * 30 = 60. Taking the padding from
    // the parent's font would give 40.
    for (const Expect& e : {Expect{1.0f, 10, 100, 1, 15, 30}, Expect{2.0f, 20, 200, 2, 30, 60}}) {
        context->set_dp_ratio(e.ratio);
        const ComputedValues& outer = by_id(*document, "outer").computed();
        const ComputedValues& inner = by_id(*document, "inner").computed();
        EXPECT_FLOAT_EQ(outer.font_size, e.outer_font) << e.ratio;
        EXPECT_FLOAT_EQ(outer.width.value, e.outer_width) << e.ratio;
        EXPECT_FLOAT_EQ(outer.border_width[3], e.border) << e.ratio;
        EXPECT_FLOAT_EQ(inner.font_size, e.inner_font) << e.ratio;
        EXPECT_FLOAT_EQ(inner.padding[3].value, e.inner_padding) << e.ratio;
        // A percentage stays a percentage in the computed values and is not turned into pixels
        // here.
        EXPECT_EQ(inner.margin[0].unit, Length::Unit::percent);
    }
}

// Sides are indexed top, right, bottom, left, as in the CSS shorthands, so index 3 is the left
// one.
TEST_F(StyleTest, ValuesAndShorthandsParse) {
    Document* document = styled(
        "<div id=\"a\">x</div>",
        "#a { margin: 1px 2px 3px; padding: 4px 5px; border: 2px solid #abc; border-left: 3px rgba(1, 2, 3, "
        "0.5);"
        " overflow: hidden auto; gap: 6px; flex: 2; display: flex; flex-direction: column; position: "
        "relative;"
        " left: 7px; max-width: none; opacity: 0.25; justify-content: space-between; align-items: center; }");
    document->show();
    const ComputedValues& v = by_id(*document, "a").computed();
    EXPECT_EQ(v.margin[0].value, 1);
    EXPECT_EQ(v.margin[1].value, 2);
    EXPECT_EQ(v.margin[2].value, 3);
    // Three margin values stand for top, both sides and bottom, so the left side repeats the
    // second value, 2.
    EXPECT_EQ(v.margin[3].value, 2);
    EXPECT_EQ(v.padding[1].value, 5);
    EXPECT_EQ(v.padding[2].value, 4);
    EXPECT_EQ(v.border_width[0], 2);
    // border-left comes after border in the same rule and replaces the left side only; the top
    // keeps its 2.
    EXPECT_EQ(v.border_width[3], 3);
    EXPECT_EQ(v.border_colour[0], (Colour{0xaa, 0xbb, 0xcc, 255}));
    // An alpha of 0.5 is 127.5 on the 0 to 255 scale and is rounded up to 128.
    EXPECT_EQ(v.border_colour[3], (Colour{1, 2, 3, 128}));
    EXPECT_EQ(v.overflow_x, Overflow::hidden);
    EXPECT_EQ(v.overflow_y, Overflow::automatic);
    EXPECT_EQ(v.row_gap, 6);
    EXPECT_EQ(v.flex_grow, 2);
    EXPECT_EQ(v.display, Display::flex);
    EXPECT_EQ(v.flex_direction, FlexDirection::column);
    EXPECT_EQ(v.position, Position::relative);
    EXPECT_EQ(v.offsets[3].value, 7);
    // "none" for a maximum is stored as auto, so code that reads max_width has to take auto as no
    // limit.
    EXPECT_TRUE(v.max_width.is_auto());
    EXPECT_FLOAT_EQ(v.opacity, 0.25f);
    EXPECT_EQ(v.justify_content, JustifyContent::space_between);
    EXPECT_EQ(v.align_items, AlignItems::center);
    // front() would be invalid on an empty list, but gtest evaluates the streamed message only
    // when the expectation fails.
    EXPECT_TRUE(system.warnings.empty()) << system.warnings.front();
}

TEST_F(StyleTest, WhatLiesOutsideTheSubsetIsIgnoredWithAWarning) {
    Document* document =
        styled("<div id=\"a\">x</div>", "@media screen { div { color: red; } }\n"
                                        "#a { box-shadow: 1px 1px; color: #123456; width: banana; }\n"
                                        "div + div { color: red; }\n"
                                        "#a { box-shadow: none; transform: rotate(3deg); }\n");
    ASSERT_NE(document, nullptr);
    document->show();
    EXPECT_EQ(by_id(*document, "a").computed().colour, (Colour{0x12, 0x34, 0x56, 255}));
    // Counts the warnings that contain the text, not its occurrences; a warning that holds it
    // twice still adds one.
    auto count = [&](const std::string& needle) {
        int n = 0;
        for (const std::string& w : system.warnings) n += w.find(needle) != std::string::npos;
        return n;
    };
    EXPECT_EQ(count("unknown property 'box-shadow'"), 1) << "one line per unknown name";
    EXPECT_EQ(count("unknown property 'transform'"), 1);
    // The bad width is on the sheet's second line, between declarations of the same rule. Only
    // that declaration is lost: the colour beside it was applied above.
    EXPECT_EQ(count("style.rcss:2: invalid value 'banana' for 'width'"), 1);
    EXPECT_EQ(count("@media"), 1);
    EXPECT_EQ(count("selector 'div + div'"), 1);
    // A second document with the same unknown name adds no line; a missing sheet is named.
    styled("<div/>", "div { box-shadow: 2px; }");
    // Warnings are not cleared in between, so a count still at 1 means that the second document
    // added none.
    EXPECT_EQ(count("box-shadow"), 1);
    load("<rml><head><link href=\"missing.rcss\"/></head><body/></rml>");
    EXPECT_EQ(count("cannot read style sheet missing.rcss"), 1);
}

} // namespace style_test
} // namespace zanth::doc
