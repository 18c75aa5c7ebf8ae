// Data models: names, dirty tracking and getter reads, event callbacks with arguments,
// data-for rows, and the other bindings in both directions.
#include "doc_fixture.h"
#include "menu_models.h"
#include "ui/doc/controls.h"
#include "ui/doc/data_views.h"

#include <gtest/gtest.h>

namespace zanth::doc {
namespace data_model_test {

using testing::DocTest;
using testing::MenuModels;

class MenuDocTest : public DocTest {
protected:
    void SetUp() override {
        models.build(*context);
        document = load(testing::fixture_text("settings.rml"));
        ASSERT_NE(document, nullptr);
        document->show();
        context->update();
    }
    std::string text_of(const std::string& id) {
        Element& element = by_id(*document, id);
        std::string text;
        for (int i = 0; i < element.child_count(); ++i)
            if (element.child(i)->is_text()) text += element.child(i)->text();
        return text;
    }
    // The copies data-for made of the bind rows, in order.
    std::vector<Element*> bind_rows() {
        std::vector<Element*> rows;
        Element& panel = by_id(*document, "panel_controls");
        for (int i = 0; i < panel.child_count(); ++i)
            if (panel.child(i)->is_class_set("bind-row")) rows.push_back(panel.child(i));
        return rows;
    }

    MenuModels models;
    Document* document = nullptr;
};

TEST_F(DocTest, ADuplicateModelNameGivesTheExactMessage) {
    EXPECT_TRUE(context->create_data_model("general_model"));
    DataModelConstructor again = context->create_data_model("general_model");
    EXPECT_FALSE(again);
    EXPECT_FALSE(again.model_handle());
    ASSERT_EQ(system.errors.size(), 1u);
    EXPECT_EQ(system.errors[0], "Data model name 'general_model' already exists.");
    int value = 0;
    EXPECT_FALSE(again.bind("x", &value));
}

TEST_F(MenuDocTest, GettersRunOncePerUpdateAndOnlyForDirtyVariables) {
    EXPECT_EQ(text_of("game_title"), "Orlavel");
    for (const auto& [name, calls] : models.getter_calls) EXPECT_EQ(calls, 1) << name;
    EXPECT_EQ(models.getter_calls.size(), models.values.size()) << "every variable of the document was read";

    models.getter_calls.clear();
    context->update();
    EXPECT_EQ(models.total_getter_calls(), 0) << "nothing dirty, nothing read";

    models.values["main_volume"] = Value(35);
    models.values["show_fps"] = Value("Off");
    context->update();
    EXPECT_EQ(models.total_getter_calls(), 0);
    EXPECT_EQ(by_id(*document, "main_volume").value(), "80") << "not dirty, not shown";

    models.handles[4].dirty_variable("main_volume");
    context->update();
    EXPECT_EQ(models.total_getter_calls(), 1) << "two views of main_volume share one read";
    EXPECT_EQ(models.getter_calls["main_volume"], 1);
    EXPECT_EQ(by_id(*document, "main_volume").value(), "35");

    models.getter_calls.clear();
    for (const ModelHandle& handle : models.handles) handle.dirty_all_variables();
    context->update();
    for (const auto& [name, calls] : models.getter_calls) EXPECT_EQ(calls, 1) << name;
    EXPECT_EQ(dynamic_cast<Select&>(by_id(*document, "show_fps")).selection(), 1);
}

TEST_F(MenuDocTest, EventCallbacksReceiveTheirIntegerArguments) {
    ASSERT_EQ(bind_rows().size(), 18u);
    Element* start_k1 = document->element_by_id("bk1_start");
    ASSERT_NE(start_k1, nullptr) << "data-attr-id joined the prefix and the row id";
    start_k1->click();
    by_id(*document, "reset_all").click();
    ASSERT_EQ(models.events.size(), 2u);
    EXPECT_EQ(models.events[0].first, "rebind");
    ASSERT_EQ(models.events[0].second.size(), 3u);
    EXPECT_EQ(models.events[0].second[0].get<int>(), 3);
    EXPECT_EQ(models.events[0].second[1].get<int>(), 1);
    EXPECT_EQ(models.events[0].second[2].get<int>(), 1);
    EXPECT_EQ(models.events[1].first, "reset_all");
    EXPECT_TRUE(models.events[1].second.empty());
}

TEST_F(MenuDocTest, DataForBuildsOneRowPerItemAndRebuildsWhenDirty) {
    std::vector<Element*> rows = bind_rows();
    ASSERT_EQ(rows.size(), 18u);
    EXPECT_EQ(rows[0]->child(0)->child(0)->text(), "Input a");
    ASSERT_NE(document->element_by_id("bp0_stick_right"), nullptr);

    models.rows.resize(2);
    models.rows[1].label = "Renamed";
    models.rows[1].m0 = true;
    models.handles[2].dirty_variable("rows");
    context->update();
    rows = bind_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]->child(0)->child(0)->text(), "Renamed");
    EXPECT_TRUE(document->element_by_id("bp0_b")->is_class_set("modified"));
    EXPECT_EQ(document->element_by_id("bp0_stick_right"), nullptr);

    models.rows.push_back({"extra", "Extra", "-", "-", "-", "-", 1, false, false, false, false});
    models.handles[2].dirty_variable("rows");
    context->update();
    ASSERT_EQ(bind_rows().size(), 3u);
    EXPECT_TRUE(document->element_by_id("bp0_extra")->is_class_set("capturing"));
    document->element_by_id("bk0_extra")->click();
    ASSERT_EQ(models.events.size(), 1u);
    EXPECT_EQ(models.events[0].second[0].get<int>(), 2) << "a new row's index alias";
}

TEST_F(MenuDocTest, RemovingTheFocusedRowMovesTheFocusToTheDocument) {
    Element* button = document->element_by_id("bp0_start");
    ASSERT_TRUE(button && button->focus(true));
    models.rows.resize(1);
    models.handles[2].dirty_variable("rows");
    context->update();
    EXPECT_EQ(context->focus_element(), document);
}

TEST_F(MenuDocTest, ControlsWriteTheirVariablesBack) {
    auto& skip_intro = dynamic_cast<Select&>(by_id(*document, "skip_intro"));
    EXPECT_EQ(skip_intro.selection(), 1);
    skip_intro.focus(true);
    context->process_key_down(Key::left, 0);
    EXPECT_EQ(models.values["skip_intro"].to_string(), "On");
    EXPECT_TRUE(models.handles[1].is_variable_dirty("skip_intro")) << "re-read after a write";

    // A click on the option already chosen is a choice too: the variable is written again, even when
    // its owner holds something else than the select shows.
    context->update();
    models.values["skip_intro"] = Value("unsaved");
    Element* shown = skip_intro.option(skip_intro.selection());
    ASSERT_NE(shown, nullptr);
    shown->click();
    EXPECT_FALSE(skip_intro.is_open());
    EXPECT_EQ(models.values["skip_intro"].to_string(), "On");

    auto& volume = dynamic_cast<InputRange&>(by_id(*document, "main_volume"));
    volume.focus(true);
    context->process_key_down(Key::right, 0);
    EXPECT_EQ(models.values["main_volume"].type(), Value::Type::real);
    EXPECT_EQ(models.values["main_volume"].get<int>(), 85);
    context->update();
    EXPECT_EQ(text_of("volume_text"), "85");
}

TEST_F(MenuDocTest, DataIfHidesAndShows) {
    Element* custom = dynamic_cast<Select&>(by_id(*document, "preset")).option(2);
    ASSERT_NE(custom, nullptr);
    EXPECT_FALSE(custom->is_visible());
    models.values["preset_is_custom"] = Value(true);
    models.handles[2].dirty_variable("preset_is_custom");
    context->update();
    EXPECT_TRUE(custom->is_visible());
    EXPECT_TRUE(document->element_by_id("unlock_levels")->parent()->is_visible());
    EXPECT_FALSE(document->element_by_id("always_special")->parent()->is_visible());
}

TEST_F(DocTest, BindingsByPointerChecksAndExpressions) {
    auto model = context->create_data_model("m");
    bool enabled = true;
    int count = 5;
    std::string name = "box";
    std::vector<int> numbers(5000, 1);
    model.bind("enabled", &enabled);
    model.bind("count", &count);
    model.bind("name", &name);
    model.register_array<std::vector<int>>();
    model.bind("numbers", &numbers);
    Document* document = load("<rml><body data-model=\"m\">"
                              "<input type=\"checkbox\" id=\"check\" data-checked=\"enabled\"/>"
                              "<p id=\"text\">{{ name + '-' + count }} {{ count + 2 }} {{ !enabled }} "
                              "{{ name == 'box' }} {{ numbers.size }}</p>"
                              "<div id=\"bad\" data-if=\"missing\" data-class-x=\"count ==\">{{ 1 +}}</div>"
                              "<span data-for=\"numbers\">{{ it }}</span>"
                              "</body></rml>");
    ASSERT_NE(document, nullptr);
    context->update();
    auto& check = dynamic_cast<InputCheckbox&>(by_id(*document, "check"));
    EXPECT_TRUE(check.checked());
    EXPECT_EQ(by_id(*document, "text").child(0)->text(), "box-5 7 false true 5000");
    EXPECT_EQ(by_id(*document, "bad").child(0)->text(), "{{ 1 +}}") << "a broken expression stays as text";
    EXPECT_EQ(system.warnings.size(), 4u);
    ASSERT_FALSE(system.warnings.empty());
    EXPECT_EQ(system.warnings[0].rfind("test.rml:1:", 0), 0u) << system.warnings[0];
    EXPECT_NE(system.warnings[0].find("'missing' is no variable of data model 'm'"), std::string::npos);
    int spans = 0;
    for (int i = 0; i < document->child_count(); ++i) spans += document->child(i)->tag() == "span";
    EXPECT_EQ(spans, max_data_for_items) << "data-for stops at the cap";
    EXPECT_NE(system.warnings.back().find("data-for stops at 4096 items"), std::string::npos);

    check.click();
    EXPECT_FALSE(enabled);
    context->update();
    EXPECT_EQ(by_id(*document, "text").child(0)->text(), "box-5 7 true true 5000");
}

} // namespace data_model_test
} // namespace zanth::doc
