// A select's shown value against the option its value names, after every kind of change: Left and
// Right with its list closed and open, a click on an option, and its bound variable changed elsewhere;
// the open list marks the chosen option. An open list lies over the rows after it, in the picture and
// for the mouse, and belongs to the focused select.
#include "draw_fixture.h"
#include "ui/doc/controls.h"
#include "ui/doc/data_model.h"

#include <gtest/gtest.h>

namespace zanth::doc {
namespace select_test {

using testing::DrawTest;
using testing::imagemagick_pixel;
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

// Three rows of the graphics page in plain colours: each select's border box is 22 px high in a
// 30 px row, so the first one's open list (four 18 px options from y 22 to 94) lies over the
// second row's select (30..52) and the top of the third's (60..82).
constexpr const char* rows_body =
    "<div class=\"row\"><select id=\"msaa\"><option value=\"0\">Off</option><option value=\"2\">2x</option>"
    "<option value=\"4\">4x</option><option value=\"8\">8x</option></select></div>"
    "<div class=\"row\"><select id=\"window_mode\"><option value=\"windowed\">Windowed</option>"
    "<option value=\"fullscreen\">Full screen</option></select></div>"
    "<div class=\"row\"><select id=\"refresh\"><option value=\"original\">Original</option>"
    "<option value=\"60\">60 fps</option></select></div>";
constexpr const char* rows_sheet =
    "body { font-family: Lato; font-size: 14px; } .row { height: 30px; }"
    " select { display: block; width: 100px; height: 20px; padding: 0 4px; border: 1px #ff0000;"
    " background-color: #00ff00; } option { height: 18px; padding: 0 4px; background-color: #0000ff; }"
    " option:checked { background-color: #ffff00; } option:hover { background-color: #ff00ff; }";
constexpr Colour select_border{255, 0, 0, 255};
constexpr Colour option_fill{0, 0, 255, 255};

void press_at(Context& context, int x, int y) {
    context.process_mouse_move(x, y, 0);
    context.process_mouse_button_down(0, 0);
    context.process_mouse_button_up(0, 0);
}

TEST_F(DrawTest, AnOpenListLiesOverTheRowsAfterItInThePictureAndForTheMouse) {
    resize(160, 120);
    Document* document = load_styled(rows_body, rows_sheet);
    ASSERT_NE(document, nullptr);
    auto& msaa = dynamic_cast<Select&>(by_id(*document, "msaa"));
    auto& refresh = dynamic_cast<Select&>(by_id(*document, "refresh"));
    context->update();
    press_at(*context, 50, 10);
    ASSERT_TRUE(msaa.is_open());
    draw("select_open_over_rows.png");
    // "8x" spans 76..94; the third row's select is drawn before it, so its left border and its
    // fill are hidden where the two meet.
    EXPECT_EQ(imagemagick_pixel(png, 0, 78), option_fill) << "8x over the frame rate select's border";
    EXPECT_EQ(imagemagick_pixel(png, 70, 80), option_fill) << "8x over the frame rate select's fill";
    EXPECT_EQ(imagemagick_pixel(png, 0, 40), option_fill) << "2x over the second row's select";
    EXPECT_EQ(imagemagick_pixel(png, 0, 85), option_fill) << "8x below the frame rate select";
    EXPECT_EQ(imagemagick_pixel(png, 0, 100), (Colour{0, 0, 0, 255})) << "nothing below the list";

    EXPECT_EQ(context->element_at_point({70, 80}), msaa.option(3));
    press_at(*context, 70, 80);
    EXPECT_EQ(msaa.value(), "8") << "the press over the frame rate select chose 8x";
    EXPECT_FALSE(msaa.is_open());
    EXPECT_FALSE(refresh.is_open()) << "the frame rate select under the list took nothing";
    EXPECT_EQ(refresh.value(), "original");
    context->update();
    EXPECT_EQ(context->element_at_point({70, 80}), &refresh) << "closed, the row below is reached again";
}

TEST_F(DrawTest, AnOpenListBelongsToTheFocusedSelectAndKeysKeepWorking) {
    resize(160, 120);
    Document* document = load_styled(rows_body, rows_sheet);
    ASSERT_NE(document, nullptr);
    auto& msaa = dynamic_cast<Select&>(by_id(*document, "msaa"));
    auto& window_mode = dynamic_cast<Select&>(by_id(*document, "window_mode"));
    context->update();

    // Chosen with the mouse, the select keeps the focus: Left and Right step it as before.
    press_at(*context, 50, 10);
    ASSERT_TRUE(msaa.is_open());
    context->update();
    press_at(*context, 70, 80);
    EXPECT_EQ(msaa.value(), "8");
    EXPECT_EQ(context->focus_element(), &msaa) << "the press on 8x left the focus on its select";
    EXPECT_FALSE(context->process_key_down(Key::left, 0));
    EXPECT_EQ(msaa.value(), "4");

    // Keys step the open list; the focus moving on to the next row closes it, so the row that
    // took the focus is not left under it.
    press_at(*context, 50, 10);
    ASSERT_TRUE(msaa.is_open());
    context->update();
    EXPECT_FALSE(context->process_key_down(Key::right, 0));
    EXPECT_EQ(msaa.value(), "8");
    EXPECT_TRUE(msaa.is_open()) << "stepping keeps the list open";
    window_mode.focus(true);
    EXPECT_FALSE(msaa.is_open()) << "the focus went to the row below";
    draw("select_closed_by_focus.png");
    EXPECT_EQ(imagemagick_pixel(png, 0, 40), select_border) << "the focused row's select shows";
    EXPECT_EQ(context->element_at_point({70, 40}), &window_mode);

    // A press elsewhere on the page closes it too.
    msaa.focus(true);
    msaa.click();
    ASSERT_TRUE(msaa.is_open());
    context->update();
    press_at(*context, 150, 45);
    EXPECT_FALSE(msaa.is_open()) << "a press on the row beside the list";
    EXPECT_EQ(msaa.value(), "8");
}

} // namespace select_test
} // namespace zanth::doc
