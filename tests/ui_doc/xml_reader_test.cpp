// The XML reader against Debian's xmllint: what xmllint refuses we refuse, with a line
// and column; every document of the project and of the fixtures passes both.
#include "doc_fixture.h"
#include "platform/process.h"
#include "ui/doc/xml_parser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace zanth::doc {
namespace xml_reader_test {

namespace fs = std::filesystem;

// One table of broken documents serves two tests: parse_xml() must return null and report the
// listed position, and xmllint must fail on the same bytes written to a scratch file. A row
// therefore stands only if both readers refuse it. From the other side, the .rml files found in
// the source tree must pass xmllint and load into a fresh engine. The XmlReader tests need the
// parser alone, while those on the XmlReaderTest fixture are skipped where xmllint cannot be run.
struct Malformed {
    const char* name;
    std::string text;
    int line;
    int column;
};

// Built once on first use and kept until the program ends, so both tests can hold the reference.
const std::vector<Malformed>& malformed_cases() {
    // Positions count from 1 and name the offending character: in the bare ampersand row the two
    // tags take columns 1 to 11, then "a" and a space, so the & is at 14. A repeated attribute is
    // reported at its second name. An element left open is reported at its own start tag: column 6
    // for the body, but column 1 where the body was closed and only the root is open.
    static const std::vector<Malformed> cases = {
        {"mismatched end tag", "<rml>\n<body>\n</rml>", 3, 1},
        {"unclosed element", "<rml><body>", 1, 6},
        {"unquoted attribute", "<rml><body><div a=1/></body></rml>", 1, 19},
        {"duplicate attribute", "<rml><body><div a=\"1\" a=\"2\"/></body></rml>", 1, 23},
        {"bare ampersand", "<rml><body>a & b</body></rml>", 1, 14},
        {"less-than in attribute", "<rml><body><div a=\"<\"/></body></rml>", 1, 20},
        {"two root elements", "<rml/><rml/>", 1, 7},
        {"text before the root", "hello<rml/>", 1, 1},
        {"unknown entity", "<rml><body>&nbsp;</body></rml>", 1, 12},
        {"double hyphen in comment", "<rml><!-- a -- b --><body/></rml>", 1, 13},
        {"no space between attributes", "<rml><body><div a=\"1\"b=\"2\"/></body></rml>", 1, 22},
        {"control character", std::string("<rml><body>\x01</body></rml>"), 1, 12},
        {"invalid UTF-8", std::string("<rml><body>\xff</body></rml>"), 1, 12},
        {"CDATA end in text", "<rml><body>]]></body></rml>", 1, 12},
        {"reference to NUL", "<rml><body>&#0;</body></rml>", 1, 12},
        {"declaration not at the start", " <?xml version=\"1.0\"?><rml/>", 1, 2},
        {"name starting with a digit", "<rml><1div/></rml>", 1, 7},
        {"document ends inside the root", "<rml><body></body>", 1, 1},
        {"unclosed comment", "<rml><!-- never closed", 1, 6},
        {"declaration without version", "<?xml encoding=\"UTF-8\"?><rml/>", 1, 7},
    };
    return cases;
}

// The path is fixed when the tests are built; SetUp() treats an empty one like a program that is
// not there.
std::string xmllint_path() {
    return ZANTH_XMLLINT;
}

// xmllint's verdict on a file: its exit status (0 when it is well-formed).
int xmllint(const fs::path& file, std::string& output) {
    // --noout keeps the document itself from being printed, so output holds just the messages.
    return zanth::platform::run_process_captured({xmllint_path(), "--noout", file.string()}, output);
}

class XmlReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (xmllint_path().empty() || access(xmllint_path().c_str(), X_OK) != 0)
            GTEST_SKIP() << "xmllint is not installed (tools/setup.sh installs libxml2-utils)";
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder_ = fs::temp_directory_path() / ("ui_doc_xml_" + std::to_string(getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // gtest calls TearDown() after a skip too, when folder_ is still empty and there is
        // nothing to remove. With the error code a failed removal does not throw.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    fs::path folder_;
};

TEST(XmlReader, RefusesMalformedTextAtItsLineAndColumn) {
    for (const Malformed& c : malformed_cases()) {
        // A new error for each case, so a position left from the case before cannot satisfy the
        // checks.
        XmlError error;
        EXPECT_EQ(parse_xml(c.text, XmlLimits{}, error), nullptr) << c.name;
        EXPECT_EQ(error.line, c.line) << c.name << ": " << error.message;
        EXPECT_EQ(error.column, c.column) << c.name << ": " << error.message;
        EXPECT_FALSE(error.message.empty()) << c.name;
    }
}

TEST_F(XmlReaderTest, XmllintRefusesEveryMalformedCaseToo) {
    for (const Malformed& c : malformed_cases()) {
        fs::path file = folder_ / "case.rml";
        // The stream is a temporary and closes at the end of this statement, so the bytes are on
        // disk before xmllint opens the file. Binary mode keeps the odd bytes as they are.
        std::ofstream(file, std::ios::binary) << c.text;
        std::string output;
        EXPECT_NE(xmllint(file, output), 0) << c.name << " passes xmllint";
    }
}

TEST_F(XmlReaderTest, EveryDocumentOfTheProjectIsWellFormedAndLoads) {
    std::vector<fs::path> documents;
    fs::path source(ZANTH_SOURCE_DIR);
    // The loop is written out because skipping a folder needs the iterator itself, which a
    // range-based for would hide.
    for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator(); ++it) {
        std::string name = it->path().filename().string();
        if (it->is_directory() && (name.rfind("build", 0) == 0 || name == ".git")) {
            // This must come before the loop's ++it, which would otherwise step into the folder. A
            // folder counts when its name starts with "build", so "build-debug" is passed over
            // too.
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && it->path().extension() == ".rml") documents.push_back(it->path());
    }
    // Without this a wrong source path would find no documents, and the test would pass having
    // checked nothing.
    ASSERT_FALSE(documents.empty());
    for (const fs::path& path : documents) {
        std::string output;
        EXPECT_EQ(xmllint(path, output), 0) << path << ": " << output;
        std::ifstream in(path, std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Declared before the engine that points to it, so it is destroyed after it.
        testing::RecordingSystem system;
        Engine engine(&system);
        Context* context = engine.create_context("check", {1280, 720});
        std::string error;
        EXPECT_NE(context->load_document(text, path.filename().string(), &error), nullptr) << error;
    }
}

TEST(XmlReader, ReadsWhatWellFormedDocumentsMayHold) {
    const std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
                             "<!-- leading comment -->\n"
                             "<rml a='single' b=\"x&amp;y&lt;&#65;&#x42;\" c=\"tab\there\">"
                             "text &gt; <![CDATA[<raw> & ]]>end<child/></rml >\n<!-- trailing -->";
    XmlError error;
    auto root = parse_xml(text, XmlLimits{}, error);
    ASSERT_NE(root, nullptr) << error.line << ":" << error.column << " " << error.message;
    EXPECT_EQ(root->name, "rml");
    // The declaration and the leading comment take a line each, so the root starts on the third.
    // The byte order mark does not count as text before the declaration.
    EXPECT_EQ(root->line, 3);
    EXPECT_EQ(*root->attribute("a"), "single");
    EXPECT_EQ(*root->attribute("b"), "x&y<AB");
    // A literal tab inside an attribute value is read as a space, as XML's attribute normalisation
    // asks.
    EXPECT_EQ(*root->attribute("c"), "tab here");
    // Text, an entity and a CDATA section in a row become a single text node, which leaves two
    // children: that text and the child element.
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0]->text, "text > <raw> & end");
    EXPECT_EQ(root->children[1]->name, "child");
}

TEST(XmlReader, CapsDepthSizeAndAttributes) {
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "<div>";
        for (int i = 0; i < depth; ++i) text += "</div>";
        return text;
    };
    XmlError error;
    EXPECT_NE(parse_xml(nested(64), XmlLimits{}, error), nullptr);
    EXPECT_EQ(parse_xml(nested(65), XmlLimits{}, error), nullptr);
    // The refusal points at the start tag that goes too deep: 64 tags of 5 characters come before
    // it, so it starts at column 321.
    EXPECT_EQ(error.column, 64 * 5 + 1);

    std::string attributes;
    for (int i = 0; i < 32; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
    EXPECT_NE(parse_xml("<rml" + attributes + "/>", XmlLimits{}, error), nullptr);
    // The 33rd attribute is the one too many, as 32 were accepted just above.
    EXPECT_EQ(parse_xml("<rml" + attributes + " one_more=\"\"/>", XmlLimits{}, error), nullptr);

    // The spaces alone are 1,048,576 bytes and the two tags add 11, so the text is over a mebibyte
    // while its structure is trivial.
    std::string big = "<rml>" + std::string((1 << 20), ' ') + "</rml>";
    EXPECT_EQ(parse_xml(big, XmlLimits{}, error), nullptr);
    EXPECT_EQ(error.line, 1);
}

} // namespace xml_reader_test
} // namespace zanth::doc
