// Events: attribute listeners through the instancer, the three phases, the mouse and
// keyboard roads with hover, active and click, and the controls' change events.
#include "doc_fixture.h"
#include "ui/doc/controls.h"

#include <gtest/gtest.h>

#include <map>

namespace zanth::doc {
namespace events_test {

using testing::DocTest;
using testing::place;

// Notes each event as type@target id. The target is the element the event was sent to, so a click
// on the button "close" reads "click@close". The attach and detach counts let a test follow the
// listener's lifetime on elements as well as its calls.
struct CountingListener : EventListener {
    void process_event(Event& event) override { seen.push_back(event.type() + "@" + event.target().id()); }
    void on_attach(Element&) override { ++attached; }
    void on_detach(Element&) override { ++detached; }
    std::vector<std::string> seen;
    int attached = 0;
    int detached = 0;
};

// Hands out the address of its own member, so one listener serves every attribute that asks for
// "close_menu" and the instancer must outlive the elements using it. Other values get null, which
// leaves the attribute without a listener. Each request is counted before it is answered, so
// refused values show up in asked too.
struct Instancer : EventListenerInstancer {
    EventListener* instance_listener(const std::string& value, Element&) override {
        ++asked[value];
        return value == "close_menu" ? &close_menu : nullptr;
    }
    std::map<std::string, int> asked;
    CountingListener close_menu;
};

// Several recorders can write to one log, which turns the order of calls across elements and
// phases into a single list to compare. The log is held by reference and must outlive them. A
// stopping recorder writes its entry first, so the log still shows that it ran.
struct Recorder : EventListener {
    explicit Recorder(std::vector<std::string>& log, std::string name, bool stop = false)
        : log_(log), name_(std::move(name)), stop_(stop) {}
    void process_event(Event& event) override {
        log_.push_back(name_ + ":" + event.type());
        if (stop_) event.stop_propagation();
    }
    std::vector<std::string>& log_;
    std::string name_;
    bool stop_;
};

TEST_F(DocTest, EventAttributesReachTheInstancerOncePerValueAndItsListenerOnEveryClick) {
    Instancer instancer;
    engine.set_listener_instancer(&instancer);
    Document* document = load("<rml><body>"
                              "<button id=\"close\" onclick=\"close_menu\"/>"
                              "<button id=\"done\" onclick=\"close_menu\" onmousedown=\"close_menu\"/>"
                              "<button id=\"odd\" onclick=\"not_registered\"/>"
                              "<button id=\"odd2\" onclick=\"not_registered\"/>"
                              "</body></rml>");
    ASSERT_NE(document, nullptr);
    // Three attributes carry this value, yet the instancer is asked once: the answer is kept per
    // value and reused.
    EXPECT_EQ(instancer.asked["close_menu"], 1);
    // The null answer is remembered as well. Both "odd" buttons name the same unknown value and
    // cause one request between them.
    EXPECT_EQ(instancer.asked["not_registered"], 1);
    // Attachment is counted per attribute, not per element: one for "close" and two for "done",
    // whose onclick and onmousedown share the listener.
    EXPECT_EQ(instancer.close_menu.attached, 3);

    by_id(*document, "close").click();
    by_id(*document, "close").click();
    // A click made by call sends no mousedown. Otherwise "done", which listens for both, would add
    // a second entry.
    by_id(*document, "done").click();
    by_id(*document, "odd").click();
    EXPECT_EQ(instancer.close_menu.seen,
              (std::vector<std::string>{"click@close", "click@close", "click@done"}));

    // Overwriting the attribute detaches the old listener at once. That leaves two attachments,
    // onclick on "close" and onmousedown on "done", and closing the document below brings the
    // count from 1 to 3.
    by_id(*document, "done").set_attribute("onclick", "something_else");
    EXPECT_EQ(instancer.close_menu.detached, 1);
    document->close();
    EXPECT_EQ(instancer.close_menu.detached, 3) << "listeners are told when their elements go";
}

TEST_F(DocTest, EventsRunCaptureTargetBubbleAndStopWhereAsked) {
    Document* document = load("<rml><body><div id=\"outer\"><button id=\"inner\"/></div></body></rml>");
    ASSERT_NE(document, nullptr);
    std::vector<std::string> log;
    Recorder outer_capture(log, "outer-capture"), outer_bubble(log, "outer-bubble"), inner(log, "inner");
    Element& outer = by_id(*document, "outer");
    Element& button = by_id(*document, "inner");
    // The third argument registers for the capture phase, so this listener on the ancestor runs
    // before the button's own, and outer_bubble on the same element runs after it.
    outer.add_event_listener("click", &outer_capture, true);
    outer.add_event_listener("click", &outer_bubble);
    outer.add_event_listener("focus", &outer_bubble);
    button.add_event_listener("click", &inner);
    button.add_event_listener("focus", &inner);

    // The result tells whether the event ran its whole course: true here, false below once a
    // listener has stopped it.
    EXPECT_TRUE(button.dispatch_event("click"));
    EXPECT_EQ(log, (std::vector<std::string>{"outer-capture:click", "inner:click", "outer-bubble:click"}));

    log.clear();
    // The log is cleared before the document is shown, so a focus event raised by showing it would
    // be caught too. The one entry expected comes from the call to focus().
    document->show(FocusMode::keep);
    button.focus();
    EXPECT_EQ(log, std::vector<std::string>{"inner:focus"}) << "focus does not bubble";

    log.clear();
    Recorder stopper(log, "stopper", true);
    // Added after outer_capture on the same element and for the same phase, so it runs second. Its
    // stop keeps the event from the button and from the whole bubble phase, which is why neither
    // inner nor outer_bubble appears.
    outer.add_event_listener("click", &stopper, true);
    EXPECT_FALSE(button.dispatch_event("click"));
    EXPECT_EQ(log, (std::vector<std::string>{"outer-capture:click", "stopper:click"}));
    // The recorders are locals while the context belongs to the fixture and lives longer.
    // Unloading here removes the elements that still point to them.
    context->unload_all_documents();
}

// Gives the mouse tests boxes set by hand, so each point they use can be checked against the
// numbers in SetUp without running a layout.
class MouseTest : public DocTest {
protected:
    void SetUp() override {
        document = load("<rml><body><div id=\"panel\"><button id=\"ok\"><span id=\"label\">OK</span></button>"
                        "<input type=\"checkbox\" id=\"box\" value=\"yes\"/></div></body></rml>");
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests may
        // use document without checking it again.
        ASSERT_NE(document, nullptr);
        document->show();
        place(*document, 0, 0, 1280, 720);
        place(by_id(*document, "panel"), 100, 100, 400, 300);
        // The button covers 120..220 by 120..160 and its label 130..170 by 125..145. The checkbox
        // covers 120..140 by 200..220, clear of both.
        place(by_id(*document, "ok"), 120, 120, 100, 40);
        place(by_id(*document, "label"), 130, 125, 40, 20);
        place(by_id(*document, "box"), 120, 200, 20, 20);
        // The listeners sit on the button while the tests press on the label inside it, so an
        // entry in the log also proves that the event travelled up from the label.
        by_id(*document, "ok").add_event_listener("click", &clicks);
        by_id(*document, "ok").add_event_listener("dblclick", &clicks);
    }
    Document* document = nullptr;
    std::vector<std::string> log;
    Recorder clicks{log, "ok"};
};

TEST_F(MouseTest, HoverPressAndClickFollowTheMouse) {
    Element& ok = by_id(*document, "ok");
    Element& label = by_id(*document, "label");
    // The point lies in the label, the button and the panel at once. The innermost one becomes the
    // hover element and its ancestors get the hover class as well. False means that the context
    // took the input.
    EXPECT_FALSE(context->process_mouse_move(150, 130, 0));
    EXPECT_EQ(context->hover_element(), &label);
    EXPECT_TRUE(ok.is_pseudo_class_set("hover"));
    EXPECT_TRUE(by_id(*document, "panel").is_pseudo_class_set("hover"));

    context->process_mouse_button_down(mouse_button::left, 0);
    EXPECT_TRUE(ok.is_pseudo_class_set("active"));
    // The press focuses the label, the very element under the mouse, while the active class also
    // reaches the button around it.
    EXPECT_EQ(context->focus_element(), &label);
    EXPECT_TRUE(label.is_pseudo_class_set("focus"));
    EXPECT_FALSE(label.is_pseudo_class_set("focus-visible")) << "the mouse does not show keyboard focus";
    context->process_mouse_button_up(mouse_button::left, 0);
    EXPECT_FALSE(ok.is_pseudo_class_set("active"));
    EXPECT_EQ(log, std::vector<std::string>{"ok:click"});

    // The test clock is moved by hand. A second click 0.2 seconds later at the same spot still
    // counts as a click of its own, and the dblclick follows it.
    system.now = 0.2;
    context->process_mouse_button_down(mouse_button::left, 0);
    context->process_mouse_button_up(mouse_button::left, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"ok:click", "ok:click", "ok:dblclick"}));

    log.clear();
    context->process_mouse_button_down(mouse_button::left, 0);
    // This point is outside the panel, which ends at 500 by 400, but inside the 1280 by 720
    // document. The release therefore meets a different element from the press, and the document
    // itself becomes the hover element.
    context->process_mouse_move(600, 600, 0);
    context->process_mouse_button_up(mouse_button::left, 0);
    EXPECT_TRUE(log.empty()) << "released elsewhere: no click";
    EXPECT_EQ(context->hover_element(), document);
    EXPECT_FALSE(ok.is_pseudo_class_set("hover"));

    EXPECT_TRUE(context->process_mouse_move(2000, 2000, 0))
        << "outside every document the input is not taken";
    EXPECT_EQ(context->hover_element(), nullptr);
}

TEST_F(MouseTest, CheckboxClickTogglesAndReportsTheValue) {
    std::vector<std::pair<std::string, std::string>> changes;
    struct Change : EventListener {
        explicit Change(std::vector<std::pair<std::string, std::string>>& c) : out(c) {}
        void process_event(Event& e) override {
            // The fallback "(none)" keeps a missing parameter apart from an empty one. The
            // unchecked box below must report an empty value, not leave it out.
            out.emplace_back(e.target().id(), e.parameter<std::string>("value", "(none)"));
        }
        std::vector<std::pair<std::string, std::string>>& out;
    } change(changes);
    // Listening on the document works because change events bubble up from the box.
    document->add_event_listener("change", &change);
    auto& box = dynamic_cast<InputCheckbox&>(by_id(*document, "box"));
    context->process_mouse_move(125, 205, 0);
    context->process_mouse_button_down(mouse_button::left, 0);
    context->process_mouse_button_up(mouse_button::left, 0);
    EXPECT_TRUE(box.checked());
    EXPECT_TRUE(box.is_pseudo_class_set("checked"));
    // The call takes the same road as the mouse click: it toggles the box back and reports a
    // change, with "yes" for checked and an empty string for unchecked.
    box.click();
    EXPECT_FALSE(box.checked());
    EXPECT_EQ(changes, (std::vector<std::pair<std::string, std::string>>{{"box", "yes"}, {"box", ""}}));
    context->unload_all_documents();
}

TEST_F(DocTest, RangeAndSelectStepWithLeftAndRightWhileFocused) {
    Document* document =
        load("<rml><body><input type=\"range\" id=\"volume\" min=\"0\" max=\"100\" step=\"5\" "
             "value=\"95\"/><select id=\"aspect\"><option value=\"original\">4:3</option>"
             "<option value=\"16:9\" selected=\"\">16:9</option><option value=\"expand\"/>"
             "</select></body></rml>");
    ASSERT_NE(document, nullptr);
    document->show();
    std::vector<std::string> values;
    struct Change : EventListener {
        explicit Change(std::vector<std::string>& v) : out(v) {}
        void process_event(Event& e) override { out.push_back(e.parameter<std::string>("value", "")); }
        std::vector<std::string>& out;
    } change(values);
    // One listener on the document hears both controls, so values is cleared before the select has
    // its turn.
    document->add_event_listener("change", &change);

    auto& volume = dynamic_cast<InputRange&>(by_id(*document, "volume"));
    EXPECT_EQ(volume.child_count(), 0) << "the track is not a document child";
    // The two inner elements are counted only on request, yet child(0) reaches them by index. The
    // check is fatal because the next line follows that pointer.
    ASSERT_EQ(volume.child_count(true), 2);
    EXPECT_EQ(volume.child(0)->tag(), "slidertrack");
    context->process_key_down(Key::right, 0);
    EXPECT_TRUE(values.empty()) << "not focused: nothing steps";
    volume.focus(true);
    // From 95 the first Right gives 100. The second is taken too but changes nothing, so it sends
    // no event. Left then goes back to 95, and the step is written to the value attribute.
    EXPECT_FALSE(context->process_key_down(Key::right, 0));
    EXPECT_FALSE(context->process_key_down(Key::right, 0));
    EXPECT_FALSE(context->process_key_down(Key::left, 0));
    EXPECT_EQ(values, (std::vector<std::string>{"100", "95"})) << "clamped at max, one change per real step";
    EXPECT_EQ(volume.attribute_or("value", ""), "95");
    EXPECT_TRUE(context->process_key_down(Key::up, 0)) << "other keys are left to the host";

    values.clear();
    auto& aspect = dynamic_cast<Select&>(by_id(*document, "aspect"));
    EXPECT_EQ(aspect.value(), "16:9");
    aspect.focus(true);
    // The selection starts at 1, the option marked selected. The first Right moves it to 2 and the
    // second stays there, since it does not wrap, so "expand" is reported once.
    context->process_key_down(Key::right, 0);
    context->process_key_down(Key::right, 0);
    EXPECT_EQ(aspect.selection(), 2);
    aspect.click();
    EXPECT_TRUE(aspect.is_open());
    aspect.option(0)->click();
    EXPECT_FALSE(aspect.is_open());
    EXPECT_EQ(values, (std::vector<std::string>{"expand", "original"}));
    context->unload_all_documents();
}

TEST_F(DocTest, ClosingADocumentFromItsOwnListenerWaitsForTheEventToEnd) {
    Document* document = load("<rml><body><button id=\"close\"/></body></rml>");
    ASSERT_NE(document, nullptr);
    document->show();
    // Counts the documents straight after asking for the close, while its click is still being
    // delivered. The starting value of -1 would show that the listener had not run at all.
    struct Closer : EventListener {
        void process_event(Event& event) override {
            event.target().owner_document()->close();
            documents_during = event.target().context().document_count();
        }
        int documents_during = -1;
    } closer;
    by_id(*document, "close").add_event_listener("click", &closer);
    by_id(*document, "close").click();
    // The document is still counted during the event, because the target and the path the event
    // runs along belong to it. It is gone by the time click() returns, and the focus falls back to
    // the context's root.
    EXPECT_EQ(closer.documents_during, 1);
    EXPECT_EQ(context->document_count(), 0);
    EXPECT_EQ(context->focus_element(), &context->root());
}

} // namespace events_test
} // namespace zanth::doc
