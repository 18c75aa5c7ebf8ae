// One surface of documents: loads and holds them, owns their data models, keeps focus,
// hover and the pressed element, and turns the host's input into events.
#pragma once

#include "ui/doc/computed_values.h"
#include "ui/doc/data_model.h"
#include "ui/doc/geometry.h"
#include "ui/doc/keys.h"
#include "ui/doc/system_interface.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zanth::doc {

class Document;
class Element;
class Engine;
class Layout;
class SheetStyleResolver;

class Context {
public:
    Context(Engine& engine, std::string name, Size2i dimensions);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const std::string& name() const { return name_; }
    Engine& engine() const { return *engine_; }
    SystemInterface& system() const;

    Size2i dimensions() const { return dimensions_; }
    void set_dimensions(Size2i dimensions);
    // Pixels per density-independent pixel ("dp"); a change recomputes every length.
    float dp_ratio() const { return dp_ratio_; }
    void set_dp_ratio(float ratio);

    // Parses a document from its text and builds it hidden; `source` names it in messages
    // and is where its linked style sheets are looked up from (read through the engine's
    // file interface; one that cannot be read is logged and left out).
    // Null when the text is refused: the error, with line and column, goes to the log and
    // to `error` when given, and nothing of the document is left behind.
    Document* load_document(std::string_view text, const std::string& source, std::string* error = nullptr);
    // The same from a file read through the engine's file interface.
    Document* load_document_file(const std::string& path, std::string* error = nullptr);
    // Frees the document; inside an event dispatch the freeing waits until it ends.
    void unload_document(Document& document);
    void unload_all_documents();
    int document_count() const;
    Document* document(int index) const;

    // The element above every document.
    Element& root() const { return *root_; }
    // The focused element: the root when nothing else has the focus.
    Element* focus_element() const { return focus_; }
    Element* hover_element() const { return hover_; }
    // The element under a point of the context, topmost document first; null for none.
    Element* element_at_point(Vec2 point) const;

    // Data models. Creating a name that exists logs "Data model name '%s' already exists."
    // and gives an invalid constructor.
    DataModelConstructor create_data_model(const std::string& name);
    ModelHandle data_model(const std::string& name) const;
    DataModel* find_data_model(const std::string& name) const;
    DataTypeRegister& type_register() { return types_; }

    // Brings bindings up to date (views whose variables were marked dirty, and new ones,
    // are evaluated, every getter at most once, and dirty marks are cleared), then lays
    // the shown documents out again when anything changed since the last layout.
    void update();
    // Draws the shown documents through the engine's render interface (nothing without
    // one), laying them out first when they changed after update().
    void render();

    // Input. Each returns true when nothing in the documents consumed the input, so the
    // host may pass it on.
    bool process_key_down(Key key, int modifiers);
    bool process_key_up(Key key, int modifiers);
    bool process_text_input(const std::string& text);
    bool process_mouse_move(int x, int y, int modifiers);
    bool process_mouse_button_down(int button, int modifiers);
    bool process_mouse_button_up(int button, int modifiers);
    bool process_mouse_wheel(float delta_x, float delta_y, int modifiers);
    Vec2 mouse_position() const { return mouse_; }

    // The elements that Tab visits below `element`, in document order: displayed, visible,
    // with a "focus" property other than none, and a "tab-index" of auto.
    static void collect_tab_stops(const Element& element, std::vector<Element*>& out);

    // Style sheets plug in here; null restores the engine's own resolver (the default
    // sheet, the documents' linked sheets and style attributes).
    void set_style_resolver(StyleResolver* resolver);
    StyleResolver* style_resolver() const { return style_resolver_; }

    void log(LogType type, std::string_view message) const;

private:
    friend class Element;
    friend class Document;
    friend class Layout;

    void run_layout();
    // Open select lists, drawn above everything and hit first.
    void clear_overlays() { overlays_.clear(); }
    void add_overlay(Element& element) { overlays_.push_back(&element); }

    void set_focus(Element* element, bool visible);
    // Takes focus, hover and the pressed state off a subtree that leaves the tree or hides;
    // with events, the focus change sends blur and focus.
    void release_subtree(const Element& subtree, bool with_events);
    void on_element_destroyed(const Element& element);
    void set_hover(Element* element);
    void set_active(Element* element);
    void enter_dispatch() { ++dispatch_depth_; }
    void leave_dispatch();
    void flush_unloads();
    void destroy_document(Document& document);
    bool move_focus_by_tab(bool backwards);
    // Left or Right from an element whose nav-left or nav-right is auto: the nearest tab
    // stop wholly on that side whose box shares rows of pixels with the focused one's.
    bool move_focus_sideways(bool right);
    bool scroll_by_wheel(Element* from, float delta_x, float delta_y);
    // The topmost shown document outside `excluded`, else the root.
    Element* fallback_focus(const Element* excluded = nullptr) const;

    Engine* engine_;
    std::string name_;
    Size2i dimensions_;
    float dp_ratio_ = 1.0f;
    DataTypeRegister types_;
    std::vector<std::shared_ptr<DataModel>> models_;
    std::unique_ptr<Element> root_;
    Element* focus_ = nullptr;
    Element* hover_ = nullptr;
    Element* active_ = nullptr;
    Element* last_click_ = nullptr;
    double last_click_time_ = -1.0;
    std::string cursor_;
    Vec2 mouse_;
    std::unique_ptr<SheetStyleResolver> sheet_resolver_;
    StyleResolver* style_resolver_ = nullptr;
    bool layout_dirty_ = true;
    std::vector<Element*> overlays_;
    int dispatch_depth_ = 0;
    std::vector<Document*> pending_unloads_;
    bool destroying_ = false;
};

} // namespace zanth::doc
