/*
 * Builds a node tree from a scene file exported by an editor, in JSON or binary CSB form, and
 * keeps the result as the reader's scene node. The file extension picks loadJson or loadBinary.
 * Each walks the game objects recursively, maps editor class names to registered component types,
 * lets each component read its own entry through serialize, and copies transform and display
 * properties onto the node; finally the trigger manager parses the same document. A render
 * component is handled apart: depending on AttachComponentType, its node either becomes the game
 * object's node or it is attached as a component of an empty node. An optional selector is told
 * about each component entry.
 */
#include "editor-support/studio-files/scene/SceneReader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "audio/SimpleAudioEngine.h"
#include "core/Data.h"
#include "core/EngineUtils.h"
#include "core/JsonParsing.h"
#include "core/Log.h"
#include "core/ObjectFactory.h"
#include "core/TextNumbers.h"
#include "editor-support/studio-files/scene/ComAttribute.h"
#include "editor-support/studio-files/scene/ComAudio.h"
#include "editor-support/studio-files/scene/ComController.h"
#include "editor-support/studio-files/scene/ComRender.h"
#include "editor-support/studio-files/scene/SceneEntryReading.h"
#include "editor-support/studio-files/scene/SerializeData.h"
#include "editor-support/studio-files/scene/TriggerMng.h"
#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "platform/FileUtils.h"
#include "scene/Component.h"
#include "scene/Node.h"

using kiln::Component;
using kiln::Node;

namespace kilnstudio {

namespace {

// The live singleton is null before the first getInstance and again after destroyInstance.
SceneReader* s_sharedReader = nullptr;
// A destroyed reader, kept for the next getInstance (see destroyInstance).
SceneReader* s_retiredReader = nullptr;

// Fixed child positions of binary game objects.
constexpr int kClassNameChild = 1;
// Root objects keep their game objects and components at other child positions than nested objects
// do.
constexpr int kRootObjectsChild = 11;
constexpr int kRootComponentsChild = 15;
constexpr int kObjectsChild = 12;
constexpr int kComponentsChild = 13;

// The component class made for an editor component class.
const char* componentClassFor(const std::string& editorClass) {
    // An unknown editor class gives the empty string, which createComponent treats as no
    // component.
    if (editorClass == "CCSprite" || editorClass == "CCTMXTiledMap" || editorClass == "CCParticleSystemQuad" ||
        editorClass == "CCArmature" || editorClass == "GUIComponent") {
        return "ComRender";
    }
    if (editorClass == "CCComAudio" || editorClass == "CCBackgroundAudio") {
        return "ComAudio";
    }
    if (editorClass == "CCComController") {
        return "ComController";
    }
    if (editorClass == "CCComAttribute") {
        return "ComAttribute";
    }
    if (editorClass == "CCScene") {
        return "Scene";
    }
    return "";
}

Component* createComponent(const std::string& editorClass) {
    const char* name = componentClassFor(editorClass);
    if (name[0] == '\0') {
        return nullptr;
    }
    // dynamic_cast yields null both when the factory returns null and when it returns a
    // non-Component, so callers need a single null check.
    return dynamic_cast<Component*>(kiln::ObjectFactory::getInstance()->createObject(name));
}

// Unlike the scenefile helper of the same name, only true int values count: a JSON 2.0 falls back
// to def. The value must already be an object, which every caller here has checked.
int jsonInt(const rapidjson::Value& object, const char* key, int def) {
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : def;
}

// Any JSON number is read as a double and narrowed to float; a non-number or missing key gives
// def.
float jsonFloat(const rapidjson::Value& object, const char* key, float def) {
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsNumber() ? static_cast<float>(it->value.GetDouble()) : def;
}

float readFloat(const char* text) { return kiln::textnum::narrowToFloat(kiln::utils::atof(text)); }

} // namespace

// Registers the four component types under the names componentClassFor returns, which
// createComponent needs before it can build them; this runs both in the constructor and when a
// retired reader is revived.
void registerSceneComponentTypes() {
    kiln::ObjectFactory* factory = kiln::ObjectFactory::getInstance();
    factory->registerType(kiln::ObjectFactory::TInfo("ComAttribute", &ComAttribute::createInstance));
    factory->registerType(kiln::ObjectFactory::TInfo("ComRender", &ComRender::createInstance));
    factory->registerType(kiln::ObjectFactory::TInfo("ComAudio", &ComAudio::createInstance));
    factory->registerType(kiln::ObjectFactory::TInfo("ComController", &ComController::createInstance));
}

SceneReader::SceneReader() { registerSceneComponentTypes(); }

// Drops the reader's reference to the last scene it built.
SceneReader::~SceneReader() { setSceneNode(nullptr); }

SceneReader* SceneReader::getInstance() {
    // Reviving the retired reader rather than allocating keeps an earlier handed-out pointer the
    // shared one. Allocation uses nothrow, so the result can be null.
    if (!s_sharedReader && s_retiredReader) {
        registerSceneComponentTypes();
        s_sharedReader = s_retiredReader;
        s_retiredReader = nullptr;
    }
    if (!s_sharedReader) {
        s_sharedReader = new (std::nothrow) SceneReader();
    }
    return s_sharedReader;
}

void SceneReader::destroyInstance() {
    // The dictionary helper, trigger manager and audio engine singletons are ended along with the
    // reader's state.
    DictionaryHelper::destroyInstance();
    TriggerMng::destroyInstance();
    KilnAudio::SimpleAudioEngine::end();
    // Scripts hold the reader as plain userdata, which nothing invalidates:
    // the object stays, emptied, and the next getInstance hands it out again
    // as a new reader.
    if (s_sharedReader) {
        // The scene, the selector and the attach mode are reset before the object is retired, so a
        // revived reader starts empty.
        s_sharedReader->setSceneNode(nullptr);
        s_sharedReader->_fnSelector = nullptr;
        s_sharedReader->_attachComponentType = AttachComponentType::EMPTY_NODE;
        s_retiredReader = s_sharedReader;
        s_sharedReader = nullptr;
    }
}

const char* SceneReader::sceneReaderVersion() { return "1.0.0.0"; }

void SceneReader::setTarget(const std::function<void(kiln::Ref*, void*)>& selector) { _fnSelector = selector; }

void SceneReader::setSceneNode(Node* node) { kiln::assignRetained(_node, node); }

Node* SceneReader::createNodeWithSceneFile(const std::string& fileName, AttachComponentType attachComponent) {
    // Matching is case-insensitive on the suffix from the last dot: "Level.Json" loads as JSON,
    // while "scene" with no dot, or an unknown suffix, is logged and gives null.
    const size_t dot = fileName.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : fileName.substr(dot);
    for (char& c : ext) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (ext == ".JSON") {
        return loadJson(fileName, attachComponent);
    }
    if (ext == ".CSB") {
        return loadBinary(fileName, attachComponent);
    }
    kiln::log("read file [%s] error!\n", fileName.c_str());
    return nullptr;
}

Node* SceneReader::loadJson(const std::string& fileName, AttachComponentType attach) {
    // The previous scene is released before parsing, so a failed load leaves the reader with no
    // scene rather than the old one.
    setSceneNode(nullptr);
    kiln::FileUtils* files = kiln::FileUtils::getInstance();
    const std::string text = files->getStringFromFile(files->fullPathForFilename(fileName));
    rapidjson::Document doc;
    if (!kiln::parseJson(doc, text.c_str(), "SceneReader", kiln::kJsonAnyDepth)) {
        return nullptr;
    }
    // With no parent and depth 0, createObject makes the root node itself.
    Node* root = createObject(doc, nullptr, attach, 0);
    setSceneNode(root);
    // Triggers are parsed after the tree exists, from the same parsed document.
    if (TriggerMng* triggers = TriggerMng::getInstance()) {
        triggers->parse(doc);
    }
    return root;
}

Node* SceneReader::placeNode(Node* parent, ComRender* render, AttachComponentType attach,
                             std::vector<Component*>& components) {
    // In RENDER_NODE mode, the render component's node becomes the game object itself and the
    // component is not put into components. Otherwise a new empty node is made, and the render
    // component, if any, joins components to be attached like the others.
    Node* node = nullptr;
    if (attach == AttachComponentType::RENDER_NODE && render && render->getNode()) {
        node = render->getNode();
        // Held across the component letting go; the parent keeps it after.
        node->retain();
        render->setNode(nullptr);
        parent->addChild(node);
        node->release();
        return node;
    }
    node = Node::create();
    if (!node) {
        return nullptr;
    }
    if (render) {
        components.push_back(render);
    }
    parent->addChild(node);
    return node;
}

Node* SceneReader::createObject(const rapidjson::Value& dict, Node* parent, AttachComponentType attach, int depth) {
    // Only objects whose classname is CCNode become nodes; anything else, including a missing
    // classname, skips the whole subtree.
    if (!dict.IsObject()) {
        return nullptr;
    }
    const char* className = scenefile::jsonString(dict, "classname");
    if (!className || std::strcmp(className, "CCNode") != 0) {
        return nullptr;
    }
    // Depth is 0 at the root and children recurse with depth + 1, so this bounds recursion on
    // deeply nested input.
    if (depth > kMaxObjectDepth) {
        kiln::log("SceneReader: game objects nested deeper than %d levels are left out", kMaxObjectDepth);
        return nullptr;
    }
    Node* node = nullptr;
    // The root has no parent, so its node exists before the components are read; a child's node
    // depends on its render component and is made later by placeNode.
    if (!parent) {
        node = Node::create();
        if (!node) {
            return nullptr;
        }
    }

    std::vector<Component*> components;
    ComRender* render = nullptr;
    auto list = dict.FindMember("components");
    if (list != dict.MemberEnd() && list->value.IsArray()) {
        for (const rapidjson::Value& entry : list->value.GetArray()) {
            // A null entry ends the component list, and the entries after it are not read; the
            // same holds for gameobjects below.
            if (entry.IsNull()) {
                break;
            }
            const char* editorClass = scenefile::jsonString(entry, "classname");
            Component* component = editorClass ? createComponent(editorClass) : nullptr;
            if (component) {
                SerializeData data;
                data._rData = &entry;
                // A component that fails to serialize is dropped and reaches the selector as null.
                // With several render components, the last one read is the one used.
                if (component->serialize(&data)) {
                    if (auto* asRender = dynamic_cast<ComRender*>(component)) {
                        render = asRender;
                    } else {
                        components.push_back(component);
                    }
                } else {
                    component = nullptr;
                }
            }
            // The selector runs for each entry, with the component or null and no binary data.
            if (_fnSelector) {
                _fnSelector(component, nullptr);
            }
        }
    }

    if (parent) {
        node = placeNode(parent, render, attach, components);
        if (!node) {
            return nullptr;
        }
    }

    // Missing or mistyped fields fall back to neutral values: position 0, visible, tag -1, z-order
    // 0, scale 1, rotation 0 and an empty name.
    node->setPosition(jsonFloat(dict, "x", 0.0f), jsonFloat(dict, "y", 0.0f));
    node->setVisible(jsonInt(dict, "visible", 1) != 0);
    node->setTag(jsonInt(dict, "objecttag", -1));
    node->setLocalZOrder(jsonInt(dict, "zorder", 0));
    node->setScaleX(jsonFloat(dict, "scalex", 1.0f));
    node->setScaleY(jsonFloat(dict, "scaley", 1.0f));
    node->setRotation(jsonFloat(dict, "rotation", 0.0f));
    const char* name = scenefile::jsonString(dict, "name");
    node->setName(name ? name : "");

    for (Component* component : components) {
        node->addComponent(component);
    }

    auto children = dict.FindMember("gameobjects");
    if (children != dict.MemberEnd() && children->value.IsArray()) {
        for (const rapidjson::Value& child : children->value.GetArray()) {
            if (child.IsNull()) {
                break;
            }
            // placeNode already adds each child to node, so the returned pointer is not needed
            // here.
            createObject(child, node, attach, depth + 1);
        }
    }

    auto canvas = dict.FindMember("CanvasSize");
    // The canvas size is applied only when given; _width and _height must be ints, otherwise each
    // counts as 0.
    if (canvas != dict.MemberEnd() && !canvas->value.IsNull() && canvas->value.IsObject()) {
        node->setContentSize(kiln::Size(static_cast<float>(jsonInt(canvas->value, "_width", 0)),
                                        static_cast<float>(jsonInt(canvas->value, "_height", 0))));
    }
    return node;
}

Node* SceneReader::loadBinary(const std::string& fileName, AttachComponentType attach) {
    setSceneNode(nullptr);
    // The loader lives only for this call, so components must take what they need during
    // serialize, and the triggers are parsed before it goes.
    CsbLoader loader;
    if (!loader.ReadCsbFile(fileName)) {
        return nullptr;
    }
    stExpCsbNode* root = loader.GetRootNode();
    // The root must be an object node with at least one child.
    if (!root || root->GetType(&loader) != rapidjson::kObjectType || root->GetChildNum() == 0) {
        return nullptr;
    }
    stExpCsbNode* rootChildren = root->GetChildArray(&loader);
    const int rootCount = root->GetChildNum();

    Node* scene = Node::create();
    if (!scene) {
        return nullptr;
    }
    // Unlike the JSON path, the root node is stored as the scene node before its contents are
    // read.
    setSceneNode(scene);

    std::vector<Component*> components;
    stExpCsbNode* list = scenefile::childAt(rootChildren, rootCount, kRootComponentsChild);
    if (list && std::strcmp(list->GetName(&loader), "components") == 0) {
        // A render component of the root has no node to show it on.
        readBinaryComponents(&loader, list, components);
    }
    setPropertyFromBinary(&loader, root, scene);
    for (Component* component : components) {
        scene->addComponent(component);
    }

    if (stExpCsbNode* objects = scenefile::childAt(rootChildren, rootCount, kRootObjectsChild)) {
        stExpCsbNode* items = objects->GetChildArray(&loader);
        for (int i = 0; i < objects->GetChildNum(); ++i) {
            // Each item of the objects child is one game object; items failing the CCNode check
            // are skipped inside createObject.
            createObject(&loader, &items[i], scene, attach);
        }
    }

    if (TriggerMng* triggers = TriggerMng::getInstance()) {
        triggers->parse(&loader, rootChildren, rootCount);
    }
    return scene;
}

ComRender* SceneReader::readBinaryComponents(CsbLoader* loader, stExpCsbNode* list,
                                             std::vector<Component*>& components) {
    // Entries without children are skipped without calling the selector. For the rest, the class
    // name must sit at child 1 under the name classname. Non-render components go into components,
    // and the last render component read is returned.
    ComRender* render = nullptr;
    stExpCsbNode* entries = list->GetChildArray(loader);
    for (int i = 0; i < list->GetChildNum(); ++i) {
        stExpCsbNode* fields = entries[i].GetChildArray(loader);
        if (!fields) {
            continue;
        }
        const int fieldCount = entries[i].GetChildNum();
        SerializeData data;
        data._cocoNode = fields;
        data._cocoLoader = loader;
        data._childCount = fieldCount;
        Component* component = nullptr;
        if (const char* editorClass = scenefile::namedValueAt(loader, fields, fieldCount, kClassNameChild, "classname")) {
            component = createComponent(editorClass);
        }
        if (component) {
            if (!component->serialize(&data)) {
                component = nullptr;
            } else if (auto* asRender = dynamic_cast<ComRender*>(component)) {
                render = asRender;
            } else {
                components.push_back(component);
            }
        }
        if (_fnSelector) {
            // Here the selector also receives the SerializeData, whose pointers refer into the
            // loader.
            _fnSelector(component, &data);
        }
    }
    return render;
}

Node* SceneReader::createObject(CsbLoader* loader, stExpCsbNode* object, Node* parent, AttachComponentType attach) {
    // Uses the same CCNode check and placement as the JSON version, reading components and
    // children at the nested-object positions. There is no depth parameter, so recursion follows
    // the file's nesting.
    stExpCsbNode* children = object->GetChildArray(loader);
    const int count = object->GetChildNum();
    const char* className = scenefile::namedValueAt(loader, children, count, kClassNameChild, "classname");
    if (!className || std::strcmp(className, "CCNode") != 0) {
        return nullptr;
    }
    std::vector<Component*> components;
    ComRender* render = nullptr;
    stExpCsbNode* list = scenefile::childAt(children, count, kComponentsChild);
    if (list && std::strcmp(list->GetName(loader), "components") == 0) {
        render = readBinaryComponents(loader, list, components);
    }
    Node* node = placeNode(parent, render, attach, components);
    if (!node) {
        return nullptr;
    }
    setPropertyFromBinary(loader, object, node);
    for (Component* component : components) {
        node->addComponent(component);
    }
    if (stExpCsbNode* objects = scenefile::childAt(children, count, kObjectsChild)) {
        stExpCsbNode* items = objects->GetChildArray(loader);
        for (int i = 0; items && i < objects->GetChildNum(); ++i) {
            createObject(loader, &items[i], node, attach);
        }
    }
    return node;
}

void SceneReader::setPropertyFromBinary(CsbLoader* loader, stExpCsbNode* object, Node* target) {
    // Walks every child rather than fixed positions and matches by name, so order does not matter.
    // Null and container children are skipped, and unknown names are ignored. Numbers are parsed
    // from text: a visible of "0" hides the node, and any other int shows it.
    stExpCsbNode* children = object->GetChildArray(loader);
    for (int i = 0; i < object->GetChildNum(); ++i) {
        const char* key = children[i].GetName(loader);
        const char* value = scenefile::valueOf(loader, &children[i]);
        if (!value) {
            continue;
        }
        if (std::strcmp(key, "x") == 0) {
            target->setPositionX(readFloat(value));
        } else if (std::strcmp(key, "y") == 0) {
            target->setPositionY(readFloat(value));
        } else if (std::strcmp(key, "visible") == 0) {
            target->setVisible(kiln::textnum::readInt(value) != 0);
        } else if (std::strcmp(key, "objecttag") == 0) {
            target->setTag(kiln::textnum::readInt(value));
        } else if (std::strcmp(key, "zorder") == 0) {
            target->setLocalZOrder(kiln::textnum::readInt(value));
        } else if (std::strcmp(key, "scalex") == 0) {
            target->setScaleX(readFloat(value));
        } else if (std::strcmp(key, "scaley") == 0) {
            target->setScaleY(kiln::textnum::narrowToFloat(std::atof(value)));
        } else if (std::strcmp(key, "rotation") == 0) {
            target->setRotation(readFloat(value));
        } else if (std::strcmp(key, "name") == 0) {
            target->setName(value);
        }
    }
}

Node* SceneReader::getNodeByTag(int tag) {
    // Checks the scene root first, then searches its descendants.
    if (!_node) {
        return nullptr;
    }
    // Only this reader still holds the tree: its caller let it go.
    if (_node->getReferenceCount() <= 1) {
        setSceneNode(nullptr);
        return nullptr;
    }
    if (_node->getTag() == tag) {
        return _node;
    }
    return findByTag(_node, tag);
}

Node* SceneReader::findByTag(Node* parent, int tag) {
    // Depth-first preorder: a child's subtree is searched before its later siblings, so an earlier
    // deep match wins over a later shallow one.
    for (Node* child : parent->getChildren()) {
        if (child->getTag() == tag) {
            return child;
        }
        if (Node* found = findByTag(child, tag)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace kilnstudio
