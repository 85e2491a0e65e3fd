#pragma once

#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>


#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/support/StudioDoc.h"

namespace kiln::test {

using Members = std::vector<std::pair<std::string, Doc>>;

// One key-frame record of a UI action track. `values` keep their order: the
// binary form makes a frame when it reads the last key of its kind.
inline Doc actionRecord(int frameId, Members values, int tweenType = 0, std::vector<double> parameters = {}) {
    std::vector<Doc> numbers;
    for (double p : parameters) {
        numbers.push_back(Doc::num(p));
    }
    Members members{{"frameid", Doc::integer(frameId)},
                    {"tweenType", Doc::integer(tweenType)},
                    {"tweenParameter", Doc::array(std::move(numbers))}};
    for (auto& value : values) {
        members.push_back(std::move(value));
    }
    return Doc::object(std::move(members));
}

inline Doc moveRecord(int frameId, double x, double y, int tweenType = 0) {
    return actionRecord(frameId, {{"positionx", Doc::num(x)}, {"positiony", Doc::num(y)}}, tweenType);
}

inline Doc actionTrack(int actionTag, std::vector<Doc> records) {
    return Doc::object({{"ActionTag", Doc::integer(actionTag)}, {"actionframelist", Doc::array(std::move(records))}});
}

// An action; a negative unit time leaves "unittime" out.
inline Doc uiAction(const std::string& name, std::vector<Doc> tracks, double unitTime = 0.1, bool loop = false) {
    Members members{{"name", Doc::str(name)}, {"loop", Doc::boolean(loop)}};
    if (unitTime >= 0) {
        members.emplace_back("unittime", Doc::num(unitTime));
    }
    members.emplace_back("actionnodelist", Doc::array(std::move(tracks)));
    return Doc::object(std::move(members));
}

inline Doc animation(std::vector<Doc> actions) {
    return Doc::object({{"actionlist", Doc::array(std::move(actions))}});
}

// A parsed JSON text; kept alive by the caller while values are read.
inline rapidjson::Document parseJson(const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    return document;
}

// An old binary document held with its loader (the loader reads the bytes in place).
struct CsbDocument {
    explicit CsbDocument(const Doc& doc) : bytes(toCsb(doc)) { ok = loader.ReadCsbBinBuff(bytes.data(), bytes.size()); }
    // The first child of the root of that name, or null.
    kilnstudio::stExpCsbNode* child(const char* name) {
        kilnstudio::stExpCsbNode* root = loader.GetRootNode();
        if (!ok || !root) {
            return nullptr;
        }
        kilnstudio::stExpCsbNode* children = root->GetChildArray(&loader);
        for (int i = 0; i < root->GetChildNum(); ++i) {
            if (std::string(children[i].GetName(&loader)) == name) {
                return &children[i];
            }
        }
        return nullptr;
    }

    std::string bytes;
    kilnstudio::CsbLoader loader;
    bool ok = false;
};

} // namespace kiln::test

namespace kiln::test {

// A widget node of a UI file's tree.
inline Doc widgetNode(const std::string& classname, Members options, std::vector<Doc> children = {}) {
    return Doc::object({{"classname", Doc::str(classname)},
                        {"options", Doc::object(std::move(options))},
                        {"children", Doc::array(std::move(children))}});
}

// A UI document; an empty version leaves "version" out. `extra` members
// (design size, textures, animation) follow the tree in the given order.
inline Doc uiDocument(const std::string& version, Doc tree, Members extra = {}) {
    Members members;
    if (!version.empty()) {
        members.emplace_back("version", Doc::str(version));
    }
    members.emplace_back("widgetTree", std::move(tree));
    for (auto& member : extra) {
        members.push_back(std::move(member));
    }
    return Doc::object(std::move(members));
}

} // namespace kiln::test
