/*
 * Keeps one shared registry of UI action lists, each filed under its file's name with the folders
 * removed. A list is built from either a JSON animation dictionary or a binary node tree: each
 * entry becomes an ActionObject that is autoreleased and pushed into the list. Lookups search the
 * list for the first action whose name matches. The play overloads start the action found, and
 * releaseActions stops every action before the lists go. destroyInstance calls releaseActions
 * before deleting the instance.
 */
#include "editor-support/studio-files/gui/ActionManagerEx.h"

#include <cstring>
#include <new>

#include "editor-support/studio-files/gui/ActionObject.h"
#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/DictionaryHelper.h"

namespace kilnstudio {

namespace {

// Actions are filed under the file's name without its folders.
std::string actionFileKey(const char* fileName) {
    // A null name files under the empty key. Only '/' separates folders, so "ui/menu/main.json"
    // becomes "main.json".
    std::string name = fileName ? fileName : "";
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

} // namespace

ActionManagerEx* ActionManagerEx::s_sharedActionManager = nullptr;

ActionManagerEx* ActionManagerEx::getInstance() {
    // The instance is created on first use. A failed nothrow allocation leaves it null, so this
    // can return null.
    if (!s_sharedActionManager) {
        s_sharedActionManager = new (std::nothrow) ActionManagerEx();
    }
    return s_sharedActionManager;
}

void ActionManagerEx::destroyInstance() {
    if (s_sharedActionManager) {
        s_sharedActionManager->releaseActions();
        delete s_sharedActionManager;
        s_sharedActionManager = nullptr;
    }
}

ActionManagerEx::ActionManagerEx() = default;

ActionManagerEx::~ActionManagerEx() { _actionLists.clear(); }

void ActionManagerEx::initWithDictionary(const char* jsonName, const rapidjson::Value& animation, kiln::Ref* root) {
    auto* dict = DictionaryHelper::getInstance();
    kiln::Vector<ActionObject*> list;
    const int count = dict->getArrayCount_json(animation, "actionlist");
    for (int i = 0; i < count; ++i) {
        auto* action = new (std::nothrow) ActionObject();
        // If an allocation fails, that entry is skipped and the rest are still read.
        if (!action) {
            continue;
        }
        action->autorelease();
        action->initWithDictionary(dict->getDictionaryFromArray_json(animation, "actionlist", i), root);
        list.pushBack(action);
    }
    // A later file with the same folderless name replaces the earlier list.
    _actionLists[actionFileKey(jsonName)] = list;
}

void ActionManagerEx::initWithBinary(const char* fileName, kiln::Ref* root, CsbLoader* loader,
                                     stExpCsbNode* animationNode) {
    kiln::Vector<ActionObject*> list;
    // A null node files an empty list under the key.
    stExpCsbNode* children = animationNode ? animationNode->GetChildArray(loader) : nullptr;
    const int count = animationNode ? animationNode->GetChildNum() : 0;
    for (int i = 0; i < count; ++i) {
        // Only the first child named "actionlist" is read. The break below stops at it.
        if (std::strcmp(children[i].GetName(loader), "actionlist") != 0) {
            continue;
        }
        const int actions = children[i].GetChildNum();
        stExpCsbNode* actionNodes = children[i].GetChildArray(loader);
        for (int j = 0; j < actions; ++j) {
            auto* action = new (std::nothrow) ActionObject();
            if (!action) {
                continue;
            }
            action->autorelease();
            action->initWithBinary(loader, &actionNodes[j], root);
            list.pushBack(action);
        }
        break;
    }
    _actionLists[actionFileKey(fileName)] = list;
}

ActionObject* ActionManagerEx::getActionByName(const char* jsonName, const char* actionName) {
    auto found = _actionLists.find(actionFileKey(jsonName));
    // A missing file key or a null action name gives null.
    if (found == _actionLists.end() || !actionName) {
        return nullptr;
    }
    for (ActionObject* action : found->second) {
        // If several actions share a name, the first one in file order is returned.
        if (std::strcmp(actionName, action->getName()) == 0) {
            return action;
        }
    }
    return nullptr;
}

ActionObject* ActionManagerEx::playActionByName(const char* jsonName, const char* actionName) {
    ActionObject* action = getActionByName(jsonName, actionName);
    // The action is returned whether or not it was found, so callers can test the result.
    if (action) {
        action->play();
    }
    return action;
}

ActionObject* ActionManagerEx::playActionByName(const char* jsonName, const char* actionName, kiln::CallFunc* func) {
    ActionObject* action = getActionByName(jsonName, actionName);
    if (action) {
        // The callback is handed to the action's play.
        action->play(func);
    }
    return action;
}

void ActionManagerEx::releaseActions() {
    // Moved out first: a stopped action's callbacks cannot reach a half-cleared map.
    auto lists = std::move(_actionLists);
    // A moved-from map is valid but unspecified, so it is cleared to be surely empty.
    _actionLists.clear();
    for (auto& entry : lists) {
        for (ActionObject* action : entry.second) {
            // Every action is stopped. The moved-out lists are then destroyed when the function
            // returns.
            action->stop();
        }
    }
}

} // namespace kilnstudio
