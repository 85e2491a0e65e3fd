/*
 * Gives each handler entry a sequential id. When the entry dies, it tells the current script
 * engine to remove the handler it holds. create() returns the entry autoreleased, or null if
 * allocation fails.
 */
#include "core/ScriptHandlerEntry.h"

#include <new>

#include "core/ScriptEngineManager.h"

namespace kiln {

namespace {
// Incremented before each use, so the first entry gets 1.
int s_newEntryId = 0;
}  // namespace

ScriptHandlerEntry::ScriptHandlerEntry(int handler) : _handler(handler), _entryId(++s_newEntryId) {}

ScriptHandlerEntry* ScriptHandlerEntry::create(int handler) {
    auto* entry = new (std::nothrow) ScriptHandlerEntry(handler);
    if (entry) {
        entry->autorelease();
    }
    return entry;
}

ScriptHandlerEntry::~ScriptHandlerEntry() {
    // A handler of 0 means there is none to remove. Note that getInstance may create the manager
    // here.
    if (_handler != 0) {
        ScriptEngineManager* manager = ScriptEngineManager::getInstance();
        ScriptEngineProtocol* engine = manager ? manager->getScriptEngine() : nullptr;
        if (engine) {
            engine->removeScriptHandler(_handler);
        }
        _handler = 0;
    }
}

}  // namespace kiln
