/*
 * Builds one trigger from a scene entry and runs it. serialize reads the id, creates conditions
 * and actions through the object factory by class name, then listens for each event id; when such
 * an event arrives, detect checks the conditions and done runs the actions. The trigger retains
 * the manager's dispatcher so removeAll can still take its listeners off.
 */
#include "editor-support/studio-files/scene/TriggerObj.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/EventListenerCustom.h"
#include "core/ObjectFactory.h"
#include "core/TextNumbers.h"
#include "editor-support/studio-files/scene/SceneEntryReading.h"
#include "editor-support/studio-files/scene/TriggerMng.h"
#include "editor-support/studio/CsbLoader.h"
#include "scene/EventDispatcher.h"

namespace kilnstudio {

namespace {

// Returns 0 for a non-object, a missing key or a non-integer value such as "5" or 5.5, so a
// trigger without an id gets id 0.
int jsonInt(const rapidjson::Value& object, const char* key) {
    if (!object.IsObject()) {
        return 0;
    }
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : 0;
}

// Null when the factory knows no such class name or the object does not derive from T; the caller
// then skips that entry.
template <class T>
T* createByName(const char* className) {
    kiln::Ref* object = kiln::ObjectFactory::getInstance()->createObject(className);
    return dynamic_cast<T*>(object);
}

} // namespace

TriggerObj::TriggerObj() = default;

TriggerObj::~TriggerObj() {
    // Listeners are removed before the dispatcher they were added to is released.
    removeAll();
    if (_dispatcher) {
        _dispatcher->release();
        _dispatcher = nullptr;
    }
}

TriggerObj* TriggerObj::create() { return kiln::createAutoreleased(new (std::nothrow) TriggerObj(), &TriggerObj::init); }

bool TriggerObj::init() { return true; }

bool TriggerObj::detect() {
    // With no conditions, or when disabled, the check passes; done still does nothing while
    // disabled.
    if (!_enabled || _conditions.empty()) {
        return true;
    }
    // Conditions are alternatives: e.g. A false and B true gives true; only all false blocks the
    // actions.
    for (BaseTriggerCondition* condition : _conditions) {
        if (condition->detect()) {
            return true;
        }
    }
    return false;
}

void TriggerObj::done() {
    if (!_enabled) {
        return;
    }
    // A copy: an action may remove this trigger's parts.
    kiln::Vector<BaseTriggerAction*> actions(_actions);
    for (BaseTriggerAction* action : actions) {
        action->done();
    }
}

void TriggerObj::removeAll() {
    for (BaseTriggerCondition* condition : _conditions) {
        condition->removeAll();
    }
    for (BaseTriggerAction* action : _actions) {
        action->removeAll();
    }
    // Each listener's callback captures this trigger, so it is taken off the dispatcher here; the
    // dispatcher itself stays retained for the destructor.
    for (kiln::EventListenerCustom* listener : _listeners) {
        if (_dispatcher) {
            _dispatcher->removeEventListener(listener);
        }
    }
    _conditions.clear();
    _actions.clear();
    _listeners.clear();
}

void TriggerObj::listenTo(int eventId) {
    // Negative ids listen to nothing; 0, the default for a missing id, is still registered.
    if (eventId < 0) {
        return;
    }
    // The event name is the id in decimal, e.g. 42 gives "42"; 16 bytes fit any int with its sign.
    char name[16];
    std::snprintf(name, sizeof name, "%d", eventId);
    kiln::EventListenerCustom* listener = kiln::EventListenerCustom::create(name, [this](kiln::EventCustom*) {
        if (detect()) {
            done();
        }
    });
    if (!listener) {
        return;
    }
    TriggerMng* manager = TriggerMng::getInstance();
    // Without a manager or dispatcher the listener is never registered or recorded, so removeAll
    // has nothing to undo for it.
    kiln::EventDispatcher* dispatcher = manager ? manager->getEventDispatcher() : nullptr;
    if (!dispatcher) {
        return;
    }
    kiln::assignRetained(_dispatcher, dispatcher);
    _listeners.pushBack(listener);
    manager->addEventListenerWithFixedPriority(listener, 1);
}

void TriggerObj::serialize(const rapidjson::Value& entry) {
    if (!entry.IsObject()) {
        return;
    }
    _id = static_cast<unsigned int>(jsonInt(entry, "id"));

    auto conditions = entry.FindMember("conditions");
    if (conditions != entry.MemberEnd() && conditions->value.IsArray()) {
        for (const rapidjson::Value& item : conditions->value.GetArray()) {
            const char* className = scenefile::jsonString(item, "classname");
            if (!className) {
                continue;
            }
            if (auto* condition = createByName<BaseTriggerCondition>(className)) {
                // serialize runs before init, so init sees the data read; entries without a
                // classname are skipped.
                condition->serialize(item);
                condition->init();
                _conditions.pushBack(condition);
            }
        }
    }
    auto actions = entry.FindMember("actions");
    if (actions != entry.MemberEnd() && actions->value.IsArray()) {
        for (const rapidjson::Value& item : actions->value.GetArray()) {
            const char* className = scenefile::jsonString(item, "classname");
            if (!className) {
                continue;
            }
            if (auto* action = createByName<BaseTriggerAction>(className)) {
                action->serialize(item);
                action->init();
                _actions.pushBack(action);
            }
        }
    }
    // Events are wired last, once the conditions and actions a firing would use are in place.
    auto events = entry.FindMember("events");
    if (events != entry.MemberEnd() && events->value.IsArray()) {
        for (const rapidjson::Value& item : events->value.GetArray()) {
            listenTo(jsonInt(item, "id"));
        }
    }
}

void TriggerObj::serialize(CsbLoader* loader, stExpCsbNode* entry) {
    if (!loader || !entry) {
        return;
    }
    stExpCsbNode* children = entry->GetChildArray(loader);
    const int count = entry->GetChildNum();
    for (int i = 0; i < count; ++i) {
        stExpCsbNode& child = children[i];
        const char* key = child.GetName(loader);
        stExpCsbNode* items = child.GetChildArray(loader);
        const int itemCount = child.GetChildNum();
        if (std::strcmp(key, "id") == 0) {
            if (const char* value = scenefile::valueOf(loader, &child)) {
                _id = static_cast<unsigned int>(kiln::textnum::readInt(value));
            }
        } else if (std::strcmp(key, "conditions") == 0 || std::strcmp(key, "actions") == 0) {
            // Only conditions and actions reach here, and their first letters differ, so one
            // letter tells them apart.
            const bool isCondition = key[0] == 'c';
            for (int j = 0; j < itemCount; ++j) {
                stExpCsbNode* fields = items[j].GetChildArray(loader);
                const int fieldCount = items[j].GetChildNum();
                // The class name is the value of the first field by position, whatever that field
                // is named; the whole field array and its count go to the part.
                const char* className = scenefile::valueOf(loader, scenefile::childAt(fields, fieldCount, 0));
                if (!className) {
                    continue;
                }
                if (isCondition) {
                    if (auto* condition = createByName<BaseTriggerCondition>(className)) {
                        condition->serialize(loader, fields, fieldCount);
                        condition->init();
                        _conditions.pushBack(condition);
                    }
                } else if (auto* action = createByName<BaseTriggerAction>(className)) {
                    action->serialize(loader, fields, fieldCount);
                    action->init();
                    _actions.pushBack(action);
                }
            }
        } else if (std::strcmp(key, "events") == 0) {
            for (int j = 0; j < itemCount; ++j) {
                // Only each event's first child is read, by position, and its text is parsed as
                // the event id.
                stExpCsbNode* first = scenefile::childAt(items[j].GetChildArray(loader), items[j].GetChildNum(), 0);
                if (const char* value = scenefile::valueOf(loader, first)) {
                    listenTo(kiln::textnum::readInt(value));
                }
            }
        }
    }
}

} // namespace kilnstudio
