#pragma once

#include <rapidjson/document.h>

namespace kilnstudio {

class CsbLoader;
struct stExpCsbNode;

// What the scene reader hands to a component's `serialize(void*)`: the entry
// of a JSON scene, or the child array of a binary scene's entry and its loader.
struct SerializeData {
    const rapidjson::Value* _rData = nullptr;
    stExpCsbNode* _cocoNode = nullptr;
    CsbLoader* _cocoLoader = nullptr;
    // The length of `_cocoNode`: fixed positions are read only below it.
    int _childCount = 0;
};

} // namespace kilnstudio
