#pragma once

#include <functional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace kiln {
class Component;
class Node;
class Ref;
} // namespace kiln

namespace kilnstudio {

class ComRender;
class CsbLoader;
struct stExpCsbNode;

// Registers the scene components with the object factory under "ComRender",
// "ComAudio", "ComAttribute" and "ComController" (first registration wins).
void registerSceneComponentTypes();

// Loads scene files of the older scene editor (JSON or old binary) into node
// trees with components, and hands their triggers to the trigger manager.
class SceneReader {
public:
    enum class AttachComponentType {
        // Every object is a plain node; a render component is one of its components.
        EMPTY_NODE = 0,
        // An object with a render component is that component's node.
        RENDER_NODE = 1,
        DEFAULT = EMPTY_NODE,
    };

    static SceneReader* getInstance();
    // Also destroys the JSON helper, the trigger manager and the simple audio engine.
    static void destroyInstance();
    static const char* sceneReaderVersion();

    virtual ~SceneReader();
    SceneReader(const SceneReader&) = delete;
    SceneReader& operator=(const SceneReader&) = delete;

    // The scene's root (autoreleased), or null.
    kiln::Node* createNodeWithSceneFile(const std::string& fileName,
                                        AttachComponentType attachComponent = AttachComponentType::EMPTY_NODE);
    // Called once per component entry while loading.
    void setTarget(const std::function<void(kiln::Ref*, void*)>& selector);
    // Searches the last loaded scene, depth first; null once the caller has
    // let that scene go.
    kiln::Node* getNodeByTag(int tag);
    AttachComponentType getAttachComponentType() const { return _attachComponentType; }

    // Deepest nesting of game objects read from a JSON scene.
    static constexpr int kMaxObjectDepth = 128;

protected:
    SceneReader();

private:
    kiln::Node* createObject(const rapidjson::Value& dict, kiln::Node* parent, AttachComponentType attach, int depth);
    kiln::Node* createObject(CsbLoader* loader, stExpCsbNode* node, kiln::Node* parent, AttachComponentType attach);
    kiln::Node* loadJson(const std::string& fileName, AttachComponentType attach);
    kiln::Node* loadBinary(const std::string& fileName, AttachComponentType attach);
    // Creates the components of a binary entry list; returns the render one.
    ComRender* readBinaryComponents(CsbLoader* loader, stExpCsbNode* list, std::vector<kiln::Component*>& components);
    // Places the object's node under its parent (taking the render node for
    // attach type 1) and returns it.
    kiln::Node* placeNode(kiln::Node* parent, ComRender* render, AttachComponentType attach,
                          std::vector<kiln::Component*>& components);
    void setPropertyFromBinary(CsbLoader* loader, stExpCsbNode* node, kiln::Node* target);
    kiln::Node* findByTag(kiln::Node* parent, int tag);
    void setSceneNode(kiln::Node* node);

    std::function<void(kiln::Ref*, void*)> _fnSelector;
    // Held so that a search never reads a freed tree; dropped when only this
    // reader still holds it.
    kiln::Node* _node = nullptr;
    AttachComponentType _attachComponentType = AttachComponentType::EMPTY_NODE;
};

} // namespace kilnstudio
