#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor-support/studio/support/StudioDoc.h"

namespace kiln::test {

// The file data of a scene component entry.
struct SceneFile {
    std::string path;
    std::string plist;
    int resourceType = 0;
};

// One component entry of a scene file. The binary form reads entries by
// position, so the writer lays every entry out the same way: 1 class name,
// 2 name, then the file data at 3 (attributes) or 4 (others), 5 loop,
// 6 selected action.
struct SceneComponent {
    std::string className;
    std::optional<std::string> name;
    std::optional<SceneFile> file;
    std::optional<int> loop;
    std::optional<std::string> action;
};

// One game object. Properties are written at their binary positions; a
// property left unset is not written at all.
struct SceneObject {
    std::string className = "CCNode";
    std::vector<std::pair<std::string, Doc>> properties;
    std::vector<SceneComponent> components;
    std::vector<SceneObject> children;
    std::optional<std::pair<int, int>> canvasSize;
};

Doc componentDoc(const SceneComponent& component);
// `triggers` is the "Triggers" array (null: none written).
Doc sceneDoc(const SceneObject& root, const Doc& triggers = Doc::null());

// A trigger entry with its events, conditions and actions, each condition or
// action a class name with {"key", value} data items.
struct TriggerSpec {
    int id = 0;
    std::vector<int> events;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, Doc>>>> conditions;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, Doc>>>> actions;
};
Doc triggersDoc(const std::vector<TriggerSpec>& triggers);

} // namespace kiln::test
