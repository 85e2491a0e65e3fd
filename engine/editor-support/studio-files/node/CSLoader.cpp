/*
 * Holds the node loader's shared instance and its dispatch by class name. The constructor
 * registers reader classes and options verifiers. getInstance then runs init, which maps each JSON
 * class name to the member that builds it, with every widget class going to loadWidget and
 * ComAudio going to the component builder. getInstance also points the timeline cache at this
 * loader's JSON path and installs the simulator converter. createNode and createTimeline choose
 * the binary or the JSON path from the file suffix. enterDocument, enterDocumentFile and
 * leaveDocument keep a stack of documents being loaded, which refuses cycles and bounds nesting.
 */
#include "editor-support/studio-files/node/CSLoader.h"

#include <algorithm>
#include <new>

#include "core/Log.h"
#include "core/ObjectFactory.h"
#include "core/ScriptEngineManager.h"
#include "editor-support/studio-files/node/WidgetCallBackHandlerProtocol.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "platform/FileUtils.h"
#include "scene/Node.h"
#include "ui/Widget.h"

namespace kiln {

// Class names exactly as they appear in JSON node files; init uses these strings as the keys of
// its creator maps.
const char* const ClassName_Node = "Node";
const char* const ClassName_SubGraph = "SubGraph";
const char* const ClassName_Sprite = "Sprite";
const char* const ClassName_Particle = "Particle";
const char* const ClassName_TMXTiledMap = "TMXTiledMap";
const char* const ClassName_LabelAtlas = "LabelAtlas";
const char* const ClassName_LabelBMFont = "LabelBMFont";
const char* const ClassName_Panel = "Panel";
const char* const ClassName_Button = "Button";
const char* const ClassName_CheckBox = "CheckBox";
const char* const ClassName_ImageView = "ImageView";
const char* const ClassName_TextAtlas = "TextAtlas";
const char* const ClassName_TextBMFont = "TextBMFont";
const char* const ClassName_Text = "Text";
const char* const ClassName_LoadingBar = "LoadingBar";
const char* const ClassName_TextField = "TextField";
const char* const ClassName_Slider = "Slider";
const char* const ClassName_Layout = "Layout";
const char* const ClassName_ScrollView = "ScrollView";
const char* const ClassName_ListView = "ListView";
const char* const ClassName_PageView = "PageView";
const char* const ClassName_Widget = "Widget";
const char* const ClassName_Label = "Label";
const char* const ClassName_ComAudio = "ComAudio";

namespace {

// The shared loader, created lazily by getInstance and deleted by destroyInstance.
CSLoader* s_sharedLoader = nullptr;

// The classes the widget readers build.
const char* const kWidgetClasses[] = {
    ClassName_LabelAtlas, ClassName_LabelBMFont, ClassName_Panel,      ClassName_Button,     ClassName_CheckBox,
    ClassName_ImageView,  ClassName_TextAtlas,   ClassName_TextBMFont, ClassName_Text,       ClassName_LoadingBar,
    ClassName_TextField,  ClassName_Slider,      ClassName_Layout,     ClassName_ScrollView, ClassName_ListView,
    ClassName_PageView,   ClassName_Widget,      ClassName_Label};

// Returns the text after the last dot, or the whole name when there is no dot: "ui/main.csb" gives
// "csb", "a.b.ExportJson" gives "ExportJson", "noext" gives "noext".
std::string suffixOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

} // namespace

CSLoader::CSLoader() {
    registerReaderClasses();
    registerDefaultOptionsVerifiers();
}

CSLoader::~CSLoader() = default;

CSLoader* CSLoader::getInstance() {
    if (!s_sharedLoader) {
        // With nothrow, a failed allocation leaves the pointer null; getInstance then returns
        // null, which the static entry points check.
        s_sharedLoader = new (std::nothrow) CSLoader();
        if (s_sharedLoader) {
            s_sharedLoader->init();
            // Texture frames of JSON timelines resolve against the folder of
            // the last JSON node file this loader read.
            kilnstudio::timeline::ActionTimelineCache::setJsonPathSource([]() {
                // The global is read on every call, so after destroyInstance this yields an empty
                // path rather than using the deleted loader.
                return s_sharedLoader ? s_sharedLoader->getJsonPath() : std::string();
            });
            installSimulatorConverter();
        }
    }
    return s_sharedLoader;
}

void CSLoader::destroyInstance() {
    // Scripts keep the instance as plain userdata.
    kiln::ScriptEngineManager::plainObjectDying(s_sharedLoader);
    delete s_sharedLoader;
    s_sharedLoader = nullptr;
    // The timeline cache is torn down together with the loader.
    kilnstudio::timeline::ActionTimelineCache::destroyInstance();
}

// A linear scan of the fixed widget list, comparing exactly and with case sensitivity.
bool CSLoader::isWidget(const std::string& name) const {
    for (const char* widget : kWidgetClasses) {
        if (name == widget) {
            return true;
        }
    }
    return false;
}

void CSLoader::init() {
    using namespace std::placeholders;
    // Clearing first lets init run again without stale entries. Every creator binds this, so the
    // maps are tied to this instance.
    _nodeCreators.clear();
    _componentCreators.clear();
    _nodeCreators[ClassName_Node] = std::bind(&CSLoader::loadSimpleNode, this, _1);
    _nodeCreators[ClassName_SubGraph] = std::bind(&CSLoader::loadSubGraph, this, _1);
    _nodeCreators[ClassName_Sprite] = std::bind(&CSLoader::loadSprite, this, _1);
    _nodeCreators[ClassName_Particle] = std::bind(&CSLoader::loadParticle, this, _1);
    _nodeCreators[ClassName_TMXTiledMap] = std::bind(&CSLoader::loadTMXTiledMap, this, _1);
    // All widget class names map to the same loadWidget member.
    for (const char* widget : kWidgetClasses) {
        _nodeCreators[widget] = std::bind(&CSLoader::loadWidget, this, _1);
    }
    _componentCreators[ClassName_ComAudio] = std::bind(&CSLoader::loadComAudio, this, _1);
}

// Static: it works on the shared instance and returns null when that instance cannot be created.
Node* CSLoader::createNode(const std::string& filename) {
    const std::string suffix = suffixOf(filename);
    CSLoader* loader = getInstance();
    if (!loader) {
        return nullptr;
    }
    // Suffixes match exactly, so "x.CSB" or "x.exportjson" reach the log line and return null.
    if (suffix == "csb") {
        return loader->createNodeWithFlatBuffersFile(filename);
    }
    if (suffix == "json" || suffix == "ExportJson") {
        return loader->createNodeFromJson(filename);
    }
    log("CSLoader: no node loader for \"%s\"", filename.c_str());
    return nullptr;
}

kilnstudio::timeline::ActionTimeline* CSLoader::createTimeline(const std::string& filename) {
    const std::string suffix = suffixOf(filename);
    auto* cache = kilnstudio::timeline::ActionTimelineCache::getInstance();
    if (!cache) {
        return nullptr;
    }
    // Same suffix rule as createNode, but the timeline cache does the loading.
    if (suffix == "csb") {
        return cache->createActionWithFlatBuffersFile(filename);
    }
    if (suffix == "json" || suffix == "ExportJson") {
        return cache->createActionFromJson(filename);
    }
    log("CSLoader: no timeline loader for \"%s\"", filename.c_str());
    return nullptr;
}

Node* CSLoader::createNodeWithFlatBuffersFile(const std::string& filename) {
    Node* node = nodeWithFlatBuffersFile(filename);
    // The document root is cleared after every binary load, so no later load sees this file's
    // root.
    _documentRoot = nullptr;
    return node;
}

bool CSLoader::bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* sender,
                            Node* handler) {
    // The handler must implement WidgetCallBackHandlerProtocol; otherwise, or with no sender,
    // nothing is bound and false is returned.
    auto* callbacks = dynamic_cast<kilnstudio::WidgetCallBackHandlerProtocol*>(handler);
    if (!callbacks || !sender) {
        return false;
    }
    // Only Click, Touch and Event bind. An unknown type, or a name the handler does not resolve,
    // returns false.
    if (callbackType == "Click") {
        if (auto callback = callbacks->findClickCallback(callbackName)) {
            sender->addClickEventListener(callback);
            return true;
        }
    } else if (callbackType == "Touch") {
        if (auto callback = callbacks->findTouchCallback(callbackName)) {
            sender->addTouchEventListener(callback);
            return true;
        }
    } else if (callbackType == "Event") {
        if (auto callback = callbacks->findEventCallback(callbackName)) {
            sender->addCCSEventListener(callback);
            return true;
        }
    }
    return false;
}

bool CSLoader::enterDocument(const std::string& fullPath) {
    // The cycle check runs before the depth check. Example: a.csb includes b.csb, which includes
    // a.csb; the second a.csb is refused because it is already on the stack.
    if (std::find(_openDocuments.begin(), _openDocuments.end(), fullPath) != _openDocuments.end()) {
        log("CSLoader: \"%s\" includes itself; the nested document is left out", fullPath.c_str());
        return false;
    }
    // With kMaxNestedDocuments at 16, a seventeenth document open at the same time is refused.
    if (_openDocuments.size() >= kMaxNestedDocuments) {
        log("CSLoader: \"%s\" is nested more than %zu documents deep; it is left out", fullPath.c_str(),
            kMaxNestedDocuments);
        return false;
    }
    // Each successful enter must be matched by one leaveDocument when that document's load ends.
    _openDocuments.push_back(fullPath);
    return true;
}

std::string CSLoader::enterDocumentFile(const std::string& fileName, const char* kind) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(fileName);
    // A path that is empty or does not exist logs and returns empty without entering, so the
    // caller must not call leaveDocument.
    if (fullPath.empty() || !files->isFileExist(fullPath)) {
        log("CSLoader: cannot find the %s file \"%s\"", kind, fileName.c_str());
        return std::string();
    }
    return enterDocument(fullPath) ? fullPath : std::string();
}

void CSLoader::leaveDocument() {
    // Leaving with an empty stack does nothing, so an extra call does not underflow.
    if (!_openDocuments.empty()) {
        _openDocuments.pop_back();
    }
}

} // namespace kiln
