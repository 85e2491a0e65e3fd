/*
 * Builds inputs for the text and container readers in three forms (finished flatbuffer tables, old
 * JSON option documents and old binary documents) and turns editor XML elements into options
 * buffers. The fixture registers the readers when it is constructed, and reader() then fetches
 * each one by name from the object factory. applyTable runs a caller's build function on a fresh
 * builder, finishes it and either creates a node from the table or sets props on a given target.
 * convertXml runs the reader inside a ReaderContext conversion scope so the texture names it
 * records land in a local list, which is read back after the buffer is finished.
 */
#include "editor-support/studio-files/support/ContainerReaderFixtures.h"

#include <tinyxml2.h>

#include "core/ObjectFactory.h"
#include "editor-support/studio-files/readers/ContainerReaderRegistry.h"
#include "editor-support/studio-files/readers/NodeReaderProtocol.h"
#include "editor-support/studio-files/readers/ReaderContext.h"

namespace kiln::test {

// Registering here means every test built on this fixture can find the readers by name through
// reader().
ContainerReaderFixture::ContainerReaderFixture() { kilnstudio::registerContainerReaders(); }

kilnstudio::NodeReaderProtocol* ContainerReaderFixture::reader(const char* name) {
    // dynamic_cast answers null when the factory's object is not a NodeReaderProtocol, and also
    // when it has no object at all, so callers only need to check for null.
    return dynamic_cast<kilnstudio::NodeReaderProtocol*>(ObjectFactory::getInstance()->createObject(name));
}

Node* ContainerReaderFixture::applyTable(
    const char* readerName, const std::function<flatbuffers::uoffset_t(flatbuffers::FlatBufferBuilder&)>& build,
    Node* target) {
    kilnstudio::NodeReaderProtocol* r = reader(readerName);
    if (r == nullptr) {
        return nullptr;
    }
    flatbuffers::FlatBufferBuilder builder;
    // build writes the table into builder and answers its root offset. finish copies the bytes
    // out, so `table` points into `bytes`, which lives until both reader calls below return.
    const std::vector<uint8_t> bytes = finish(builder, build(builder));
    const auto* table = flatbuffers::GetRoot<flatbuffers::Table>(bytes.data());
    // A null target picks the creation path, and the reader's result, null included, is passed
    // straight back.
    if (target == nullptr) {
        return r->createNodeWithFlatBuffers(table);
    }
    r->setPropsWithFlatBuffers(target, table);
    return target;
}

std::unique_ptr<rapidjson::Document> jsonOptions(const Doc& options) {
    auto document = std::make_unique<rapidjson::Document>();
    // Parse errors are kept in the returned document (HasParseError) for the caller to inspect.
    document->Parse(toJson(options).c_str());
    return document;
}

std::unique_ptr<CsbOptionsNode> csbOptions(const Doc& options) {
    auto node = std::make_unique<CsbOptionsNode>();
    // The bytes sit in the same object as the loader, so the buffer the loader read stays alive as
    // long as the node does. root stays null when reading fails.
    node->bytes = toCsb(options);
    if (node->loader.ReadCsbBinBuff(node->bytes.data(), node->bytes.size())) {
        node->root = node->loader.GetRootNode();
    }
    return node;
}

Doc resourceDoc(const std::string& path, int resourceType, const std::string& plist) {
    return Doc::object({{"path", Doc::str(path)}, {"plistFile", Doc::str(plist)},
                        {"resourceType", Doc::integer(resourceType)}});
}

ConvertedOptions convertXml(kilnstudio::NodeReaderProtocol* reader, const std::string& xml, bool simulatorMode) {
    ConvertedOptions out;
    tinyxml2::XMLDocument document;
    // XML that does not parse, or has no root element, answers empty bytes and no textures.
    if (document.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS || !document.RootElement()) {
        return out;
    }
    flatbuffers::FlatBufferBuilder builder;
    kilnstudio::ReaderContext::TextureList textures;
    flatbuffers::Offset<flatbuffers::Table> options;
    {
        kilnstudio::ReaderContext::ConversionScope scope(simulatorMode, &textures);
        options = reader->createOptionsWithFlatBuffers(document.RootElement(), &builder);
    }
    builder.Finish(options);
    out.bytes.assign(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
    // Each entry is a string offset inside builder. GetTemporaryPointer resolves it against the
    // finished buffer, so this loop must run while builder is still alive.
    for (auto offset : textures) {
        const auto* text = flatbuffers::GetTemporaryPointer(builder, offset);
        out.textures.push_back(text->str());
    }
    return out;
}

} // namespace kiln::test

namespace kiln::test {

// Only the name, position, color channels, alpha, size and ignoreSize come from spec. Rotation and
// skew are 0, scale is 1, the anchor is (0,0) and the first color component is 255. The four
// callback and event strings are written as "" so that the table stores those fields instead of
// leaving them out.
flatbuffers::Offset<flatbuffers::WidgetOptions> buildWidgetOptions(flatbuffers::FlatBufferBuilder& builder,
                                                                   const WidgetSpec& spec) {
    // Both strings are created before WidgetOptionsBuilder starts, because flatbuffers does not
    // allow objects to be created while a table is being built.
    auto name = builder.CreateString(spec.name);
    auto empty = builder.CreateString("");
    const flatbuffers::RotationSkew skew(0, 0);
    const flatbuffers::Position position(spec.x, spec.y);
    const flatbuffers::Scale scale(1, 1);
    const flatbuffers::AnchorPoint anchor(0, 0);
    const flatbuffers::Color color(255, spec.r, spec.g, spec.b);
    const flatbuffers::FlatSize size(spec.width, spec.height);
    flatbuffers::WidgetOptionsBuilder options(builder);
    options.add_name(name);
    options.add_rotationSkew(&skew);
    options.add_alpha(spec.alpha);
    options.add_position(&position);
    options.add_scale(&scale);
    options.add_anchorPoint(&anchor);
    options.add_color(&color);
    options.add_size(&size);
    options.add_ignoreSize(spec.ignoreSize);
    options.add_frameEvent(empty);
    options.add_customProperty(empty);
    options.add_callBackType(empty);
    options.add_callBackName(empty);
    return options.Finish();
}

// The strings are created before the table builder starts, and an empty plist is still stored as
// "".
flatbuffers::Offset<flatbuffers::ResourceData> buildResource(flatbuffers::FlatBufferBuilder& builder,
                                                             const std::string& path, int resourceType,
                                                             const std::string& plist) {
    auto pathOffset = builder.CreateString(path);
    auto plistOffset = builder.CreateString(plist);
    flatbuffers::ResourceDataBuilder resource(builder);
    resource.add_path(pathOffset);
    resource.add_plistFile(plistOffset);
    resource.add_resourceType(resourceType);
    return resource.Finish();
}

// The raw root offset is wrapped as a table offset so that any table type can be finished. The
// bytes are copied so they outlive the builder.
std::vector<uint8_t> finish(flatbuffers::FlatBufferBuilder& builder, flatbuffers::uoffset_t root) {
    builder.Finish(flatbuffers::Offset<flatbuffers::Table>(root));
    return std::vector<uint8_t>(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

} // namespace kiln::test
