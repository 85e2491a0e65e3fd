/*
 * Reads image-view widgets from old JSON dictionaries, old binary csb nodes, and editor XML
 * converted into ImageViewOptions tables. Each path hands the shared widget settings to
 * WidgetReader, loads the one image texture, and sets nine-slice mode. The nine-slice size and cap
 * insets are set only when nine-slice is on. The JSON path fills missing nine-slice values with
 * 80-point sizes and insets of 1.
 */
#include "editor-support/studio-files/readers/ImageViewReader.h"

#include <cstdlib>
#include <cstring>

#include <tinyxml2.h>

#include "WidgetReaderOptions_generated.h"
#include "editor-support/studio-files/readers/WidgetTextures.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio-files/readers/ReaderKeys.h"
#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"
#include "ui/ImageView.h"

namespace kilnstudio {

using kiln::Rect;
using kiln::Size;
using kiln::ui::ImageView;
using kiln::ui::Widget;

KILN_STUDIO_READER_DEFINE(ImageViewReader)

namespace {

// One texture slot and one XML element give a single ResourceData table.
const TextureSlot<ImageView> kImageViewTexture[] = {{"fileNameData", &ImageView::loadTexture}};
const WidgetReader::XmlResourceSlot kImageViewElement[] = {{"FileData"}};

} // namespace

int ImageViewReader::getResourceType(std::string key) { return ReaderContext::resourceTypeFromXml(key.c_str()); }

bool ImageViewReader::verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table) {
    return verifyOptionsTable<flatbuffers::ImageViewOptions>(data, size, table);
}

void ImageViewReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* imageView = dynamic_cast<ImageView*>(widget);
    if (!imageView) {
        return;
    }
    DictionaryHelper* dic = DictionaryHelper::getInstance();

    // The texture's path and type both come from the "fileNameData" sub-dictionary.
    const rapidjson::Value& fileData = dic->getSubDictionary_json(options, "fileNameData");
    int type = dic->getIntValue_json(fileData, P_ResourceType);
    const char* text = dic->getStringValue_json(fileData, P_Path);
    // A null or empty path loads no texture.
    if (text && *text) {
        imageView->loadTexture(getResourcePath(fileData, P_Path, type),
                               static_cast<Widget::TextureResType>(textureResType(type)));
    }

    bool scale9 = false;
    // A missing "scale9Enable" key leaves nine-slice off.
    if (dic->checkObjectExist_json(options, "scale9Enable")) {
        scale9 = dic->getBooleanValue_json(options, "scale9Enable");
    }
    imageView->setScale9Enabled(scale9);
    if (scale9) {
        // Either missing dimension defaults to 80 points.
        imageView->setContentSize(Size(dic->getFloatValue_json(options, "scale9Width", 80.0f),
                                       dic->getFloatValue_json(options, "scale9Height", 80.0f)));
        // Missing inset keys default to 1 here, unlike ButtonReader's 0.
        imageView->setCapInsets(jsonCapInsets(options, 1.0f));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void ImageViewReader::setPropsFromBinary(Widget* widget, CsbLoader* csbLoader, stExpCsbNode* csbNode) {
    auto* imageView = dynamic_cast<ImageView*>(widget);
    if (!imageView || !csbLoader || !csbNode) {
        return;
    }
    beginSetBasicProperties(widget);
    // Only the insets are gathered over the loop; they are applied after it because the scale9
    // flag may come after them.
    Rect caps = Rect::ZERO;
    forEachOwnBinaryProperty(widget, csbLoader, csbNode, [&](stExpCsbNode* child, const std::string& key,
                                                             const char* value) {
        if (loadBinaryTexture(*this, imageView, kImageViewTexture, key, csbLoader, child) ||
            readBinaryCapInset(key, value, caps)) {
            return;
        }
        if (key == "scale9Enable") {
            imageView->setScale9Enabled(valueToBool(value));
        } else if (key == "scale9Width") {
            // Width and height are each set at once, keeping the other dimension, so the two keys
            // combine in either order.
            imageView->setContentSize(Size(valueToFloat(value), imageView->getContentSize().height));
        } else if (key == "scale9Height") {
            imageView->setContentSize(Size(imageView->getContentSize().width, valueToFloat(value)));
        }
    });
    // Insets are applied before endSetBasicProperties, and only with nine-slice on.
    if (imageView->isScale9Enabled()) {
        imageView->setCapInsets(caps);
    }
    endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> ImageViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    if (!objectData || !builder) {
        return flatbuffers::Offset<flatbuffers::Table>();
    }
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    XmlScale9 scale9;
    for (const tinyxml2::XMLAttribute* attr = objectData->FirstAttribute(); attr; attr = attr->Next()) {
        // Every attribute is offered to XmlScale9, and attributes it does not know are ignored.
        scale9.readAttribute(attr->Name(), attr->Value());
    }
    scale9.readSizeElements(objectData);
    auto typeOf = [this](const std::string& t) { return getResourceType(t); };
    // Index 0 is the only table, from the "FileData" element.
    auto fileData = createXmlResourceTables(objectData, kImageViewElement, typeOf, builder)[0];
    flatbuffers::CapInsets capInsets(scale9.capX, scale9.capY, scale9.capWidth, scale9.capHeight);
    flatbuffers::FlatSize scale9Size(scale9.width, scale9.height);
    auto options = flatbuffers::CreateImageViewOptions(
        *builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(widgetOptions.o), fileData, &capInsets, &scale9Size,
        scale9.enabled);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ImageViewReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) {
    auto* imageView = dynamic_cast<ImageView*>(node);
    if (!imageView || !options) {
        return;
    }
    auto* data = reinterpret_cast<const flatbuffers::ImageViewOptions*>(options);
    // A single texture, so it uses the one-slot loader directly.
    loadTableTexture(imageView, &ImageView::loadTexture, data->fileNameData());
    bool scale9Enabled = data->scale9Enabled();
    imageView->setScale9Enabled(scale9Enabled);

    // The shared widget options are applied before the nine-slice size, so the stored size is the
    // one that remains.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        imageView, reinterpret_cast<const flatbuffers::Table*>(data->widgetOptions()));

    if (scale9Enabled) {
        imageView->setUnifySizeEnabled(false);
        // Both options are turned off so the view keeps the stored nine-slice size rather than
        // following its texture.
        imageView->ignoreContentAdaptWithSize(false);
        const flatbuffers::FlatSize* size = data->scale9Size();
        // A missing size gives zero; a missing insets struct on the next line gives Rect::ZERO.
        imageView->setContentSize(size ? Size(size->width(), size->height()) : Size::ZERO);
        const flatbuffers::CapInsets* caps = data->capInsets();
        imageView->setCapInsets(caps ? Rect(caps->x(), caps->y(), caps->width(), caps->height()) : Rect::ZERO);
    }
}

kiln::Node* ImageViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    // Null options still yield a default ImageView, because setPropsWithFlatBuffers returns early.
    ImageView* imageView = ImageView::create();
    if (!imageView) {
        return nullptr;
    }
    setPropsWithFlatBuffers(imageView, options);
    return imageView;
}

} // namespace kilnstudio
