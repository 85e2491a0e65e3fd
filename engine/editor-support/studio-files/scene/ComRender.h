#pragma once

#include <string>

#include <rapidjson/document.h>

#include "scene/Component.h"

namespace kiln {
class Node;
class Ref;
}

namespace kilnstudio {

struct ComponentEntry;

// Holds one visible node (sprite, tile map, particle system, armature or
// widget) and keeps it under the owner while attached.
class ComRender : public kiln::Component {
public:
    static ComRender* create();
    // Retains `node` (when not null) and names the component `comName`.
    static ComRender* create(kiln::Node* node, const char* comName);
    static kiln::Ref* createInstance();

    ~ComRender() override;

    void onEnter() override;
    void onExit() override;
    // Builds the render node from a scene entry (a `SerializeData*`).
    bool serialize(void* r) override;
    virtual kiln::Node* getNode();
    // Releases the old node, retains the new one; null clears.
    virtual void setNode(kiln::Node* node);

    // Parses the named file into `doc`; true without a parse error.
    bool readJson(const std::string& fileName, rapidjson::Document& doc);

protected:
    ComRender();
    ComRender(kiln::Node* node, const char* comName);

private:
    kiln::Node* createResourceNode(const ComponentEntry& entry, const std::string& path);
    kiln::Node* createArmature(const ComponentEntry& entry, const std::string& path);
    kiln::Node* createSheetSprite(const ComponentEntry& entry, const std::string& path);

    kiln::Node* _node = nullptr;
};

} // namespace kilnstudio
