/*
 * Sets up widget-reader tests. The fixture registers the widget readers, writes five solid PNGs of
 * different sizes into a temp folder, and points ReaderContext's document folder at that folder
 * until the fixture is destroyed. nodeFileFromXml converts one editor XML element with the
 * matching reader and wraps its options in a binary node file holding a single node. nodeFile,
 * nodeOptions and verifiedNodeOptions read such a file back; verifiedNodeOptions first verifies
 * the document and then the options table, and reports a test failure instead of answering an
 * unchecked table.
 */
#include "editor-support/studio-files/support/ReaderFixtures.h"

#include <tinyxml2.h>

#include "core/ObjectFactory.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio-files/readers/ReaderRegistry.h"
#include "editor-support/studio-files/readers/WidgetReader.h"
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"

namespace kiln::test {

namespace {

struct NamedPng {
    const char* name;
    int width;
    int height;
};
// Each entry has a different size, and pngSize looks the size up by name.
const NamedPng kPngs[] = {{"n.png", 30, 20}, {"p.png", 32, 22}, {"d.png", 34, 24}, {"x.png", 36, 26}, {"y.png", 38, 28}};

} // namespace

ReaderFixture::ReaderFixture() {
    kilnstudio::registerWidgetReaders();
    // The trailing slash lets file names be appended to the folder directly.
    _folder = _temp.path() + "/";
    for (const NamedPng& png : kPngs) {
        writeSolidPng(_temp.file(png.name), png.width, png.height, Color4B(200, 40, 40, 255));
    }
    kilnstudio::ReaderContext::setDocumentFolder(_folder);
}

// The document folder is reset to "" so that later code does not resolve paths against this
// fixture's temp folder.
ReaderFixture::~ReaderFixture() { kilnstudio::ReaderContext::setDocumentFolder(""); }

// Unknown names answer Size::ZERO, while for example "p.png" answers 32x22.
Size ReaderFixture::pngSize(const std::string& name) {
    for (const NamedPng& png : kPngs) {
        if (name == png.name) {
            return Size(static_cast<float>(png.width), static_cast<float>(png.height));
        }
    }
    return Size::ZERO;
}

kilnstudio::WidgetReader* ReaderFixture::reader(const std::string& name) {
    // Registering again lets this static lookup work without a fixture, as nodeFileFromXml uses
    // it.
    kilnstudio::registerWidgetReaders();
    return dynamic_cast<kilnstudio::WidgetReader*>(ObjectFactory::getInstance()->createObject(name));
}

std::vector<uint8_t> nodeFileFromXml(const std::string& className, const std::string& xml, bool simulatorMode) {
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS || !document.RootElement()) {
        ADD_FAILURE() << "fixture XML does not parse: " << xml;
        return {};
    }
    // The reader's name is the class name plus "Reader", so "Button" looks up "ButtonReader".
    auto* reader = ReaderFixture::reader(className + "Reader");
    if (!reader) {
        ADD_FAILURE() << "no reader for " << className;
        return {};
    }
    flatbuffers::FlatBufferBuilder builder;
    kilnstudio::ReaderContext::TextureList textures;
    flatbuffers::Offset<flatbuffers::Table> options;
    {
        // The scope covers only the reader's conversion; the textures it records are written into
        // the file below.
        kilnstudio::ReaderContext::ConversionScope scope(simulatorMode, &textures);
        options = reader->createOptionsWithFlatBuffers(document.RootElement(), &builder);
    }
    // The reader's table offset is passed on as OptionsData. The node gets no children and an
    // empty custom class name, and the png image list is always empty.
    auto optionsTable = flatbuffers::CreateOptions(builder, flatbuffers::Offset<flatbuffers::OptionsData>(options.o));
    auto classNameOffset = builder.CreateString(className);
    auto children = builder.CreateVector(std::vector<flatbuffers::Offset<flatbuffers::NodeTree>>());
    auto custom = builder.CreateString("");
    auto tree = flatbuffers::CreateNodeTree(builder, classNameOffset, children, optionsTable, custom);
    auto texturesOffset = builder.CreateVector(textures);
    auto png = builder.CreateVector(std::vector<flatbuffers::Offset<flatbuffers::String>>());
    builder.Finish(flatbuffers::CreateCSParseBinary(builder, texturesOffset, png, tree));
    return std::vector<uint8_t>(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

// The bytes are not verified here; callers should pass a buffer produced by nodeFileFromXml or
// verified first.
const flatbuffers::CSParseBinary* nodeFile(const std::vector<uint8_t>& file) {
    return flatbuffers::GetRoot<flatbuffers::CSParseBinary>(file.data());
}

const flatbuffers::Table* nodeOptions(const std::vector<uint8_t>& file) {
    const flatbuffers::CSParseBinary* root = nodeFile(file);
    // Answers null when the document has no node tree.
    if (!root || !root->nodeTree()) {
        return nullptr;
    }
    return kilnstudio::optionsTable(root->nodeTree()->options());
}

const flatbuffers::Table* verifiedNodeOptions(const std::vector<uint8_t>& file, const std::string& readerName) {
    if (!kilnstudio::verifyNodeFileBuffer(file.data(), file.size())) {
        ADD_FAILURE() << "document refused";
        return nullptr;
    }
    const flatbuffers::Table* table = nodeOptions(file);
    // A reader name without an options verifier counts as refused, the same as a failed check.
    auto verify = kilnstudio::widgetReaderOptionsVerifier(readerName);
    if (!verify || !verify(file.data(), file.size(), table)) {
        ADD_FAILURE() << "options refused";
        return nullptr;
    }
    return table;
}

std::vector<std::string> fileTextures(const std::vector<uint8_t>& file) {
    std::vector<std::string> out;
    // nodeFileFromXml always writes the textures vector, so this expects a file built that way.
    for (const flatbuffers::String* s : *nodeFile(file)->textures()) {
        out.push_back(s->str());
    }
    return out;
}

} // namespace kiln::test
