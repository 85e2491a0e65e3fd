/*
 * Implements the test helpers: a script engine that records control masks and common event names,
 * a scope that installs it, and a fixture that adds the engine's resource folder to the search
 * path and writes solid PNGs into a temp folder.
 */
#include "ExtensionTestSupport.h"

#include "platform/FileUtils.h"
#include "scene/Sprite.h"

namespace kiln::test {

int ScriptEventLog::sendEvent(ScriptEvent* evt) {
    if (evt->type == kControlEvent) {
        auto* data = static_cast<ObjectScriptData*>(evt->data);
        // The event's data holds a pointer to the mask as an int.
        controlMasks.push_back(*static_cast<int*>(data->value));
    } else if (evt->type == kCommonEvent) {
        commonEvents.emplace_back(static_cast<CommonScriptData*>(evt->data)->eventName);
    }
    // Passes the event on so the base engine records it as well.
    return RecordingScriptEngine::sendEvent(evt);
}

ScopedScriptLog::ScopedScriptLog() : log(new ScriptEventLog()) {
    ScriptEngineManager::getInstance()->setScriptEngine(log);
}

ScopedScriptLog::~ScopedScriptLog() { ScriptEngineManager::getInstance()->removeScriptEngine(); }

ExtensionFixture::ExtensionFixture() : _searchPaths(FileUtils::getInstance()->getSearchPaths()) {
    FileUtils::getInstance()->addSearchPath(KILN_TEST_SOURCE_DIR "/../../resources");
}

ExtensionFixture::~ExtensionFixture() {
    // Restores the paths saved at construction and drops cached lookups, so the next test starts
    // from the same paths.
    FileUtils::getInstance()->setSearchPaths(_searchPaths);
    FileUtils::getInstance()->purgeCachedEntries();
}

Sprite* ExtensionFixture::solidSprite(int width, int height, const Color4B& colour) {
    // The serial gives every call a fresh file name, so no earlier image at the same path is
    // reused.
    std::string path = folder.file("solid" + std::to_string(++_serial) + ".png");
    writeSolidPng(path, width, height, colour);
    return Sprite::create(path);
}

} // namespace kiln::test
