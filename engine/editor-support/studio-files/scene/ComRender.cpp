/*
 * Wraps a display node as a component: the node is retained while held, added to the owner on
 * enter and removed on exit. serialize reads a scene entry and builds the node by class name and
 * resource type. Type 0 builds a sprite, tiled map, particle system, armature or GUI widget from a
 * file, and type 1 builds a sprite from a sprite sheet frame. Armatures are read from JSON or
 * binary files to find an armature name, then play the action the entry selects.
 */
#include "editor-support/studio-files/scene/ComRender.h"

#include <cstring>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Data.h"
#include "core/JsonParsing.h"
#include "core/Log.h"
#include "editor-support/studio-files/gui/GUIReader.h"
#include "editor-support/studio-files/scene/SceneEntryReading.h"
#include "editor-support/studio-files/scene/SerializeData.h"
#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "particles/ParticleSystemQuad.h"
#include "platform/FileUtils.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "tilemaps/TMXTiledMap.h"
#include "ui/Widget.h"

using kiln::Node;

namespace kilnstudio {

namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool endsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    // The length check keeps compare in range when the text is shorter than the suffix.
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Only the file's own extension names an image: a folder called "x.png" does
// not make a JPEG inside it a PNG.
bool isSpriteImagePath(const std::string& path) { return endsWith(path, ".png") || endsWith(path, ".pvr.ccz"); }

} // namespace

ComRender::ComRender() { _name = "CCComRender"; }

ComRender::ComRender(Node* node, const char* comName) {
    if (node) {
        // The constructor takes its own reference to the node, which the destructor releases.
        node->retain();
        _node = node;
    }
    // A null name becomes an empty string.
    _name = comName ? comName : "";
}

ComRender::~ComRender() {
    if (_node) {
        _node->release();
        _node = nullptr;
    }
}

ComRender* ComRender::create() { return kiln::createAutoreleased(new (std::nothrow) ComRender(), &ComRender::init); }

ComRender* ComRender::create(Node* node, const char* comName) {
    return kiln::createAutoreleased(new (std::nothrow) ComRender(node, comName), &ComRender::init);
}

kiln::Ref* ComRender::createInstance() { return create(); }

Node* ComRender::getNode() { return _node; }

void ComRender::setNode(Node* node) { kiln::assignRetained(_node, node); }

void ComRender::onEnter() {
    if (_owner && _node) {
        _owner->addChild(_node);
    }
}

void ComRender::onExit() {
    if (_owner && _node) {
        // The node is removed on each exit, so a later onEnter can add it again.
        _owner->removeChild(_node, true);
    }
}

bool ComRender::readJson(const std::string& fileName, rapidjson::Document& doc) {
    const std::string text = kiln::FileUtils::getInstance()->getStringFromFile(fileName);
    return kiln::parseJson(doc, text.c_str(), "ComRender");
}

bool ComRender::serialize(void* r) {
    ComponentEntry entry;
    if (!scenefile::readComponentEntry(static_cast<SerializeData*>(r), 4, entry)) {
        return false;
    }
    // A sheet sprite may give only a plist, so either a path or a plist is enough here.
    if (!entry.hasClassName || !entry.hasFileData || (!entry.hasPath && !entry.hasPlist)) {
        return false;
    }
    setName(entry.hasName ? entry.name : entry.className);

    kiln::FileUtils* files = kiln::FileUtils::getInstance();
    // Without a path the builders get an empty string, which fails the sprite, map and particle
    // checks.
    const std::string path = entry.hasPath ? files->fullPathForFilename(entry.path) : std::string();
    Node* node = nullptr;
    if (entry.resourceType == 0) {
        node = createResourceNode(entry, path);
    } else if (entry.resourceType == 1) {
        // Type 1 reads a frame from a sprite sheet.
        node = createSheetSprite(entry, path);
    }
    // Any other resource type, or a builder that returns null, fails the entry and leaves the node
    // unset.
    if (!node) {
        return false;
    }
    setNode(node);
    return true;
}

Node* ComRender::createResourceNode(const ComponentEntry& entry, const std::string& path) {
    const std::string& className = entry.className;
    if (className == "CCSprite") {
        // For example, assets/hero.png makes a sprite, while assets/hero.jpg gives null.
        return isSpriteImagePath(path) ? kiln::Sprite::create(path) : nullptr;
    }
    if (className == "CCTMXTiledMap") {
        // The map and particle checks look for the extension anywhere in the path, not only at its
        // end.
        return contains(path, ".tmx") ? kiln::TMXTiledMap::create(path) : nullptr;
    }
    if (className == "CCParticleSystemQuad") {
        if (!contains(path, ".plist")) {
            return nullptr;
        }
        kiln::ParticleSystemQuad* particles = kiln::ParticleSystemQuad::create(path);
        if (particles) {
            // Particles are placed at the origin of the owner.
            particles->setPosition(0, 0);
        }
        return particles;
    }
    if (className == "CCArmature") {
        return createArmature(entry, path);
    }
    if (className == "GUIComponent") {
        // The extension is compared in upper case, so .json and .ExportJson both go to the JSON
        // reader.
        const std::string ext = scenefile::upperExtension(path);
        GUIReader* reader = GUIReader::getInstance();
        if (!reader) {
            return nullptr;
        }
        if (ext == ".JSON" || ext == ".EXPORTJSON") {
            return reader->widgetFromJsonFile(path.c_str());
        }
        if (ext == ".CSB") {
            return reader->widgetFromBinaryFile(path.c_str());
        }
    }
    return nullptr;
}

Node* ComRender::createArmature(const ComponentEntry& entry, const std::string& path) {
    const std::string ext = scenefile::upperExtension(path);
    Armature* armature = nullptr;
    if (ext == ".JSON" || ext == ".EXPORTJSON") {
        rapidjson::Document doc;
        if (!readJson(path, doc)) {
            kiln::log("read json file[%s] error!\n", path.c_str());
            return nullptr;
        }
        if (!doc.IsObject()) {
            return nullptr;
        }
        auto list = doc.FindMember("armature_data");
        // Only the first armature in armature_data is used.
        if (list == doc.MemberEnd() || !list->value.IsArray() || list->value.Empty()) {
            return nullptr;
        }
        const char* name = scenefile::jsonString(list->value[0], "name");
        if (!name) {
            return nullptr;
        }
        // The file is registered with the data manager before the armature is created by name.
        ArmatureDataManager::getInstance()->addArmatureFileInfo(path);
        armature = Armature::create(name);
    } else if (ext == ".CSB") {
        CsbLoader loader;
        if (!loader.ReadCsbFile(path)) {
            return nullptr;
        }
        stExpCsbNode* root = loader.GetRootNode();
        if (!root || root->GetType(&loader) != rapidjson::kObjectType) {
            return nullptr;
        }
        stExpCsbNode* children = root->GetChildArray(&loader);
        // Scans the root's children for armature_data and reads the name fields of its first
        // element, creating an armature for each readable one. The scan stops after that element,
        // or at once if armature_data is empty.
        for (int i = 0; i < root->GetChildNum(); ++i) {
            if (std::strcmp(children[i].GetName(&loader), "armature_data") != 0) {
                continue;
            }
            if (children[i].GetChildNum() < 1) {
                break;
            }
            stExpCsbNode* first = &children[i].GetChildArray(&loader)[0];
            stExpCsbNode* fields = first->GetChildArray(&loader);
            for (int j = 0; j < first->GetChildNum(); ++j) {
                if (std::strcmp(fields[j].GetName(&loader), "name") != 0) {
                    continue;
                }
                const char* name = scenefile::valueOf(&loader, &fields[j]);
                if (!name) {
                    continue;
                }
                ArmatureDataManager::getInstance()->addArmatureFileInfo(path);
                armature = Armature::create(name);
            }
            break;
        }
    } else {
        return nullptr;
    }
    if (!armature) {
        return nullptr;
    }

    const char* action = nullptr;
    if (entry.json) {
        // The selected action comes from selectedactionname in JSON, or from child 6 in the binary
        // form.
        action = scenefile::jsonString(*entry.json, "selectedactionname");
    } else {
        action = scenefile::valueOf(entry.loader, scenefile::childAt(entry.children, entry.childCount, 6));
    }
    // The action starts only when one was found and the armature has an animation.
    if (action && armature->getAnimation()) {
        armature->getAnimation()->play(action, -1, -1);
    }
    return armature;
}

Node* ComRender::createSheetSprite(const ComponentEntry& entry, const std::string& path) {
    // Only CCSprite entries with a plist can be sheet sprites.
    if (entry.className != "CCSprite" || !entry.hasPlist) {
        return nullptr;
    }
    const std::string plist = kiln::FileUtils::getInstance()->fullPathForFilename(entry.plistFile);
    const size_t at = plist.find(".plist");
    if (at == std::string::npos) {
        return nullptr;
    }
    // For example, a plist resolved to /res/ui.plist gives the image /res/ui.png; everything from
    // the first .plist on is replaced.
    const std::string image = plist.substr(0, at) + ".png";
    kiln::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist, image);
    // The entry's path serves as the sprite frame name.
    return kiln::Sprite::createWithSpriteFrameName(path);
}

} // namespace kilnstudio
