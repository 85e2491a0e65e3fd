/*
 * Tests loading triggers from scene files in both encodings. SetUp registers TestCondition and
 * TestAction with ObjectFactory under those names, so trigger entries naming them create them.
 * Each reads its key/value items and records its calls in globals that SetUp clears. load writes a
 * scene that holds only the given Triggers array. Without a script engine, the reader builds
 * native triggers in TriggerMng that listen for custom events named by their ids. With one, the
 * reader hands the whole array over as compact JSON and builds no native triggers.
 */
#include "editor-support/studio-files/scene/TriggerMng.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneFixtures.h"
#include "core/AutoreleasePool.h"
#include "core/ObjectFactory.h"
#include "core/ScriptEngineManager.h"
#include "editor-support/studio-files/scene/SceneReader.h"
#include "editor-support/studio-files/scene/TriggerObj.h"
#include "editor-support/studio/CsbLoader.h"
#include "scene/EventDispatcher.h"
#include "scene/SceneServices.h"
#include "support/RecordingScriptEngine.h"
#include "support/SpriteFixtures.h"

namespace kilnstudio {
namespace {

using kiln::test::Doc;
using kiln::test::TriggerSpec;
using Items = std::vector<std::pair<std::string, Doc>>;

// Names recorded by detect and done calls, in call order, and compared as whole sequences by the
// tests.
std::vector<std::string> g_asked;
std::vector<std::string> g_done;

// Returns the first match, or an empty string when the key is absent, so a condition without
// "holds" never holds.
std::string itemText(const std::vector<std::pair<std::string, std::string>>& items, const char* key) {
    for (const auto& item : items) {
        if (item.first == key) {
            return item.second;
        }
    }
    return "";
}

// Reads its {"key", "value"} items from either encoding.
template <class Base>
class ItemReader : public Base {
public:
    // An entry without a "dataitems" array leaves items empty. Integer values become decimal text
    // so both encodings compare as strings: "holds": 1 becomes "1".
    void serialize(const rapidjson::Value& entry) override {
        auto list = entry.FindMember("dataitems");
        if (list == entry.MemberEnd() || !list->value.IsArray()) {
            return;
        }
        for (const rapidjson::Value& item : list->value.GetArray()) {
            const rapidjson::Value& value = item["value"];
            items.emplace_back(item["key"].GetString(),
                               value.IsString() ? value.GetString() : std::to_string(value.GetInt()));
        }
    }
    // Scans the children for "dataitems". Each item's own children hold the key at index 0 and the
    // value at index 1.
    void serialize(CsbLoader* loader, stExpCsbNode* children, int count) override {
        for (int i = 0; i < count; ++i) {
            if (std::string(children[i].GetName(loader)) != "dataitems") {
                continue;
            }
            stExpCsbNode* list = children[i].GetChildArray(loader);
            for (int j = 0; j < children[i].GetChildNum(); ++j) {
                stExpCsbNode* parts = list[j].GetChildArray(loader);
                items.emplace_back(parts[0].GetValue(loader), parts[1].GetValue(loader));
            }
        }
    }
    std::vector<std::pair<std::string, std::string>> items;
};

class TestCondition : public ItemReader<BaseTriggerCondition> {
public:
    // The creator the factory calls by class name. The object is autoreleased, so whoever keeps it
    // must retain it.
    static kiln::Ref* make() {
        auto* c = new TestCondition();
        c->autorelease();
        return c;
    }
    bool detect() override {
        g_asked.push_back(itemText(items, "name"));
        // Records every call, then holds only when the "holds" item is exactly "1".
        return itemText(items, "holds") == "1";
    }
};

class TestAction : public ItemReader<BaseTriggerAction> {
public:
    static kiln::Ref* make() {
        auto* a = new TestAction();
        a->autorelease();
        return a;
    }
    void done() override { g_done.push_back(itemText(items, "tag")); }
};

Items cond(const std::string& name, int holds) { return {{"name", Doc::str(name)}, {"holds", Doc::integer(holds)}}; }
Items act(const std::string& tag) { return {{"tag", Doc::str(tag)}}; }

// A script engine that keeps what it is given to parse.
class ConfigRecorder : public kiln::test::RecordingScriptEngine {
public:
    // Records the config type as an int together with the text, and reports success.
    bool parseConfig(ConfigType type, const std::string& text) override {
        configs.emplace_back(int(type), text);
        return true;
    }
    std::vector<std::pair<int, std::string>> configs;
};

enum class Form { Json, Binary };

class TriggerTest : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override {
        kiln::ObjectFactory::getInstance()->registerType(kiln::ObjectFactory::TInfo("TestCondition", &TestCondition::make));
        kiln::ObjectFactory::getInstance()->registerType(kiln::ObjectFactory::TInfo("TestAction", &TestAction::make));
        g_asked.clear();
        g_done.clear();
    }
    void TearDown() override {
        kiln::ScriptEngineManager::getInstance()->removeScriptEngine();
        SceneReader::destroyInstance();
    }
    kiln::Node* load(const Doc& triggers) {
        const bool binary = GetParam() == Form::Binary;
        // A default root with no properties or components, so the file holds only the trigger
        // array.
        const Doc doc = kiln::test::sceneDoc(kiln::test::SceneObject{}, triggers);
        const std::string path = folder.file(binary ? "scene.csb" : "scene.json");
        kiln::test::writeText(path, binary ? kiln::test::toCsb(doc) : kiln::test::toJson(doc));
        return SceneReader::getInstance()->createNodeWithSceneFile(path);
    }
    // Event names are the decimal text of event ids, so a trigger on event 10 hears send("10").
    void send(const std::string& name) { kiln::SceneServices::get()->getEventDispatcher()->dispatchCustomEvent(name); }

    kiln::test::SpriteSceneEnv env;
    kiln::test::TempFolder folder;
};

// Trace: trigger 1 on event 10 has no conditions and runs "a". Trigger 2 asks c1 (false), then c2
// (true), runs "b", and never asks c3. Trigger 3 asks "never", gets false, and does not run "c".
// The second id 1 runs "d" on event 12. Trigger 4 runs "e" although its condition and its first
// action name unregistered classes.
std::vector<TriggerSpec> sampleTriggers() {
    return {
        {1, {10}, {}, {{"TestAction", act("a")}}},
        {2, {11, -1}, {{"TestCondition", cond("c1", 0)}, {"TestCondition", cond("c2", 1)}, {"TestCondition", cond("c3", 1)}},
         {{"TestAction", act("b")}}},
        {3, {0}, {{"TestCondition", cond("never", 0)}}, {{"TestAction", act("c")}}},
        // The id is taken: not found by id, but still listening.
        {1, {12}, {}, {{"TestAction", act("d")}}},
        {4, {13}, {{"Unregistered", {}}}, {{"Unregistered", {}}, {"TestAction", act("e")}}},
    };
}

TEST_P(TriggerTest, NativeTriggersListenToTheirEventsAndRunTheirActions) {
    ASSERT_NE(load(kiln::test::triggersDoc(sampleTriggers())), nullptr);
    TriggerMng* manager = TriggerMng::getInstance();
    // Four, although five entries were read: the entry reusing id 1 is not counted.
    EXPECT_EQ(manager->getTriggerCount(), 4u);
    ASSERT_NE(manager->getTriggerObj(1), nullptr);
    EXPECT_EQ(manager->getTriggerObj(1)->getListenerCount(), 1);
    // The event id -1 registers nothing.
    EXPECT_EQ(manager->getTriggerObj(2)->getListenerCount(), 1);

    // "-1" and "99" have no listeners. The trigger on "0" still asks its condition.
    for (const char* event : {"10", "11", "0", "12", "13", "-1", "99"}) {
        send(event);
    }
    EXPECT_EQ(g_done, (std::vector<std::string>{"a", "b", "d", "e"}));
    // Any condition suffices; the first that holds ends the search.
    EXPECT_EQ(g_asked, (std::vector<std::string>{"c1", "c2", "never"}));

    // Disabled: detect holds, done does nothing.
    manager->getTriggerObj(1)->setEnabled(false);
    EXPECT_TRUE(manager->getTriggerObj(1)->detect());
    send("10");
    EXPECT_EQ(g_done.size(), 4u);

    // Removal unregisters every listener, the held-aside duplicate's too.
    kiln::AutoreleasePool pool("drain");
    manager->removeAll();
    pool.clear();
    EXPECT_EQ(manager->getTriggerCount(), 0u);
    for (const char* event : {"10", "11", "12", "13"}) {
        send(event);
    }
    EXPECT_EQ(g_done.size(), 4u);
}

TEST_P(TriggerTest, ScriptsReceiveTheTriggersAsOneCompactJsonText) {
    auto* engine = new ConfigRecorder();
    kiln::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    const Doc triggers = kiln::test::triggersDoc(sampleTriggers());
    ASSERT_NE(load(triggers), nullptr);
    ASSERT_EQ(engine->configs.size(), 1u);
    // The recorded config type is compared against the integer 1.
    EXPECT_EQ(engine->configs[0].first, 1);
    // The binary triggers convert to the same text as the JSON ones.
    EXPECT_EQ(engine->configs[0].second, kiln::test::toJson(triggers));
    // With a script engine set, no native triggers are created.
    EXPECT_EQ(TriggerMng::getInstance()->getTriggerCount(), 0u);

    // No triggers: no call.
    ASSERT_NE(load(Doc::array({})), nullptr);
    EXPECT_EQ(engine->configs.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Forms, TriggerTest, ::testing::Values(Form::Json, Form::Binary),
                         [](const auto& info) { return info.param == Form::Json ? "Json" : "Binary"; });

// Builds one trigger straight from JSON without the reader. Events 21 and 0 give it two listeners.
// Once its pool frees it, neither event reaches the action.
TEST(TriggerObjTest, ADestroyedTriggerHearsNothing) {
    kiln::test::SpriteSceneEnv env;
    kiln::ObjectFactory::getInstance()->registerType(kiln::ObjectFactory::TInfo("TestAction", &TestAction::make));
    g_done.clear();
    rapidjson::Document entry;
    entry.Parse(kiln::test::toJson(kiln::test::triggersDoc({{5, {21, 0}, {}, {{"TestAction", act("x")}}}})).c_str());
    {
        kiln::AutoreleasePool pool("trigger");
        TriggerObj* trigger = TriggerObj::create();
        // Before serialize the id is -1 seen as unsigned, the largest unsigned int.
        EXPECT_EQ(trigger->getId(), static_cast<unsigned int>(-1));
        trigger->serialize(entry[0]);
        EXPECT_EQ(trigger->getId(), 5u);
        EXPECT_EQ(trigger->getListenerCount(), 2);
        kiln::SceneServices::get()->getEventDispatcher()->dispatchCustomEvent("21");
        EXPECT_EQ(g_done.size(), 1u);
    }
    // Freed without removeAll: its listeners went with it.
    kiln::SceneServices::get()->getEventDispatcher()->dispatchCustomEvent("21");
    kiln::SceneServices::get()->getEventDispatcher()->dispatchCustomEvent("0");
    EXPECT_EQ(g_done.size(), 1u);
    // This test has no fixture TearDown, so the manager singleton is destroyed here.
    TriggerMng::destroyInstance();
}

} // namespace
} // namespace kilnstudio
