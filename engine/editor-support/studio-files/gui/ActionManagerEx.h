#pragma once

#include <string>
#include <unordered_map>

#include <rapidjson/document.h>

#include "core/Ref.h"
#include "core/Vector.h"

namespace kiln {
class CallFunc;
}

namespace kilnstudio {

class ActionObject;
class CsbLoader;
struct stExpCsbNode;

// The store of UI actions read with UI files, by file name without folders.
class ActionManagerEx : public kiln::Ref {
public:
    static ActionManagerEx* getInstance();
    // Stops and releases every action, then deletes the store.
    static void destroyInstance();

    // Reads a file's "animation" object; replaces what the same file name
    // stored before.
    void initWithDictionary(const char* jsonName, const rapidjson::Value& animation, kiln::Ref* root);
    void initWithBinary(const char* fileName, kiln::Ref* root, CsbLoader* loader, stExpCsbNode* animationNode);

    // The first action of that name read with that file, or null.
    ActionObject* getActionByName(const char* jsonName, const char* actionName);
    ActionObject* playActionByName(const char* jsonName, const char* actionName);
    ActionObject* playActionByName(const char* jsonName, const char* actionName, kiln::CallFunc* func);
    // Stops every action and forgets every file.
    void releaseActions();

    ~ActionManagerEx() override;

protected:
    ActionManagerEx();

private:
    std::unordered_map<std::string, kiln::Vector<ActionObject*>> _actionLists;
    static ActionManagerEx* s_sharedActionManager;
};

} // namespace kilnstudio
