// The JSON side of the node loader: node files with "nodeTree", their
// creators by class name and the common node keys.
#include "editor-support/studio-files/node/CSLoader.h"

#include <rapidjson/document.h>

#include "core/JsonParsing.h"
#include "core/Log.h"
#include "core/ObjectFactory.h"
#include "editor-support/studio-files/gui/WidgetPropertiesReader.h"
#include "editor-support/studio-files/gui/WidgetPropertiesReader0300.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio-files/readers/WidgetReaderProtocol.h"
#include "editor-support/studio-files/scene/ComAudio.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "particles/ParticleSystemQuad.h"
#include "platform/FileUtils.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "tilemaps/TMXTiledMap.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/Widget.h"

namespace kiln {

namespace {

// The JSON value reads below go through this one shared helper instance.
kilnstudio::DictionaryHelper* dict() { return kilnstudio::DictionaryHelper::getInstance(); }

// A missing key gives an empty string, so callers treat an absent key and an empty value the same
// way.
std::string stringOf(const rapidjson::Value& json, const char* key) {
    const char* value = dict()->getStringValue_json(json, key);
    return value ? std::string(value) : std::string();
}

// Adds a loaded child the way its parent takes children.
void addLoadedChild(Node* node, Node* child, bool moveByParentAnchor) {
    // Page and list views take the child through addToPagesOrItems, and nothing below runs for
    // them.
    if (CSLoader::addToPagesOrItems(node, child)) {
        return;
    }
    auto* parent = dynamic_cast<ui::Widget*>(node);
    auto* widget = dynamic_cast<ui::Widget*>(child);
    // The shift applies only in older documents, only when both the parent and the child are
    // widgets, and only when the parent is not a Layout. For example, a parent of size 100×50 with
    // anchor (0.5, 0.5) moves a child at (10, 10) to (60, 35). In the percent branch, a percent of
    // (0.1, 0.2) also becomes (0.6, 0.7).
    if (moveByParentAnchor && parent && widget && !dynamic_cast<ui::Layout*>(node)) {
        const Vec2 anchor = parent->getAnchorPoint();
        const Size size = parent->getContentSize();
        if (widget->getPositionType() == ui::Widget::PositionType::PERCENT) {
            widget->setPositionPercent(widget->getPositionPercent() + anchor);
            widget->setPosition(widget->getPosition() + Vec2(size.width * anchor.x, size.height * anchor.y));
        } else {
            widget->setPosition(widget->getPosition() + Vec2(size.width * anchor.x, size.height * anchor.y));
        }
    }
    node->addChild(child);
}

} // namespace

// The recorded folder keeps its trailing slash. For example, "ui/main.json" gives "ui/", and a
// name without a slash gives an empty folder. When recording is off, the folder is cleared, so
// resource names are used exactly as written in the file.
Node* CSLoader::createNodeFromJson(const std::string& filename) {
    if (_recordJsonPath) {
        const auto slash = filename.rfind('/');
        _jsonPath = slash == std::string::npos ? std::string() : filename.substr(0, slash + 1);
    } else {
        _jsonPath.clear();
    }
    // The widget readers resolve the file's resources against the same folder.
    kilnstudio::ReaderContext::setDocumentFolder(_jsonPath);
    return loadNodeWithFile(filename);
}

// Reads the text once and uses it both to build the node and to fill the timeline cache.
Node* CSLoader::loadNodeWithFile(const std::string& fileName) {
    const std::string fullPath = enterDocumentFile(fileName, "node");
    if (fullPath.empty()) {
        return nullptr;
    }
    const std::string content = FileUtils::getInstance()->getStringFromFile(fullPath);
    Node* node = loadNodeWithContent(content);
    leaveDocument();
    // The cache keeps only actions of text that parses.
    kilnstudio::timeline::ActionTimelineCache::getInstance()->loadAnimationActionWithContent(fileName, content);
    return node;
}

Node* CSLoader::loadNodeWithContent(const std::string& content) {
    rapidjson::Document document;
    // The parse sets no depth limit; loadNode bounds the node tree on its own.
    if (!kiln::parseJson(document, content, "CSLoader", kiln::kJsonAnyDepth) || !document.IsObject()) {
        log("CSLoader: the node file is not a JSON object");
        return nullptr;
    }
    // The version applies to the whole document. A missing key gives an empty string, which is not
    // "3.x", so children in such files are shifted by their parent's anchor.
    _kilnVersion = stringOf(document, "kilnVersion");

    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    const int textures = dict()->getArrayCount_json(document, "textures");
    const int images = dict()->getArrayCount_json(document, "texturesPng");
    // Atlas and image names are both prefixed with the recorded folder. For example, a folder of
    // "ui/" turns "a.plist" into "ui/a.plist". Images are paired by index, and only while the
    // index is below the image count.
    for (int i = 0; i < textures; ++i) {
        const char* plist = dict()->getStringValueFromArray_json(document, "textures", i);
        if (!plist) {
            continue;
        }
        const char* png = i < images ? dict()->getStringValueFromArray_json(document, "texturesPng", i) : nullptr;
        if (png) {
            frames->addSpriteFramesWithFile(_jsonPath + plist, _jsonPath + png);
        } else {
            frames->addSpriteFramesWithFile(_jsonPath + plist);
        }
    }

    // Texture loading above does not depend on the tree, so atlases are added even when this check
    // then fails.
    const rapidjson::Value& tree = dict()->getSubDictionary_json(document, "nodeTree");
    if (!tree.IsObject()) {
        log("CSLoader: the node file has no \"nodeTree\"");
        return nullptr;
    }
    return loadNode(tree);
}

// The counter is raised around each entry and restored on return. An entry that would go past
// kMaxTreeDepth gives no node, so its whole subtree is dropped while its ancestors are kept.
Node* CSLoader::loadNode(const rapidjson::Value& json) {
    if (_jsonTreeDepth >= kMaxTreeDepth) {
        log("CSLoader: the node tree is more than %zu levels deep; the rest is left out", kMaxTreeDepth);
        return nullptr;
    }
    ++_jsonTreeDepth;
    Node* node = loadNodeEntry(json);
    --_jsonTreeDepth;
    return node;
}

// The creator is looked up by the entry's classname and receives only the entry's "options"
// object. Components are read from inside the options, while children are read from the entry
// itself. A missing or empty creator, missing options, or a creator that gives no node all yield
// null for the whole subtree.
Node* CSLoader::loadNodeEntry(const rapidjson::Value& json) {
    const std::string className = stringOf(json, "classname");
    const auto creator = _nodeCreators.find(className);
    if (creator == _nodeCreators.end() || !creator->second) {
        log("CSLoader: no node creator for the class \"%s\"", className.c_str());
        return nullptr;
    }
    const rapidjson::Value& options = dict()->getSubDictionary_json(json, "options");
    if (!options.IsObject()) {
        log("CSLoader: the \"%s\" entry has no options", className.c_str());
        return nullptr;
    }
    Node* node = creator->second(options);
    if (!node) {
        return nullptr;
    }

    // A component entry that is not an object, or whose type has no creator, is skipped, and the
    // rest are still loaded.
    const int components = dict()->getArrayCount_json(options, "components");
    for (int i = 0; i < components; ++i) {
        const rapidjson::Value& entry = dict()->getDictionaryFromArray_json(options, "components", i);
        if (!entry.IsObject()) {
            continue;
        }
        if (Component* component = loadComponent(entry)) {
            node->addComponent(component);
        }
    }

    // Only documents marked "3.x" keep their children's positions exactly as stored.
    const bool moveByParentAnchor = _kilnVersion != "3.x";
    const int children = dict()->getArrayCount_json(json, "children");
    for (int i = 0; i < children; ++i) {
        const rapidjson::Value& entry = dict()->getDictionaryFromArray_json(json, "children", i);
        if (!entry.IsObject()) {
            continue;
        }
        // A child that fails to load is skipped, and its siblings still load.
        if (Node* child = loadNode(entry)) {
            addLoadedChild(node, child, moveByParentAnchor);
        }
    }
    return node;
}

Node* CSLoader::loadSimpleNode(const rapidjson::Value& json) {
    Node* node = Node::create();
    if (node) {
        // Applies only the common keys, with no class-specific properties.
        initNode(node, json);
    }
    return node;
}

// An empty file name gives a plain node. Otherwise the nested file is loaded through createNode,
// which can change the folder and version recorded for the document.
Node* CSLoader::loadSubGraph(const rapidjson::Value& json) {
    const std::string fileName = stringOf(json, "fileName");
    // The nested file records its own folder and version; the rest of this
    // file keeps reading with its own.
    const std::string jsonPath = _jsonPath;
    const std::string version = _kilnVersion;
    Node* node = fileName.empty() ? Node::create() : createNode(fileName);
    // Restoring the folder and the version, and resetting the readers' folder, lets the remaining
    // entries of this file resolve against this file's own folder.
    _jsonPath = jsonPath;
    _kilnVersion = version;
    kilnstudio::ReaderContext::setDocumentFolder(_jsonPath);
    if (node) {
        // This runs after the nested load, so this entry's own position, scale and tags are
        // applied on top of whatever the nested root already had.
        initNode(node, json);
    }
    return node;
}

Node* CSLoader::loadSprite(const rapidjson::Value& json) {
    const std::string fileName = stringOf(json, "fileName");
    Sprite* sprite = nullptr;
    if (!fileName.empty()) {
        // A name found in the frame cache is used as it stands. Only a file fallback gets the
        // folder prefix. If both fail, an empty sprite is created.
        if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(fileName)) {
            sprite = Sprite::createWithSpriteFrame(frame);
        } else {
            sprite = Sprite::create(_jsonPath + fileName);
        }
    }
    if (!sprite) {
        sprite = Sprite::create();
    }
    if (!sprite) {
        return nullptr;
    }
    initNode(sprite, json);
    // Flips are only ever switched on here; a false or missing key leaves the sprite's default.
    if (dict()->getBooleanValue_json(json, "flipX")) {
        sprite->setFlippedX(true);
    }
    if (dict()->getBooleanValue_json(json, "flipY")) {
        sprite->setFlippedY(true);
    }
    return sprite;
}

Node* CSLoader::loadParticle(const rapidjson::Value& json) {
    const std::string plist = stringOf(json, "plistFile");
    if (plist.empty()) {
        log("CSLoader: a particle entry has no \"plistFile\"");
        return nullptr;
    }
    // The particle file name is used without the folder prefix.
    ParticleSystemQuad* particle = ParticleSystemQuad::create(plist);
    if (!particle) {
        return nullptr;
    }
    particle->setTotalParticles(dict()->getIntValue_json(json, "particleNum"));
    initNode(particle, json);
    return particle;
}

Node* CSLoader::loadTMXTiledMap(const rapidjson::Value& json) {
    const std::string tmxFile = stringOf(json, "tmxFile");
    const std::string tmxString = stringOf(json, "tmxString");
    const std::string resourcePath = stringOf(json, "resourcePath");
    // A map file takes precedence. Building from inline XML needs both the XML text and a resource
    // path, and with neither, no node is made.
    if (!tmxFile.empty()) {
        return TMXTiledMap::create(tmxFile);
    }
    if (!tmxString.empty() && !resourcePath.empty()) {
        return TMXTiledMap::createWithXML(tmxString, resourcePath);
    }
    return nullptr;
}

// The JSON passed in is an entry's options, so "classname" is read from inside the options.
// Built-in widgets are created under their GUI class name with a reader named after that class.
// Custom widgets are created under their own name, and their reader name comes from the widget.
// Either way, a missing reader leaves the widget created but without properties.
Node* CSLoader::loadWidget(const rapidjson::Value& json) {
    const std::string className = stringOf(json, "classname");
    if (className.empty()) {
        log("CSLoader: a widget entry has no \"classname\" in its options");
        return nullptr;
    }
    ObjectFactory* factory = ObjectFactory::getInstance();
    ui::Widget* widget = nullptr;
    if (isWidget(className)) {
        const std::string guiClassName = getGUIClassName(className);
        widget = dynamic_cast<ui::Widget*>(factory->createObject(guiClassName));
        auto* reader = dynamic_cast<kilnstudio::WidgetReaderProtocol*>(factory->createObject(guiClassName + "Reader"));
        if (widget && reader) {
            reader->setPropsFromJsonDictionary(widget, json);
        }
    } else if (isCustomWidget(className)) {
        widget = dynamic_cast<ui::Widget*>(factory->createObject(className));
        auto* reader =
            dynamic_cast<kilnstudio::WidgetReaderProtocol*>(factory->createObject(getWidgetReaderClassName(widget)));
        if (widget && reader) {
            reader->setPropsFromJsonDictionary(widget, json);
            // The class's own properties go to the parser registered for it
            // with the GUI file reader; text that is not JSON gives none.
            rapidjson::Document custom;
            // A missing property gives an empty string, which fails the parse and so becomes an
            // empty object. The custom parser therefore always receives an object.
            if (!kiln::parseJson(custom, stringOf(json, "customProperty").c_str(), "CSLoader")) {
                custom.SetObject();
            }
            kilnstudio::WidgetPropertiesReader0300().setPropsForAllCustomWidgetFromJsonDictionary(className, widget,
                                                                                                 custom);
        }
    }
    if (!widget) {
        log("CSLoader: cannot create the widget \"%s\"", className.c_str());
        return nullptr;
    }
    // Skews are applied after the reader and only when they are non-zero, so a zero here never
    // overwrites a value the reader set.
    const float rotationSkewX = dict()->getFloatValue_json(json, "rotationSkewX");
    const float rotationSkewY = dict()->getFloatValue_json(json, "rotationSkewY");
    const float skewX = dict()->getFloatValue_json(json, "skewX");
    const float skewY = dict()->getFloatValue_json(json, "skewY");
    if (rotationSkewX != 0) {
        widget->setRotationSkewX(rotationSkewX);
    }
    if (rotationSkewY != 0) {
        widget->setRotationSkewY(rotationSkewY);
    }
    if (skewX != 0) {
        widget->setSkewX(skewX);
    }
    if (skewY != 0) {
        widget->setSkewY(skewY);
    }
    // The action tag defaults through getIntValue_json when it is missing, and the tag is always
    // attached.
    widget->setUserObject(kilnstudio::timeline::ActionTimelineData::create(dict()->getIntValue_json(json, "actionTag")));
    return widget;
}

// A missing or empty creator gives null, and loadNodeEntry then skips the component.
Component* CSLoader::loadComponent(const rapidjson::Value& json) {
    const std::string type = stringOf(json, "componentType");
    const auto creator = _componentCreators.find(type);
    if (creator == _componentCreators.end() || !creator->second) {
        log("CSLoader: no component creator for the type \"%s\"", type.c_str());
        return nullptr;
    }
    return creator->second(json);
}

Component* CSLoader::loadComAudio(const rapidjson::Value& json) {
    kilnstudio::ComAudio* audio = kilnstudio::ComAudio::create();
    if (!audio) {
        return nullptr;
    }
    audio->setName(stringOf(json, "componentName"));
    audio->setEnabled(dict()->getBooleanValue_json(json, "componentEnabled"));
    // Key names are read exactly as they appear in the files, including "comAudioloop".
    audio->setFile(stringOf(json, "comAudioFilePath").c_str());
    audio->setLoop(dict()->getBooleanValue_json(json, "comAudioloop"));
    return audio;
}

// Each key is applied only when it differs from its default (position 0, scale 1, anchor 0.5, size
// 0, opacity and color 255), so otherwise the node keeps its own defaults. Content size is set
// when either side is non-zero; for example, width 100 with no height gives a size of (100, 0).
// Tag and action data are always set.
void CSLoader::initNode(Node* node, const rapidjson::Value& json) {
    const float x = dict()->getFloatValue_json(json, "x");
    const float y = dict()->getFloatValue_json(json, "y");
    if (x != 0 || y != 0) {
        node->setPosition(Vec2(x, y));
    }
    const float scaleX = dict()->getFloatValue_json(json, "scaleX", 1);
    if (scaleX != 1) {
        node->setScaleX(scaleX);
    }
    const float scaleY = dict()->getFloatValue_json(json, "scaleY", 1);
    if (scaleY != 1) {
        node->setScaleY(scaleY);
    }
    const float rotation = dict()->getFloatValue_json(json, "rotation");
    if (rotation != 0) {
        node->setRotation(rotation);
    }
    const float rotationSkewX = dict()->getFloatValue_json(json, "rotationSkewX");
    if (rotationSkewX != 0) {
        node->setRotationSkewX(rotationSkewX);
    }
    const float rotationSkewY = dict()->getFloatValue_json(json, "rotationSkewY");
    if (rotationSkewY != 0) {
        node->setRotationSkewY(rotationSkewY);
    }
    const float skewX = dict()->getFloatValue_json(json, "skewX");
    if (skewX != 0) {
        node->setSkewX(skewX);
    }
    const float skewY = dict()->getFloatValue_json(json, "skewY");
    if (skewY != 0) {
        node->setSkewY(skewY);
    }
    const float anchorX = dict()->getFloatValue_json(json, "anchorPointX", 0.5f);
    const float anchorY = dict()->getFloatValue_json(json, "anchorPointY", 0.5f);
    if (anchorX != 0.5f || anchorY != 0.5f) {
        node->setAnchorPoint(Vec2(anchorX, anchorY));
    }
    const float width = dict()->getFloatValue_json(json, "width");
    const float height = dict()->getFloatValue_json(json, "height");
    if (width != 0 || height != 0) {
        node->setContentSize(Size(width, height));
    }
    const int zOrder = dict()->getIntValue_json(json, "ZOrder");
    if (zOrder != 0) {
        node->setLocalZOrder(zOrder);
    }
    if (!dict()->getBooleanValue_json(json, "visible")) {
        node->setVisible(false);
    }
    const int opacity = dict()->getIntValue_json(json, "opacity", 255);
    if (opacity != 255) {
        // The conversion to uint8_t keeps the value modulo 256, so 300 becomes 44.
        node->setOpacity(static_cast<uint8_t>(opacity));
    }
    const int red = dict()->getIntValue_json(json, "colorR", 255);
    const int green = dict()->getIntValue_json(json, "colorG", 255);
    const int blue = dict()->getIntValue_json(json, "colorB", 255);
    if (red != 255 || green != 255 || blue != 255) {
        node->setColor(Color3B(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)));
    }
    node->setTag(dict()->getIntValue_json(json, "tag"));
    node->setUserObject(kilnstudio::timeline::ActionTimelineData::create(dict()->getIntValue_json(json, "actionTag")));
}

// An empty name returns false without calling the factory.
bool CSLoader::isCustomWidget(const std::string& name) const {
    // The probe is one object of that name; the autorelease pool takes it.
    return !name.empty() && dynamic_cast<ui::Widget*>(ObjectFactory::getInstance()->createObject(name)) != nullptr;
}

// The GUI file reader's names: one table of old names and reader kinds.
std::string CSLoader::getGUIClassName(const std::string& name) {
    return kilnstudio::WidgetPropertiesReader::getGUIClassName(name);
}

// The reader name is derived from the created widget, not from the class name in the file.
std::string CSLoader::getWidgetReaderClassName(ui::Widget* widget) {
    return kilnstudio::WidgetPropertiesReader::getWidgetReaderClassName(widget);
}

} // namespace kiln
