// A loaded document: the body element of one RML text, with what its head declared.
#pragma once

#include "ui/doc/element.h"

#include <memory>
#include <string>
#include <vector>

namespace zanth::doc {

class StyleSheet;
struct XmlNode;

// Where the focus goes when a document is shown.
enum class FocusMode {
    keep,      // leave it where it is
    document,  // the document itself
    automatic, // the first element with an "autofocus" attribute, else the document
};

class Document : public Element {
public:
    Document(Context& context, std::string source, std::shared_ptr<const XmlNode> tree);

    const std::string& source() const { return source_; }
    const std::string& title() const { return title_; }
    void set_title(std::string title) { title_ = std::move(title); }
    // The hrefs of the head's style sheet links, in order.
    const std::vector<std::string>& style_sheets() const { return style_sheets_; }
    void add_style_sheet(std::string href) { style_sheets_.push_back(std::move(href)); }
    // The rules of the linked sheets, in link order; null before they are read.
    const StyleSheet* style_sheet() const { return sheet_.get(); }
    void set_style_sheet(std::shared_ptr<const StyleSheet> sheet);

    // Shows the document above the others.
    void show(FocusMode focus = FocusMode::automatic);
    void hide();
    bool is_shown() const { return shown_; }
    // Unloads the document from its context.
    void close();

protected:
    void override_values(ComputedValues& values) const override;

private:
    std::string source_;
    std::string title_;
    std::vector<std::string> style_sheets_;
    std::shared_ptr<const StyleSheet> sheet_;
    std::shared_ptr<const XmlNode> tree_; // data-for copies are built from it
    bool shown_ = false;
};

} // namespace zanth::doc
