/*
 * Writes editor XML documents as text from a small in-memory element tree, and converts single
 * elements into options buffers with a reader. Xml::str serialises the tree depth-first and
 * escapes attribute values. object, fileData and withChildren build the common elements, and
 * csdDocument wraps an object in the nested Content layout the editor saves. writeOptions parses
 * one element and lets the reader write its options table into a builder that the result owns.
 */
#include "editor-support/studio-files/support/CsdWriter.h"

#include "editor-support/studio-files/readers/NodeReaderProtocol.h"

namespace kilnstudio::test {

namespace {
// Escapes &, <, > and double quotes for use inside double-quoted attribute values; apostrophes
// pass through unchanged. For example, a<b&"c" becomes a&lt;b&amp;&quot;c&quot;.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}
} // namespace

// Element names and attribute keys are written unescaped. An element without children closes
// itself, as in <FileData Type="Normal" />, and elements never carry text content.
std::string Xml::str() const {
    std::string out = "<" + name;
    for (const auto& a : attributes) {
        out += " " + a.first + "=\"" + escape(a.second) + "\"";
    }
    if (children.empty()) {
        return out + " />";
    }
    out += ">";
    for (const Xml& c : children) {
        out += c.str();
    }
    return out + "</" + name + ">";
}

Xml object(const std::string& ctype, const std::string& name) {
    Xml element("AbstractNodeData");
    element.attr("Name", name);
    if (!ctype.empty()) {
        element.attr("ctype", ctype);
    }
    return element;
}

Xml fileData(const std::string& type, const std::string& path, const std::string& plist) {
    return Xml("FileData").attr("Type", type).attr("Path", path).attr("Plist", plist);
}

// The kids are copied into one new Children element appended to parent, so calling this twice adds
// a second Children element.
Xml& withChildren(Xml& parent, const std::vector<Xml>& kids) {
    Xml children("Children");
    for (const Xml& k : kids) {
        children.child(k);
    }
    return parent.child(children);
}

// Inside the inner Content the animation, when given, comes before the object data. The
// PropertyGroup precedes the outer Content in GameFile.
std::string csdDocument(const Xml& objectData, const Xml* animation) {
    Xml inner("Content");
    if (animation != nullptr) {
        inner.child(*animation);
    }
    inner.child(objectData);
    Xml outer("Content");
    outer.attr("ctype", "GameProjectContent").child(inner);
    Xml file("GameFile");
    file.child(Xml("PropertyGroup").attr("Name", "doc").attr("Type", "Node"));
    file.child(outer);
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + file.str();
}

const flatbuffers::Table* OptionsBuffer::table() const {
    return flatbuffers::GetRoot<flatbuffers::Table>(builder->GetBufferPointer());
}

// The builder is allocated before any early return so data() and size() can always be called. When
// parsing fails or the reader is null, nothing is written or finished.
OptionsBuffer writeOptions(NodeReaderProtocol* reader, const std::string& elementXml) {
    OptionsBuffer out;
    out.builder = std::make_unique<flatbuffers::FlatBufferBuilder>();
    tinyxml2::XMLDocument document;
    if (document.Parse(elementXml.c_str()) != tinyxml2::XML_SUCCESS || reader == nullptr) {
        return out;
    }
    auto offset = reader->createOptionsWithFlatBuffers(document.RootElement(), out.builder.get());
    out.builder->Finish(offset);
    return out;
}

} // namespace kilnstudio::test
