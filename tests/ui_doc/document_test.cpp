// Loading documents: the settings fixture, the subset's structure errors with their
// place, nothing left behind by a refused document, showing and hiding.
#include "doc_fixture.h"
#include "menu_models.h"
#include "ui/doc/controls.h"
#include "ui/doc/style_sheet.h"

#include <gtest/gtest.h>

namespace zanth::doc {
namespace document_test {

using testing::DocTest;

TEST_F(DocTest, SettingsFixtureLoadsHiddenWithItsHeadAndTabSet) {
    testing::MenuModels models;
    models.build(*context);
    std::string error;
    Document* document = context->load_document_file(testing::fixture_path("settings.rml"), &error);
    ASSERT_NE(document, nullptr) << error;
    EXPECT_TRUE(system.warnings.empty()) << system.warnings.front();
    ASSERT_NE(document->style_sheet(), nullptr);
    EXPECT_GT(document->style_sheet()->rule_count(), 10u);
    EXPECT_EQ(document->tag(), "body");
    EXPECT_EQ(document->id(), "settings");
    EXPECT_EQ(document->title(), "Settings");
    EXPECT_EQ(document->style_sheets(), std::vector<std::string>{"settings.rcss"});
    EXPECT_FALSE(document->is_shown());
    EXPECT_FALSE(document->is_visible());

    auto* tabs = dynamic_cast<TabSet*>(document->element_by_id("config_tabset"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tab_count(), 5);
    EXPECT_EQ(tabs->active_tab(), 0);
    EXPECT_EQ(document->element_by_id("tab_cheats")->parent(), &tabs->tabs());
    EXPECT_EQ(tabs->child_count(), 0) << "tabs and panels are the engine's own children";
    EXPECT_EQ(tabs->child_count(true), 2);

    document->show();
    EXPECT_TRUE(document->is_visible());
    EXPECT_TRUE(document->element_by_id("panel_general")->is_visible());
    EXPECT_FALSE(document->element_by_id("panel_sound")->is_visible());
    document->hide();
    EXPECT_FALSE(document->is_visible());
    EXPECT_FALSE(document->element_by_id("close")->is_visible(true));
}

TEST_F(DocTest, RefusesWhatTheSubsetLacksAtItsLineAndColumn) {
    struct Case {
        const char* text;
        const char* where;
        const char* says;
    };
    const Case cases[] = {
        {"<rml><body>\n  <table/></body></rml>", "test.rml:2:3:", "unsupported element <table>"},
        {"<rml><body><input type=\"text\"/></body></rml>", "test.rml:1:12:", "unsupported input type 'text'"},
        {"<rml><body><input/></body></rml>", "test.rml:1:12:", "needs a type"},
        {"<rml><body><div><tab/></div></body></rml>",
         "test.rml:1:17:", "<tab> must sit directly in a <tabset>"},
        {"<rml><body><option/></body></rml>", "test.rml:1:12:", "<option> must sit directly in a <select>"},
        {"<rml><body><select>text</select></body></rml>",
         "test.rml:1:20:", "text is not allowed in <select>"},
        {"<rml><body><img><span/></img></body></rml>", "test.rml:1:17:", "<img> cannot hold elements"},
        {"<rml><head><style/></head><body/></rml>",
         "test.rml:1:12:", "unsupported element <style> in <head>"},
        {"<rml><head><link/></head><body/></rml>", "test.rml:1:12:", "<link> needs an href"},
        {"<document><body/></document>", "test.rml:1:1:", "the root element must be <rml>"},
        {"<rml><head/></rml>", "test.rml:1:1:", "the document has no <body>"},
        {"<rml><body/><body/></rml>", "test.rml:1:13:", "<body> must come once"},
        {"<rml><body><div>\n<span></div></body></rml>", "test.rml:2:7:", "</div> does not close <span>"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(context->load_document(c.text, "test.rml", &error), nullptr) << c.text;
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        ASSERT_FALSE(system.errors.empty());
        EXPECT_EQ(system.errors.back(), error);
    }
    EXPECT_EQ(context->document_count(), 0) << "a refused document leaves nothing behind";
}

TEST_F(DocTest, AttributesClassesAndTextComeFromTheDocument) {
    Document* document = load("<rml><body><div id=\"row\" class=\"config-option  wide\" data-x=\"1\">"
                              "Volume &amp; more <span>x</span></div></body></rml>");
    ASSERT_NE(document, nullptr);
    Element& row = by_id(*document, "row");
    EXPECT_TRUE(row.is_class_set("config-option"));
    EXPECT_TRUE(row.is_class_set("wide"));
    row.set_class("wide", false);
    row.set_class("focused-row", true);
    EXPECT_EQ(row.attribute_or("class", ""), "config-option focused-row");
    EXPECT_EQ(row.attribute_or("data-x", ""), "1");
    ASSERT_EQ(row.child_count(), 2);
    EXPECT_TRUE(row.child(0)->is_text());
    EXPECT_EQ(row.child(0)->text(), "Volume & more ");
    row.set_attribute("id", "renamed");
    EXPECT_EQ(document->element_by_id("renamed"), &row);
    EXPECT_EQ(document->element_by_id("row"), nullptr);
}

TEST_F(DocTest, ShowFocusesTheAutofocusElementAndRaisesTheDocument) {
    Document* first = load("<rml><body><button id=\"a\"/></body></rml>");
    Document* second = load("<rml><body><button id=\"b\" autofocus=\"\"/></body></rml>");
    ASSERT_TRUE(first && second);
    second->show();
    EXPECT_EQ(context->focus_element(), &by_id(*second, "b"));
    first->show(FocusMode::document);
    EXPECT_EQ(context->focus_element(), first);
    EXPECT_EQ(context->document(context->document_count() - 1), first);
    first->hide();
    EXPECT_EQ(context->focus_element(), second) << "hiding moves the focus to the next shown document";
    second->close();
    first->close();
    EXPECT_EQ(context->document_count(), 0);
    EXPECT_EQ(context->focus_element(), &context->root());
}

} // namespace document_test
} // namespace zanth::doc
