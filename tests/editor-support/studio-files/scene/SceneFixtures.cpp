/*
 * Builds the Doc trees used as scene test files: a scene root, nested game objects, their
 * components, and trigger lists whose conditions and actions are a classname plus key/value data
 * items. Members are appended in a fixed order, and the numbered end-of-line comments mark each
 * member's position in its object. The property block always takes nine positions, each filled by
 * the object's value or by a placeholder "unusedN" string, so later members keep the same
 * positions whether or not a property is set. objectDoc recurses into children; sceneDoc differs
 * by adding version and Triggers and by placing layer after them.
 */
#include "SceneFixtures.h"

namespace kiln::test {

namespace {

// The nine property keys in slot order; a slot's position never depends on which properties an
// object sets.
const char* const kPropertyOrder[] = {"x", "y", "visible", "objecttag", "zorder", "scalex", "scaley", "rotation", "name"};

void addProperties(std::vector<std::pair<std::string, Doc>>& members, const SceneObject& object) {
    // filler counts only missing keys, so placeholder names stay unique: an object setting just x
    // and name gives y as unused0 through rotation as unused6.
    int filler = 0;
    for (const char* key : kPropertyOrder) {
        const Doc* value = nullptr;
        // The whole list is scanned without stopping, so if a key appears twice the last value
        // wins.
        for (const auto& property : object.properties) {
            if (property.first == key) {
                value = &property.second;
            }
        }
        if (value) {
            members.emplace_back(key, *value);
        } else {
            members.emplace_back("unused" + std::to_string(filler++), Doc::str("-"));
        }
    }
}

Doc componentList(const SceneObject& object) {
    std::vector<Doc> list;
    for (const SceneComponent& component : object.components) {
        list.push_back(componentDoc(component));
    }
    return Doc::array(std::move(list));
}

Doc objectDoc(const SceneObject& object) {
    std::vector<std::pair<std::string, Doc>> members;
    members.emplace_back("__type", Doc::str("GameObject"));
    members.emplace_back("classname", Doc::str(object.className));
    addProperties(members, object);  // 2..10
    members.emplace_back("layer", Doc::integer(0));  // 11
    std::vector<Doc> children;
    for (const SceneObject& child : object.children) {
        children.push_back(objectDoc(child));
    }
    members.emplace_back("gameobjects", Doc::array(std::move(children)));  // 12
    members.emplace_back("components", componentList(object));             // 13
    // CanvasSize is appended last, and only when the object has one.
    if (object.canvasSize) {
        members.emplace_back("CanvasSize", Doc::object({{"_width", Doc::integer(object.canvasSize->first)},
                                                        {"_height", Doc::integer(object.canvasSize->second)}}));
    }
    return Doc::object(std::move(members));
}

Doc dataItems(const std::vector<std::pair<std::string, Doc>>& items) {
    std::vector<Doc> list;
    for (const auto& item : items) {
        // Each pair becomes an object {"key": name, "value": value}.
        list.push_back(Doc::object({{"key", Doc::str(item.first)}, {"value", item.second}}));
    }
    return Doc::array(std::move(list));
}

Doc entries(const std::vector<std::pair<std::string, std::vector<std::pair<std::string, Doc>>>>& list) {
    std::vector<Doc> out;
    for (const auto& entry : list) {
        out.push_back(Doc::object({{"classname", Doc::str(entry.first)}, {"dataitems", dataItems(entry.second)}}));
    }
    return Doc::array(std::move(out));
}

} // namespace

Doc componentDoc(const SceneComponent& component) {
    std::vector<std::pair<std::string, Doc>> members;
    members.emplace_back("__type", Doc::str("ComponentData"));
    members.emplace_back("classname", Doc::str(component.className));
    // A component without a name gets an explicit null member rather than no member.
    members.emplace_back("name", component.name ? Doc::str(*component.name) : Doc::null());
    Doc file = Doc::null();
    if (component.file) {
        file = Doc::object({{"path", Doc::str(component.file->path)},
                            {"plistFile", Doc::str(component.file->plist)},
                            {"resourceType", Doc::integer(component.file->resourceType)}});
    }
    // Attribute components carry only fileData after name, at position 3; every other class gets
    // enabled, fileData, loop and selectedactionname, so fileData sits at 4.
    if (component.className == "CCComAttribute") {
        members.emplace_back("fileData", file);  // 3
    } else {
        members.emplace_back("enabled", Doc::integer(1));  // 3
        members.emplace_back("fileData", file);            // 4
        // loop is written as an integer when set and as null otherwise.
        members.emplace_back("loop", component.loop ? Doc::integer(*component.loop) : Doc::null());  // 5
        members.emplace_back("selectedactionname",
                             component.action ? Doc::str(*component.action) : Doc::null());  // 6
    }
    return Doc::object(std::move(members));
}

Doc sceneDoc(const SceneObject& root, const Doc& triggers) {
    std::vector<std::pair<std::string, Doc>> members;
    members.emplace_back("__type", Doc::str("SceneData"));
    members.emplace_back("classname", Doc::str(root.className));
    addProperties(members, root);  // 2..10
    std::vector<Doc> children;
    for (const SceneObject& child : root.children) {
        children.push_back(objectDoc(child));
    }
    members.emplace_back("gameobjects", Doc::array(std::move(children)));  // 11
    members.emplace_back("version", Doc::str("1.0"));                      // 12
    // A null triggers Doc becomes an empty array, so every scene has a Triggers array.
    members.emplace_back("Triggers", triggers.kind == Doc::Kind::Null ? Doc::array({}) : triggers);  // 13
    members.emplace_back("layer", Doc::integer(0));                        // 14
    members.emplace_back("components", componentList(root));              // 15
    if (root.canvasSize) {
        members.emplace_back("CanvasSize", Doc::object({{"_width", Doc::integer(root.canvasSize->first)},
                                                        {"_height", Doc::integer(root.canvasSize->second)}}));
    }
    return Doc::object(std::move(members));
}

Doc triggersDoc(const std::vector<TriggerSpec>& triggers) {
    std::vector<Doc> list;
    for (const TriggerSpec& trigger : triggers) {
        std::vector<Doc> events;
        for (int id : trigger.events) {
            // Each event id is wrapped in an object {"id": n}.
            events.push_back(Doc::object({{"id", Doc::integer(id)}}));
        }
        list.push_back(Doc::object({{"id", Doc::integer(trigger.id)},
                                    {"events", Doc::array(std::move(events))},
                                    {"conditions", entries(trigger.conditions)},
                                    {"actions", entries(trigger.actions)}}));
    }
    return Doc::array(std::move(list));
}

} // namespace kiln::test
