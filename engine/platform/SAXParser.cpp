/*
 * Gives callback-style XML reading on top of tinyxml2. parse builds a whole document with
 * whitespace preserved. It then walks the document with an XMLVisitor, whose enter, exit and text
 * hooks call SAXParser's static reporters. Each reporter forwards the event to the delegator,
 * passing the SAXParser itself as ctx, or drops it when no delegator is set.
 */
#include "platform/SAXParser.h"

#include <tinyxml2.h>

#include <cstring>
#include <vector>

#include "core/Data.h"
#include "core/Log.h"
#include "platform/FileUtils.h"

namespace kiln {

namespace {

// Walks a parsed document and turns each node into a delegator call.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(SAXParser* parser) : _ccsaxParserImp(parser) {}

    // The attribute array points into the document's own strings, which live only while parse
    // runs. Returning true goes on into the children.
    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override {
        std::vector<const char*> attributes;
        for (const tinyxml2::XMLAttribute* a = firstAttribute; a; a = a->Next()) {
            attributes.push_back(a->Name());
            attributes.push_back(a->Value());
        }
        attributes.push_back(nullptr);
        SAXParser::startElement(_ccsaxParserImp, reinterpret_cast<const unsigned char*>(element.Value()),
                                reinterpret_cast<const unsigned char**>(attributes.data()));
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override {
        SAXParser::endElement(_ccsaxParserImp, reinterpret_cast<const unsigned char*>(element.Value()));
        return true;
    }

    // The length comes from strlen, since tinyxml2 text is null-terminated.
    bool Visit(const tinyxml2::XMLText& text) override {
        const char* value = text.Value();
        SAXParser::textHandler(_ccsaxParserImp, reinterpret_cast<const unsigned char*>(value),
                               int(std::strlen(value)));
        return true;
    }

    // Unknown nodes produce no event.
    bool Visit(const tinyxml2::XMLUnknown&) override { return true; }

private:
    SAXParser* _ccsaxParserImp;
};

} // namespace

SAXParser::SAXParser() : _delegator(nullptr) {}

SAXParser::~SAXParser() {}

// The encoding is ignored; tinyxml2 reads the bytes as given.
bool SAXParser::init(const char*) { return true; }

bool SAXParser::parse(const char* xmlData, size_t length) {
    // Empty input gives no events and still succeeds.
    if (!xmlData || length == 0) {
        return true;
    }
    // Whitespace is preserved, so text events carry the text exactly as written.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(xmlData, length) != tinyxml2::XML_SUCCESS) {
        kiln::log("SAXParser: malformed XML: %s", document.ErrorStr());
    }
    // Whatever the library built before an error is still reported.
    XmlSaxHander handler(this);
    document.Accept(&handler);
    return true;
}

bool SAXParser::parse(const std::string& filename) {
    // A file that can't be read is the only false result.
    Data data = FileUtils::getInstance()->getDataFromFile(filename);
    if (data.isNull()) {
        return false;
    }
    return parse(reinterpret_cast<const char*>(data.getBytes()), size_t(data.getSize()));
}

void SAXParser::setDelegator(SAXDelegator* delegator) { _delegator = delegator; }

// ctx is always the parser passed in by XmlSaxHander.
void SAXParser::startElement(void* ctx, const unsigned char* name, const unsigned char** atts) {
    auto* parser = static_cast<SAXParser*>(ctx);
    if (parser->_delegator) {
        parser->_delegator->startElement(ctx, reinterpret_cast<const char*>(name),
                                         reinterpret_cast<const char**>(atts));
    }
}

void SAXParser::endElement(void* ctx, const unsigned char* name) {
    auto* parser = static_cast<SAXParser*>(ctx);
    if (parser->_delegator) {
        parser->_delegator->endElement(ctx, reinterpret_cast<const char*>(name));
    }
}

void SAXParser::textHandler(void* ctx, const unsigned char* name, int len) {
    auto* parser = static_cast<SAXParser*>(ctx);
    if (parser->_delegator) {
        parser->_delegator->textHandler(ctx, reinterpret_cast<const char*>(name), len);
    }
}

} // namespace kiln
