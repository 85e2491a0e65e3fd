#pragma once

#include <cstddef>
#include <string>

namespace kiln {

// Receives the events of a SAXParser in document order. `ctx` is the parser;
// `atts` alternates attribute names and values and ends with a null pointer.
class SAXDelegator {
public:
    virtual ~SAXDelegator() {}

    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    virtual void textHandler(void* ctx, const char* s, int len) = 0;
};

// Event-style XML reading: the document is parsed into a tree, which is then
// walked and reported element by element.
class SAXParser {
public:
    SAXParser();
    ~SAXParser();

    bool init(const char* encoding);

    // Parses exactly `length` bytes (no terminator needed). A malformed
    // document shows only as fewer events; the result is true.
    bool parse(const char* xmlData, size_t length);
    // Reads the file through FileUtils (the name is resolved there); false
    // when it can't be read.
    bool parse(const std::string& filename);

    void setDelegator(SAXDelegator* delegator);

    // Reporters used by the tree walker.
    static void startElement(void* ctx, const unsigned char* name, const unsigned char** atts);
    static void endElement(void* ctx, const unsigned char* name);
    static void textHandler(void* ctx, const unsigned char* name, int len);

private:
    SAXDelegator* _delegator;
};

} // namespace kiln
