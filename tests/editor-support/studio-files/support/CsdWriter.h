#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <flatbuffers/flatbuffers.h>
#include <tinyxml2.h>

namespace kilnstudio {
class NodeReaderProtocol;
}

namespace kilnstudio::test {

// A small XML element builder for editor documents written in the tests.
struct Xml {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<Xml> children;

    explicit Xml(std::string elementName) : name(std::move(elementName)) {}
    Xml& attr(const std::string& key, const std::string& value) {
        attributes.emplace_back(key, value);
        return *this;
    }
    Xml& child(const Xml& element) {
        children.push_back(element);
        return *this;
    }
    std::string str() const;
};

// An object element of class `ctype` ("" writes no ctype: a plain node).
Xml object(const std::string& ctype, const std::string& name);
// <FileData Type=".." Path=".." Plist=".."/>.
Xml fileData(const std::string& type, const std::string& path, const std::string& plist = "");
// Adds <Children> holding `kids` to `parent` (the converter reads the first).
Xml& withChildren(Xml& parent, const std::vector<Xml>& kids);

// A whole editor document as the editor saves it: the outer Content carries
// a "ctype" attribute, so the converter passes over it to the inner one.
std::string csdDocument(const Xml& objectData, const Xml* animation = nullptr);

// One editor XML element converted by `reader` into a finished buffer whose
// root is the reader's options table.
struct OptionsBuffer {
    std::unique_ptr<flatbuffers::FlatBufferBuilder> builder;
    const flatbuffers::Table* table() const;
    const uint8_t* data() const { return builder->GetBufferPointer(); }
    size_t size() const { return builder->GetSize(); }
    // Verifies the root as an options table of type T.
    template <typename T>
    bool verify() const {
        flatbuffers::Verifier verifier(data(), size());
        return verifier.VerifyBuffer<T>(nullptr);
    }
    template <typename T>
    const T* as() const {
        return reinterpret_cast<const T*>(table());
    }
};
OptionsBuffer writeOptions(NodeReaderProtocol* reader, const std::string& elementXml);

} // namespace kilnstudio::test
