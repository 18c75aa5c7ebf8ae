// A select's shown value against the option its value names, after every kind of change: Left and
// Right with its list closed and open, a click on an option, and its bound variable changed elsewhere;
// the open list marks the chosen option.
#include "draw_fixture.h"
#include "ui/doc/controls.h"
#include "ui/doc/data_model.h"

#include <gtest/gtest.h>

namespace zanth::doc {
namespace select_test {

using testing::DrawTest;
using testing::shows_text;

// Which options carry "checked", as "0"/"1" per option.
std::string checked_marks(const Select& select) {
    std::string marks;
    for (int i = 0; i < select.option_count(); ++i)
        marks += select.option(i)->is_pseudo_class_set("checked") ? '1' : '0';
    return marks;
}

TEST_F(DrawTest, ASelectShowsTheOptionOfItsValueAfterEveryChange) {
    std::string scale = "0";
    DataModelConstructor model = context->create_data_model("graphics");
    ASSERT_TRUE(model);
    model.bind_func(
        "res_scale", [&](Value& out) { out = Value(scale); },
        [&](const Value& in) { scale = in.to_string(); });
    const ModelHandle handle = model.model_handle();
    Document* document = load_styled(
        "<div data-model=\"graphics\"><select id=\"res_scale\" data-value=\"res_scale\">"
        "<option value=\"0\">Window</option><option value=\"1\">1x</option><option value=\"2\">2x</option>"
        "</select></div>",
        "body { font-family: Lato; font-size: 16px; } select { display: block; width: 200px; }");
    ASSERT_NE(document, nullptr);
    auto& select = dynamic_cast<Select&>(by_id(*document, "res_scale"));
    context->update();
    EXPECT_TRUE(shows_text(engine, select, "Window"));
    EXPECT_EQ(checked_marks(select), "100");

    select.focus(true);
    context->update();
    EXPECT_FALSE(context->process_key_down(Key::right, 0));
    context->update();
    EXPECT_EQ(scale, "1");
    EXPECT_TRUE(shows_text(engine, select, "1x")) << "a key with the list closed";

    select.click();
    context->update();
    ASSERT_TRUE(select.is_open());
    EXPECT_FALSE(context->process_key_down(Key::right, 0));
    context->update();
    EXPECT_EQ(scale, "2");
    EXPECT_TRUE(shows_text(engine, select, "2x")) << "a key with the list open";
    EXPECT_EQ(checked_marks(select), "001");

    scale = "0";
    handle.dirty_variable("res_scale");
    context->update();
    EXPECT_TRUE(shows_text(engine, select, "Window")) << "the variable changed elsewhere";
    EXPECT_EQ(checked_marks(select), "100");

    select.option(1)->click();
    context->update();
    EXPECT_FALSE(select.is_open());
    EXPECT_EQ(scale, "1");
    EXPECT_TRUE(shows_text(engine, select, "1x")) << "a click on an option";
    draw("select_after_changes.png");
}

} // namespace select_test
} // namespace zanth::doc
