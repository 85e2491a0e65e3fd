/*
 * Checks the SAX parser by turning every delegate callback into text and comparing that text with
 * the expected sequence. Inputs cover attributes, comments, entities, CDATA and nested elements,
 * then length-bounded parsing, every prefix and every one-byte corruption of a document, and a
 * file read through FileUtils. Each parse needs a fresh parser and recorder; setDelegator must
 * come before parse.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Log.h"
#include "platform/FileUtils.h"
#include "platform/SAXParser.h"

namespace kiln {
namespace {

// Records every event as text: "<name a=1 b=2>", "</name>", "[text]".
struct Recorder : SAXDelegator {
    std::string events;
    void* lastContext = nullptr;

    void startElement(void* ctx, const char* name, const char** atts) override {
        lastContext = ctx;
        events += "<";
        events += name;
        // The attribute array ends with a null pointer and holds name and value pairs, so it is
        // walked two entries at a time, in source order.
        for (const char** a = atts; *a; a += 2) {
            events += std::string(" ") + a[0] + "=" + a[1];
        }
        events += ">";
    }
    void endElement(void* ctx, const char* name) override {
        lastContext = ctx;
        events += std::string("</") + name + ">";
    }
    void textHandler(void* ctx, const char* s, int len) override {
        lastContext = ctx;
        // The text is given with an explicit length, so it is copied by that length rather than up
        // to a terminator.
        events += "[" + std::string(s, size_t(len)) + "]";
    }
};

std::string parseToEvents(const std::string& xml) {
    SAXParser parser;
    Recorder recorder;
    EXPECT_TRUE(parser.init("UTF-8"));
    parser.setDelegator(&recorder);
    EXPECT_TRUE(parser.parse(xml.data(), xml.size()));
    // With empty input no callback fires and lastContext stays null, so the parser pointer is only
    // checked when events were recorded.
    if (!recorder.events.empty()) {
        EXPECT_EQ(&parser, recorder.lastContext);
    }
    return recorder.events;
}

TEST(SAXParserTest, ReportsElementsAttributesAndTextInOrder) {
    struct Case {
        std::string xml;
        std::string events;
    } cases[] = {
        {"<a/>", "<a></a>"},
        {"<a b=\"2\" a=\"1\"/>", "<a b=2 a=1></a>"},
        {"<?xml version=\"1.0\"?><!-- note --><r><!-- inner --></r>", "<r></r>"},
        {"<r><x/> mid <y/></r>", "<r><x></x>[ mid ]<y></y></r>"},
        {"<r>a &amp; b &lt;c&gt;</r>", "<r>[a & b <c>]</r>"},
        {"<r><![CDATA[<raw>]]></r>", "<r>[<raw>]</r>"},
        {"<map w=\"3\"><layer name=\"g\"><data>1,2</data></layer></map>",
         "<map w=3><layer name=g><data>[1,2]</data></layer></map>"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.events, parseToEvents(c.xml)) << c.xml;
    }
}

TEST(SAXParserTest, ParsesExactlyTheGivenLength) {
    const std::string xml = "<a/><b/>";
    SAXParser parser;
    Recorder recorder;
    parser.setDelegator(&recorder);
    // Only the first four bytes: the second element is not seen.
    EXPECT_TRUE(parser.parse(xml.data(), 4));
    EXPECT_EQ("<a></a>", recorder.events);
}

TEST(SAXParserTest, MalformedDocumentsAreTrueAndSafe) {
    const std::string xml = "<root a=\"1\"><item k=\"v\">text &amp; more</item><![CDATA[x]]></root>";
    // A no-op forwarder drops the log lines that broken input produces, so they do not flood the
    // test output.
    setLogForwarder([](const char*, void*) {}, nullptr);
    // Heap copies of exact size: a read past the end is a sanitizer error.
    for (size_t cut = 0; cut <= xml.size(); ++cut) {
        std::vector<char> bytes(xml.begin(), xml.begin() + cut);
        SAXParser parser;
        Recorder recorder;
        parser.setDelegator(&recorder);
        EXPECT_TRUE(parser.parse(bytes.data(), bytes.size()));
    }
    for (size_t i = 0; i < xml.size(); ++i) {
        std::vector<char> bytes(xml.begin(), xml.end());
        // XOR with 0x5A changes one byte at a time, across every position in the document.
        bytes[i] = char(bytes[i] ^ 0x5A);
        SAXParser parser;
        Recorder recorder;
        parser.setDelegator(&recorder);
        EXPECT_TRUE(parser.parse(bytes.data(), bytes.size()));
    }
    setLogForwarder(nullptr, nullptr);
    // No delegator: nothing to report to, nothing breaks.
    SAXParser lonely;
    EXPECT_TRUE(lonely.parse(xml.data(), xml.size()));
}

TEST(SAXParserTest, ParsesFilesThroughFileUtils) {
    char pattern[] = "/tmp/kiln-sax-XXXXXX";
    // mkdtemp replaces the X characters and creates a unique folder, so parallel runs do not share
    // the file.
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::filesystem::path dir = pattern;
    const std::string path = (dir / "doc.xml").string();
    std::ofstream(path) << "<doc><p>hi</p></doc>";

    SAXParser parser;
    Recorder recorder;
    parser.setDelegator(&recorder);
    EXPECT_TRUE(parser.parse(path));
    EXPECT_EQ("<doc><p>[hi]</p></doc>", recorder.events);
    // A path with no file makes parse return false.
    EXPECT_FALSE(parser.parse((dir / "missing.xml").string()));
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace kiln
