/*
 * Keeps one trigger manager that receives the triggers of each loaded scene. With a script engine
 * installed, the trigger list goes to it as compact JSON text, a binary scene's list first rebuilt
 * as JSON by buildJson and buildEntry; otherwise each entry becomes a TriggerObj kept by id. The
 * manager retains the scene services' event dispatcher, where triggers register their listeners,
 * and owns the armature movement dispatchers.
 */
#include "editor-support/studio-files/scene/TriggerMng.h"

#include <cstring>
#include <new>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/ScriptEngineManager.h"
#include "core/TextNumbers.h"
#include "editor-support/studio-files/scene/SceneEntryReading.h"
#include "editor-support/studio-files/scene/TriggerObj.h"
#include "editor-support/studio/CsbLoader.h"
#include "scene/EventDispatcher.h"
#include "scene/SceneServices.h"

namespace kilnstudio {

namespace {

TriggerMng* s_instance = nullptr;

// Root child 13 of a binary scene holds the triggers.
constexpr int kTriggersChild = 13;

// Null when no script engine is installed, which makes both parse forms build native triggers
// instead.
kiln::ScriptEngineProtocol* scriptEngine() { return kiln::ScriptEngineManager::getInstance()->getScriptEngine(); }

// rapidjson's Writer emits no whitespace, so the text is compact, e.g. [{"id":1}].
template <class V>
std::string compactText(const V& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// The key and the text are both copied into the allocator, so they may point at loader-owned or
// temporary strings.
void addText(rapidjson::Value& object, const char* key, const char* text, rapidjson::Document::AllocatorType& a) {
    rapidjson::Value name(key, a);
    rapidjson::Value value(text, a);
    object.AddMember(name, value, a);
}

// A condition or action entry: {"classname", "dataitems": [{"key", "value"}...]}.
rapidjson::Value buildEntry(CsbLoader* loader, stExpCsbNode& entry, rapidjson::Document::AllocatorType& a) {
    rapidjson::Value object(rapidjson::kObjectType);
    // Walks the entry's named fields; any field other than classname and dataitems is dropped, and
    // a classname without a value adds no member.
    stExpCsbNode* fields = entry.GetChildArray(loader);
    for (int i = 0; i < entry.GetChildNum(); ++i) {
        const char* key = fields[i].GetName(loader);
        if (std::strcmp(key, "classname") == 0) {
            if (const char* value = scenefile::valueOf(loader, &fields[i])) {
                addText(object, "classname", value, a);
            }
        } else if (std::strcmp(key, "dataitems") == 0) {
            rapidjson::Value items(rapidjson::kArrayType);
            stExpCsbNode* itemNodes = fields[i].GetChildArray(loader);
            for (int j = 0; j < fields[i].GetChildNum(); ++j) {
                rapidjson::Value item(rapidjson::kObjectType);
                stExpCsbNode* parts = itemNodes[j].GetChildArray(loader);
                for (int k = 0; k < itemNodes[j].GetChildNum(); ++k) {
                    const char* partName = parts[k].GetName(loader);
                    // A part named key becomes a text key; any other part becomes value, as text
                    // when stored as a string and read as an integer otherwise, with a missing
                    // value read as an empty string.
                    const char* value = scenefile::valueOf(loader, &parts[k]);
                    if (std::strcmp(partName, "key") == 0) {
                        if (value) {
                            addText(item, "key", value, a);
                        }
                    } else if (parts[k].GetType(loader) == rapidjson::kStringType) {
                        addText(item, "value", value ? value : "", a);
                    } else {
                        item.AddMember("value", kiln::textnum::readInt(value ? value : ""), a);
                    }
                }
                items.PushBack(item, a);
            }
            object.AddMember("dataitems", items, a);
        }
    }
    return object;
}

} // namespace

ArmatureMovementDispatcher::~ArmatureMovementDispatcher() = default;

// Made on first use with nothrow new, so this returns null if that allocation fails.
TriggerMng* TriggerMng::getInstance() {
    if (!s_instance) {
        s_instance = new (std::nothrow) TriggerMng();
    }
    return s_instance;
}

TriggerMng* TriggerMng::peekInstance() { return s_instance; }

void TriggerMng::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

TriggerMng::TriggerMng() {
    // A nothrow allocation; the armature methods check it for null.
    _movementDispatches = new (std::nothrow) std::unordered_map<Armature*, ArmatureMovementDispatcher*>();
    // Without scene services the dispatcher stays null and listener registration does nothing.
    if (kiln::SceneServices* director = kiln::SceneServices::get()) {
        _eventDispatcher = director->getEventDispatcher();
        if (_eventDispatcher) {
            _eventDispatcher->retain();
        }
    }
}

TriggerMng::~TriggerMng() {
    // Triggers go first, while the dispatcher is still held, so their listeners can be taken off
    // it; clear then drops anything re-added during that removal.
    removeAll();
    _triggerObjs.clear();
    removeAllArmatureMovementCallBack();
    delete _movementDispatches;
    _movementDispatches = nullptr;
    if (_eventDispatcher) {
        _eventDispatcher->release();
        _eventDispatcher = nullptr;
    }
}

void TriggerMng::keep(TriggerObj* trigger) {
    // The first trigger of an id stays in the map; a later one of that id is
    // held aside so that it keeps working until removeAll.
    if (_triggerObjs.emplace(trigger->getId(), trigger).second) {
        // Balances the release in removeAll and keeps the autoreleased trigger from create alive.
        trigger->retain();
    } else {
        _shadowedTriggers.pushBack(trigger);
    }
}

void TriggerMng::parse(const rapidjson::Value& root) {
    // A non-object root, a missing Triggers member or a non-array value leaves the manager
    // unchanged.
    if (!root.IsObject()) {
        return;
    }
    auto triggers = root.FindMember("Triggers");
    if (triggers == root.MemberEnd() || !triggers->value.IsArray()) {
        return;
    }
    const rapidjson::Value& list = triggers->value;
    if (kiln::ScriptEngineProtocol* engine = scriptEngine()) {
        // An empty list is not sent, and with an engine present no native triggers are built
        // either way.
        if (list.Size() > 0) {
            engine->parseConfig(kiln::ScriptEngineProtocol::ConfigType::STUDIO, compactText(list));
        }
        return;
    }
    for (const rapidjson::Value& entry : list.GetArray()) {
        TriggerObj* trigger = TriggerObj::create();
        if (!trigger) {
            continue;
        }
        trigger->serialize(entry);
        keep(trigger);
    }
}

void TriggerMng::parse(CsbLoader* loader, stExpCsbNode* rootChildren, int count) {
    // A null result or a null loader ends the parse with nothing loaded.
    stExpCsbNode* triggers = scenefile::childAt(rootChildren, count, kTriggersChild);
    if (!loader || !triggers) {
        return;
    }
    if (kiln::ScriptEngineProtocol* engine = scriptEngine()) {
        if (triggers->GetChildNum() > 0) {
            rapidjson::Document doc;
            // The engine gets the same JSON shape as a JSON scene's Triggers array.
            buildJson(doc, loader, rootChildren, count);
            engine->parseConfig(kiln::ScriptEngineProtocol::ConfigType::STUDIO, compactText(doc));
        }
        return;
    }
    stExpCsbNode* entries = triggers->GetChildArray(loader);
    for (int i = 0; i < triggers->GetChildNum(); ++i) {
        TriggerObj* trigger = TriggerObj::create();
        if (!trigger) {
            continue;
        }
        trigger->serialize(loader, &entries[i]);
        keep(trigger);
    }
}

void TriggerMng::buildJson(rapidjson::Document& doc, CsbLoader* loader, stExpCsbNode* rootChildren, int count) {
    // Set to an empty array before any check, so a missing loader or triggers node still yields
    // [].
    doc.SetArray();
    rapidjson::Document::AllocatorType& a = doc.GetAllocator();
    stExpCsbNode* triggers = scenefile::childAt(rootChildren, count, kTriggersChild);
    if (!loader || !triggers) {
        return;
    }
    stExpCsbNode* entries = triggers->GetChildArray(loader);
    for (int i = 0; i < triggers->GetChildNum(); ++i) {
        rapidjson::Value trigger(rapidjson::kObjectType);
        stExpCsbNode* children = entries[i].GetChildArray(loader);
        for (int j = 0; j < entries[i].GetChildNum(); ++j) {
            stExpCsbNode& child = children[j];
            const char* key = child.GetName(loader);
            stExpCsbNode* items = child.GetChildArray(loader);
            if (std::strcmp(key, "id") == 0) {
                if (const char* value = scenefile::valueOf(loader, &child)) {
                    // The id text becomes an integer member, e.g. "3" gives "id": 3; a field
                    // without a value adds no id.
                    trigger.AddMember("id", kiln::textnum::readInt(value), a);
                }
            } else if (std::strcmp(key, "events") == 0) {
                rapidjson::Value events(rapidjson::kArrayType);
                for (int k = 0; k < child.GetChildNum(); ++k) {
                    // Only each event's first child is read, and only when named id; e.g. id "12"
                    // yields {"id": 12}.
                    stExpCsbNode* first = scenefile::childAt(items[k].GetChildArray(loader), items[k].GetChildNum(), 0);
                    if (!first || std::strcmp(first->GetName(loader), "id") != 0) {
                        continue;
                    }
                    if (const char* value = scenefile::valueOf(loader, first)) {
                        rapidjson::Value event(rapidjson::kObjectType);
                        event.AddMember("id", kiln::textnum::readInt(value), a);
                        events.PushBack(event, a);
                    }
                }
                trigger.AddMember("events", events, a);
            } else if (std::strcmp(key, "conditions") == 0 || std::strcmp(key, "actions") == 0) {
                rapidjson::Value list(rapidjson::kArrayType);
                for (int k = 0; k < child.GetChildNum(); ++k) {
                    // Conditions and actions share one layout and keep the field's own name as the
                    // member key.
                    list.PushBack(buildEntry(loader, items[k], a), a);
                }
                rapidjson::Value name(key, a);
                trigger.AddMember(name, list, a);
            }
        }
        doc.PushBack(trigger, a);
    }
}

void TriggerMng::removeAll() {
    // Taken out first: a trigger's removal may reach the manager again.
    std::unordered_map<unsigned int, TriggerObj*> triggers;
    triggers.swap(_triggerObjs);
    // Each map trigger removes its parts and listeners, then drops the retain taken in keep.
    for (auto& entry : triggers) {
        entry.second->removeAll();
        entry.second->release();
    }
    // Copied and emptied first for the same reason; no release follows because keep took no retain
    // for these.
    kiln::Vector<TriggerObj*> shadowed(_shadowedTriggers);
    _shadowedTriggers.clear();
    for (TriggerObj* trigger : shadowed) {
        trigger->removeAll();
    }
}

TriggerObj* TriggerMng::getTriggerObj(unsigned int id) const {
    // Only the first trigger kept for an id is found, and the pointer is not retained for the
    // caller.
    auto it = _triggerObjs.find(id);
    return it == _triggerObjs.end() ? nullptr : it->second;
}

void TriggerMng::addEventListenerWithFixedPriority(kiln::EventListener* listener, int fixedPriority) {
    if (_eventDispatcher && listener) {
        _eventDispatcher->addEventListenerWithFixedPriority(listener, fixedPriority);
    }
}

void TriggerMng::removeEventListener(kiln::EventListener* listener) {
    if (_eventDispatcher && listener) {
        _eventDispatcher->removeEventListener(listener);
    }
}

void TriggerMng::removeArmatureAllMovementCallBack(Armature* armature) {
    if (!armature || !_movementDispatches) {
        return;
    }
    auto it = _movementDispatches->find(armature);
    if (it == _movementDispatches->end()) {
        return;
    }
    // The manager owns each dispatcher, so it is deleted before its entry is erased.
    delete it->second;
    _movementDispatches->erase(it);
}

void TriggerMng::removeAllArmatureMovementCallBack() {
    if (!_movementDispatches) {
        return;
    }
    // Deletes every owned dispatcher but keeps the map itself, which the destructor frees.
    for (auto& entry : *_movementDispatches) {
        delete entry.second;
    }
    _movementDispatches->clear();
}

} // namespace kilnstudio
