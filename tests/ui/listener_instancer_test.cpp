/*
 * Checks that onclick attributes reach the handlers registered under their names. The instancer is
 * filled and handed to the engine before the document loads, then clicks on three buttons add to a
 * global counter that shows which handler ran.
 */
#include "ui/doc/document.h"
#include "ui/doc/engine.h"
#include "ui/listener_instancer.h"

#include <gtest/gtest.h>

namespace zanth::ui {
namespace listener_instancer_test {

int g_calls = 0;
void count_call(doc::Event&) {
    ++g_calls;
}
void add_ten(doc::Event&) {
    g_calls += 10;
}

TEST(ListenerInstancerTest, AttributesNamingOneHandlerShareOneListener) {
    // Declared before the engine, which is given a pointer to it, so it is destroyed after the
    // engine.
    ListenerInstancer instancer;
    instancer.register_handler("close_menu", &count_call);
    instancer.register_handler("close_menu", &add_ten); // replaces
    doc::Engine engine;
    engine.set_listener_instancer(&instancer);
    doc::Context* context = engine.create_context("t", {100, 100});
    doc::Document* document = context->load_document(
        "<rml><body><button id='a' onclick='close_menu'/><button id='b' onclick='close_menu'/>"
        "<button id='c' onclick='nothing'/></body></rml>",
        "t.rml");
    ASSERT_NE(document, nullptr);
    doc::Element& a = *document->element_by_id("a");
    EXPECT_EQ(instancer.instance_listener("close_menu", a), instancer.instance_listener("close_menu", a));
    EXPECT_EQ(instancer.instance_listener("nothing", a), nullptr);

    g_calls = 0;
    for (const char* id : {"a", "b", "c"}) document->element_by_id(id)->click();
    // Buttons a and b each run add_ten, 10 + 10; the replaced count_call would have given 2, and c
    // names no handler and adds nothing.
    EXPECT_EQ(g_calls, 20);
    context->unload_all_documents();
}

} // namespace listener_instancer_test
} // namespace zanth::ui
