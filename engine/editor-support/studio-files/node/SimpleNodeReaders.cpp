/*
 * Implements three readers whose options wrap the common WidgetOptions table: SingleNodeReader
 * adds nothing, while ParticleReader and GameMapReader add a file reference and load a particle
 * system or a tile map from it. Anonymous helpers hold the shared steps: writeFileNodeOptions
 * builds the nested table, the reference and the outer table in that order; nodeOptionsOf unwraps
 * the nested table; and ownFilePath validates the reference. Each createNodeWithFlatBuffers
 * validates before it creates, then routes the outer options through its own
 * setPropsWithFlatBuffers, which unwraps them for NodeReader.
 */
#include "editor-support/studio-files/node/SimpleNodeReaders.h"

#include <new>

#include "core/Log.h"
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"
#include "editor-support/studio-files/node/EditorXmlValues.h"
#include "editor-support/studio-files/node/NodeOptionsAccess.h"
#include "editor-support/studio-files/node/NodeReader.h"
#include "particles/ParticleSystemQuad.h"
#include "scene/Node.h"
#include "tilemaps/TMXTiledMap.h"

namespace kilnstudio {

namespace {

// The node options of a two-field options table (nodeOptions, fileNameData).
template <typename Options>
const flatbuffers::Table* nodeOptionsOf(const flatbuffers::Table* options, const char* reader) {
    if (options == nullptr) {
        kiln::log("%s: no options", reader);
        return nullptr;
    }
    // A table without nodeOptions yields null here rather than a log line;
    // NodeReader::checkedOptions logs it later.
    return reinterpret_cast<const flatbuffers::Table*>(nodeoptions::as<Options>(options)->nodeOptions());
}

// The path of a file-of-its-own reference, or null (with a log line) when the
// reference is missing, empty or names a sheet frame.
template <typename Options>
const flatbuffers::String* ownFilePath(const flatbuffers::Table* options, const char* reader) {
    if (options == nullptr) {
        kiln::log("%s: no options", reader);
        return nullptr;
    }
    const flatbuffers::ResourceData* resource =
        nodeoptions::checkedResource(nodeoptions::as<Options>(options)->fileNameData(), reader);
    if (resource == nullptr) {
        return nullptr;
    }
    // Only type 0 is accepted; any other type, for example 1, is logged with its number and
    // rejected.
    if (resource->resourceType() != 0) {
        kiln::log("%s: resource type %d names no file of its own", reader, static_cast<int>(resource->resourceType()));
        return nullptr;
    }
    // A present but empty path is rejected too, so the loaders below never receive an empty name.
    if (resource->path()->size() == 0) {
        kiln::log("%s: empty file name", reader);
        return nullptr;
    }
    return resource->path();
}

// XML: the common node table, then the file reference (its "Type" dropped)
// and the kind's table.
template <typename Create>
flatbuffers::Offset<flatbuffers::Table> writeFileNodeOptions(const tinyxml2::XMLElement* objectData,
                                                             flatbuffers::FlatBufferBuilder* builder, Create create) {
    if (objectData == nullptr || builder == nullptr) {
        return flatbuffers::Offset<flatbuffers::Table>();
    }
    // Children are finished before the parent: the common table first, then the resource's strings
    // and table, and only then the kind's table through `create`.
    auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    editorxml::FileDataRef file = editorxml::scanFileData(objectData);
    // The resource type is always written as 0, which ownFilePath later requires.
    auto resource = nodeoptions::writeResource(*builder, file.path, file.plist, 0);
    auto options = create(*builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o), resource);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

} // namespace

// ---- SingleNodeReader ----

KILN_STUDIO_READER_DEFINE(SingleNodeReader)

flatbuffers::Offset<flatbuffers::Table> SingleNodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    if (objectData == nullptr || builder == nullptr) {
        return flatbuffers::Offset<flatbuffers::Table>();
    }
    // The common table is finished before CreateSingleNodeOptions opens the outer one.
    auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    auto options =
        flatbuffers::CreateSingleNodeOptions(*builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o));
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void SingleNodeReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) {
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, nodeOptionsOf<flatbuffers::SingleNodeOptions>(options, "SingleNodeReader"));
}

bool SingleNodeReader::verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table) {
    return verifyOptionsTable<flatbuffers::SingleNodeOptions>(data, size, table);
}

kiln::Node* SingleNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    const flatbuffers::Table* nodeOptions = nodeOptionsOf<flatbuffers::SingleNodeOptions>(options, "SingleNodeReader");
    // The nested table is checked before a node exists, so bad options create nothing.
    if (NodeReader::checkedOptions(nodeOptions, "SingleNodeReader") == nullptr) {
        return nullptr;
    }
    kiln::Node* node = kiln::Node::create();
    if (node != nullptr) {
        // The outer options are passed, not the nested ones, because setPropsWithFlatBuffers does
        // the unwrapping itself.
        setPropsWithFlatBuffers(node, options);
    }
    return node;
}

// ---- ParticleReader ----

KILN_STUDIO_READER_DEFINE(ParticleReader)

flatbuffers::Offset<flatbuffers::Table> ParticleReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // The lambda only names the kind's Create function; its generic parameters take the typed
    // offsets that writeFileNodeOptions builds.
    return writeFileNodeOptions(objectData, builder, [](flatbuffers::FlatBufferBuilder& b, auto nodeOptions,
                                                        auto resource) {
        return flatbuffers::CreateParticleSystemOptions(b, nodeOptions, resource);
    });
}

void ParticleReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) {
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, nodeOptionsOf<flatbuffers::ParticleSystemOptions>(options, "ParticleReader"));
}

bool ParticleReader::verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table) {
    return verifyOptionsTable<flatbuffers::ParticleSystemOptions>(data, size, table);
}

kiln::Node* ParticleReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    const flatbuffers::String* path = ownFilePath<flatbuffers::ParticleSystemOptions>(options, "ParticleReader");
    // Because of the short-circuit, a bad file reference stops here before the node options are
    // checked, so null options are logged once.
    if (path == nullptr ||
        NodeReader::checkedOptions(nodeOptionsOf<flatbuffers::ParticleSystemOptions>(options, "ParticleReader"),
                                   "ParticleReader") == nullptr) {
        return nullptr;
    }
    // The system is loaded only after both checks pass, and its common properties are applied
    // after loading.
    kiln::ParticleSystemQuad* particles = kiln::ParticleSystemQuad::create(path->str());
    if (particles == nullptr) {
        kiln::log("ParticleReader: cannot load the particle system %s", path->c_str());
        return nullptr;
    }
    // setPropsWithFlatBuffers would return without change if the node options failed its own
    // check, but that check has already passed above.
    setPropsWithFlatBuffers(particles, options);
    return particles;
}

// ---- GameMapReader ----

KILN_STUDIO_READER_DEFINE(GameMapReader)

flatbuffers::Offset<flatbuffers::Table> GameMapReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // Same as ParticleReader, apart from the options type the lambda creates.
    return writeFileNodeOptions(objectData, builder, [](flatbuffers::FlatBufferBuilder& b, auto nodeOptions,
                                                        auto resource) {
        return flatbuffers::CreateGameMapOptions(b, nodeOptions, resource);
    });
}

void GameMapReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) {
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, nodeOptionsOf<flatbuffers::GameMapOptions>(options, "GameMapReader"));
}

bool GameMapReader::verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table) {
    return verifyOptionsTable<flatbuffers::GameMapOptions>(data, size, table);
}

kiln::Node* GameMapReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    const flatbuffers::String* path = ownFilePath<flatbuffers::GameMapOptions>(options, "GameMapReader");
    // As in ParticleReader, the file reference is checked first, and a null options table is
    // logged once.
    if (path == nullptr ||
        NodeReader::checkedOptions(nodeOptionsOf<flatbuffers::GameMapOptions>(options, "GameMapReader"),
                                   "GameMapReader") == nullptr) {
        return nullptr;
    }
    // A load failure is logged with the path and yields null; properties are applied only to a
    // loaded map.
    kiln::TMXTiledMap* map = kiln::TMXTiledMap::create(path->str());
    if (map == nullptr) {
        kiln::log("GameMapReader: cannot load the tile map %s", path->c_str());
        return nullptr;
    }
    setPropsWithFlatBuffers(map, options);
    return map;
}

} // namespace kilnstudio
