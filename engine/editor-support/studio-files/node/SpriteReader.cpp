/*
 * Converts sprite nodes between the editor's XML and the binary node format, and builds sprites
 * from that format. createOptionsWithFlatBuffers writes the shared node options through
 * NodeReader, then the image resource, and wraps both in a SpriteOptions table.
 * setPropsWithFlatBuffers checks both parts before it sets anything. It then applies the image
 * file or sheet frame, then the common node options, then the flips. createNodeWithFlatBuffers
 * runs the same checks before creating a sprite, so a bad table yields null rather than a bare
 * sprite.
 */
#include "editor-support/studio-files/node/SpriteReader.h"

#include "core/Log.h"
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"
#include "editor-support/studio-files/node/EditorXmlValues.h"
#include "editor-support/studio-files/node/NodeOptionsAccess.h"
#include "editor-support/studio-files/node/NodeReader.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "scene/Sprite.h"

namespace kilnstudio {

KILN_STUDIO_READER_DEFINE(SpriteReader)

flatbuffers::Offset<flatbuffers::Table> SpriteReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // A null element or builder gives an empty offset instead of a table.
    if (objectData == nullptr || builder == nullptr) {
        return flatbuffers::Offset<flatbuffers::Table>();
    }
    // The node options go into the builder first, and their offset is kept for the SpriteOptions
    // table that refers to them.
    auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    // Every sheet-frame reference registers its sheet with the document, even
    // one whose plist text is empty.
    editorxml::FileDataRef file = editorxml::scanFileData(objectData, [builder](const editorxml::FileDataRef& ref) {
        // Only type 1 references add their sheet to the builder's texture list; a plain image file
        // (type 0) adds nothing.
        if (ref.resourceType() == 1) {
            ReaderContext::addTexture(builder, ref.plist);
        }
    });
    // The reference that scanFileData returns supplies the path, sheet name and type stored in the
    // sprite's ResourceData.
    auto resource = nodeoptions::writeResource(*builder, file.path, file.plist, file.resourceType());
    auto options = flatbuffers::CreateSpriteOptions(
        *builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o), resource);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void SpriteReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) {
    // A node of another class is logged and left as it was.
    auto* sprite = dynamic_cast<kiln::Sprite*>(node);
    if (sprite == nullptr || options == nullptr) {
        kiln::log("SpriteReader: no sprite or no options");
        return;
    }
    auto* spriteOptions = nodeoptions::as<flatbuffers::SpriteOptions>(options);
    const flatbuffers::ResourceData* resource =
        nodeoptions::checkedResource(spriteOptions->fileNameData(), "SpriteReader");
    auto* nodeOptions = reinterpret_cast<const flatbuffers::Table*>(spriteOptions->nodeOptions());
    const flatbuffers::WidgetOptions* common = NodeReader::checkedOptions(nodeOptions, "SpriteReader");
    // Both parts are checked before the sprite is touched, so a table with a bad resource or bad
    // node options changes nothing.
    if (resource == nullptr || common == nullptr) {
        return;
    }
    // An empty path, or a type other than 0 or 1, loads no image, and the sprite keeps the one it
    // had.
    if (resource->path()->size() != 0) {
        if (resource->resourceType() == 0) {
            sprite->setTexture(resource->path()->str());
        } else if (resource->resourceType() == 1) {
            // The loader has put the document's sheets into the frame cache.
            sprite->setSpriteFrame(resource->path()->str());
        }
    }
    // The common node options are applied once the image is in place; the flips follow them.
    NodeReader::getInstance()->setPropsWithFlatBuffers(sprite, nodeOptions);
    // A flip that is off leaves the sprite's own.
    if (common->flipX()) {
        sprite->setFlippedX(true);
    }
    if (common->flipY()) {
        sprite->setFlippedY(true);
    }
}

bool SpriteReader::verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table) {
    // Delegates to verifyOptionsTable with SpriteOptions as the expected table layout.
    return verifyOptionsTable<flatbuffers::SpriteOptions>(data, size, table);
}

kiln::Node* SpriteReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    if (options == nullptr) {
        kiln::log("SpriteReader: no options");
        return nullptr;
    }
    auto* spriteOptions = nodeoptions::as<flatbuffers::SpriteOptions>(options);
    // Repeats the checks that setPropsWithFlatBuffers makes, so a table that would be rejected
    // gives null and no sprite is created.
    if (nodeoptions::checkedResource(spriteOptions->fileNameData(), "SpriteReader") == nullptr ||
        NodeReader::checkedOptions(reinterpret_cast<const flatbuffers::Table*>(spriteOptions->nodeOptions()),
                                   "SpriteReader") == nullptr) {
        return nullptr;
    }
    kiln::Sprite* sprite = kiln::Sprite::create();
    // If create fails, null is returned as is.
    if (sprite != nullptr) {
        setPropsWithFlatBuffers(sprite, options);
    }
    return sprite;
}

} // namespace kilnstudio
