/*
 * Tests how components attach to, detach from and update with their owner, through a bare
 * ComponentContainer and through Node's component calls. JournalComponent appends "name:event"
 * strings to the fixture's journal vector, and most tests compare that vector with the expected
 * sequence of lifecycle calls. Every object made with create() or make() is autoreleased, so it
 * starts with one reference held by the current pool. A container's hold raises that to 2, and
 * TearDown drains the pool after each test. The reference counts asserted inside a test therefore
 * include the pool's reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Scheduler.h"
#include "core/ScriptEngineManager.h"
#include "scene/Component.h"
#include "scene/ComponentContainer.h"
#include "scene/Node.h"
#include "support/RecordingScriptEngine.h"

namespace kiln {
namespace {

// Notes "name:event" for every notification it receives.
class JournalComponent : public Component {
public:
    // Builds the component in the same order as the engine's create helpers: init, name, journal,
    // autorelease. The journal pointer must outlive the component, because every notification
    // writes through it.
    static JournalComponent* create(const std::string& name, std::vector<std::string>* journal) {
        auto* component = new JournalComponent();
        component->init();
        component->setName(name);
        component->_journal = journal;
        component->autorelease();
        return component;
    }
    void onEnter() override { note("enter"); }
    void onExit() override { note("exit"); }
    // The note is written before the hook runs, so a hook that tears down the owner still leaves
    // "name:update" in the journal.
    void update(float dt) override {
        note("update");
        if (onUpdate) {
            onUpdate(dt);
        }
    }
    std::function<void(float)> onUpdate;

private:
    // An empty name produces entries such as ":enter", which the unique-name test relies on.
    void note(const char* what) { _journal->push_back(getName() + ":" + what); }
    std::vector<std::string>* _journal = nullptr;
};

// Counts its per-frame updates.
class UpdateCountingNode : public Node {
public:
    static UpdateCountingNode* create() {
        auto* node = new UpdateCountingNode();
        node->init();
        node->autorelease();
        return node;
    }
    // Counts before delegating, so the base Node::update work still runs and tests can see how
    // many scheduler ticks reached the node.
    void update(float dt) override {
        ++updates;
        Node::update(dt);
    }
    int updates = 0;
};

struct ComponentTest : ::testing::Test {
    // Draining the pool here releases every autoreleased node and component a test made. This
    // happens only after the test's reference-count assertions have run.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    JournalComponent* make(const std::string& name) { return JournalComponent::create(name, &journal); }

    std::vector<std::string> journal;
};

// Runs the same checks for a normal name and for the empty name, so the empty string is also
// treated as a key that can be taken.
TEST_F(ComponentTest, NamesAreUniqueKeys) {
    // The second component under a taken name is refused and left untouched.
    const std::string names[] = {"physics", ""};
    for (const std::string& name : names) {
        SCOPED_TRACE("name '" + name + "'");
        journal.clear();
        Node* owner = Node::create();
        ComponentContainer container(owner);
        JournalComponent* first = make(name);
        JournalComponent* second = make(name);

        EXPECT_TRUE(container.add(first));
        EXPECT_FALSE(container.add(second));
        EXPECT_EQ(container.get(name), first);
        EXPECT_EQ(first->getOwner(), owner);
        EXPECT_EQ(second->getOwner(), nullptr);
        // 2 is the pool's reference plus the container's. The refused component keeps only the
        // pool's 1, and only the accepted one gets an enter note.
        EXPECT_EQ(first->getReferenceCount(), 2u);
        EXPECT_EQ(second->getReferenceCount(), 1u);
        EXPECT_EQ(journal, std::vector<std::string>{name + ":enter"});
    }
}

// The cases run in order and share one container. "The same pointer again" and "the same name
// again" fail only because the earlier case already removed the component.
TEST_F(ComponentTest, RemovalAnswersWhetherSomethingWasRemoved) {
    Node* owner = Node::create();
    ComponentContainer container(owner);
    JournalComponent* a = make("a");
    JournalComponent* b = make("b");
    // stranger shares a's name, so removing it by pointer must fail even while "a" is present.
    // Removal by pointer does not fall back to a name match.
    JournalComponent* stranger = make("a");  // same name as a, never added
    container.add(a);
    container.add(b);
    // Clears the enter notes from the two adds, so only the exit notes that removals produce are
    // compared.
    journal.clear();

    struct Case {
        const char* what;
        std::function<bool()> remove;
        bool removed;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"unknown name", [&] { return container.remove(std::string("zzz")); }, false, {}},
        {"pointer not in the container", [&] { return container.remove(stranger); }, false, {}},
        {"null pointer", [&] { return container.remove(static_cast<Component*>(nullptr)); }, false, {}},
        {"by pointer", [&] { return container.remove(a); }, true, {"a:exit"}},
        {"the same pointer again", [&] { return container.remove(a); }, false, {}},
        {"by name", [&] { return container.remove(std::string("b")); }, true, {"b:exit"}},
        {"the same name again", [&] { return container.remove(std::string("b")); }, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        journal.clear();
        EXPECT_EQ(c.remove(), c.removed);
        EXPECT_EQ(journal, c.notes);
    }
    EXPECT_TRUE(container.isEmpty());
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(b->getOwner(), nullptr);
    // Back to 1: the container's reference is gone and only the pool's remains until TearDown.
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    EXPECT_EQ(stranger->getReferenceCount(), 1u);
}

// A container with a null owner that never held anything answers every query with null or false,
// refuses add(nullptr), and writes no notes from visit or removeAll.
TEST_F(ComponentTest, AnEmptyContainerAnswersWithoutAMap) {
    ComponentContainer container(nullptr);
    EXPECT_TRUE(container.isEmpty());
    EXPECT_EQ(container.get("x"), nullptr);
    EXPECT_FALSE(container.remove(std::string("x")));
    EXPECT_FALSE(container.remove(make("x")));
    EXPECT_FALSE(container.add(nullptr));
    container.visit(0.1f);
    container.removeAll();
    EXPECT_TRUE(journal.empty());
}

// Checks that removeAll also unscheduled the owner. A second tick after removeAll leaves the
// update count at 1.
TEST_F(ComponentTest, RemoveAllDetachesEveryComponentAndStopsTheOwnersUpdate) {
    Scheduler* scheduler = new Scheduler();
    UpdateCountingNode* owner = UpdateCountingNode::create();
    owner->setScheduler(scheduler);
    owner->scheduleUpdate();
    // The tests call both scheduleUpdate and resume before they expect a tick to reach update.
    owner->resume();

    ComponentContainer container(owner);
    JournalComponent* a = make("a");
    JournalComponent* b = make("b");
    container.add(a);
    container.add(b);
    scheduler->update(0.1f);
    EXPECT_EQ(owner->updates, 1);

    journal.clear();
    container.removeAll();
    // removeAll's exit order is not part of the contract, so the journal is sorted before it is
    // compared.
    std::sort(journal.begin(), journal.end());
    EXPECT_EQ(journal, (std::vector<std::string>{"a:exit", "b:exit"}));
    EXPECT_TRUE(container.isEmpty());
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);

    scheduler->update(0.1f);
    EXPECT_EQ(owner->updates, 1) << "the owner's update was unscheduled";
    // Detaches the owner first, because the owner stays alive in the pool until TearDown while the
    // scheduler is released here.
    owner->setScheduler(nullptr);
    scheduler->release();
}

// The remover's hook drops the owner's last outside reference in the middle of visit. A count of 1
// inside the hook shows visit holds the owner, and destruction right after visit shows visit lets
// it go. The disabled keeper is updated too.
TEST_F(ComponentTest, VisitUpdatesEveryComponentWhileHoldingTheOwner) {
    // Reports its destruction.
    struct MortalNode : Node {
        bool* destroyed = nullptr;
        ~MortalNode() override { *destroyed = true; }
    };
    bool destroyed = false;
    Node* parent = Node::create();
    parent->retain();
    auto* owner = new MortalNode();
    owner->init();
    owner->destroyed = &destroyed;
    parent->addChild(owner);
    // The count goes 1 after new, 2 after addChild, and back to 1 after this release.
    owner->release();  // the parent now holds the owner's only reference
    auto* container = new ComponentContainer(owner);

    JournalComponent* keeper = make("keeper");
    JournalComponent* remover = make("remover");
    keeper->setEnabled(false);  // the container does not look at the flag
    unsigned int countDuringUpdate = 0;
    remover->onUpdate = [owner, &countDuringUpdate](float) {
        owner->removeFromParent();
        countDuringUpdate = owner->getReferenceCount();
    };
    container->add(keeper);
    container->add(remover);
    // Draining here leaves the parent with only its explicit retain and each component with only
    // the container's reference. Nothing but the container and the visit keeps them alive.
    PoolManager::getInstance()->getCurrentPool()->clear();

    journal.clear();
    container->visit(0.5f);
    std::sort(journal.begin(), journal.end());
    EXPECT_EQ(journal, (std::vector<std::string>{"keeper:update", "remover:update"}));
    EXPECT_EQ(countDuringUpdate, 1u) << "the visit holds the owner";
    EXPECT_TRUE(destroyed) << "and lets it go afterwards";
    // The container was made with new and must be deleted by hand. The owner it names is already
    // destroyed by now.
    delete container;
    parent->release();
}

// CodeEngine records the event code and native object of each component event, then defers to the
// recording base. The cases check the order enter (0), update (2), exit (1) for JavaScript, that a
// pending calledFromScript flag swallows the enter event once and is then cleared, and that Lua
// gets nothing.
TEST_F(ComponentTest, ScriptEventsGoOnlyToTheSecondScriptKind) {
    // Records the code of every component event.
    struct CodeEngine : test::RecordingScriptEngine {
        int sendEvent(ScriptEvent* evt) override {
            if (evt->type == kComponentEvent) {
                // The payload is read as ObjectScriptData whose value points to an int code and
                // whose nativeObject is the component.
                auto* data = static_cast<ObjectScriptData*>(evt->data);
                codes.push_back(*static_cast<int*>(data->value));
                objects.push_back(data->nativeObject);
            }
            return RecordingScriptEngine::sendEvent(evt);
        }
        std::vector<int> codes;
        std::vector<void*> objects;
    };
    struct Case {
        int scriptType;
        bool calledFromScript;
        std::vector<int> codes;  // enter 0, exit 1, update 2
    };
    const Case cases[] = {
        {kScriptTypeJavascript, false, {0, 2, 1}},
        {kScriptTypeJavascript, true, {2, 1}},  // the echo of the script's own call is dropped once
        {kScriptTypeLua, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scriptType);
        auto* engine = new CodeEngine();
        engine->scriptType = c.scriptType;
        ScriptEngineManager::getInstance()->setScriptEngine(engine);

        Component* component = Component::create();
        EXPECT_EQ(component->getScriptType(), c.scriptType);
        EXPECT_TRUE(component->serialize(nullptr));
        // Set after create, so only the add call sees the flag.
        engine->calledFromScript = c.calledFromScript;

        ComponentContainer container(nullptr);
        container.add(component);
        EXPECT_FALSE(engine->calledFromScript);
        container.visit(0.1f);
        container.remove(component);

        EXPECT_EQ(engine->codes, c.codes);
        // Every recorded event must carry this component as its native object, one entry per code.
        EXPECT_EQ(engine->objects, std::vector<void*>(c.codes.size(), component));
        ScriptEngineManager::getInstance()->setScriptEngine(nullptr);
    }
}

// Node answers null and false before it has any components, and it refuses a second component with
// a taken name. A component updates only once the node itself is scheduled and resumed, getting
// one component update per tick.
TEST_F(ComponentTest, NodesForwardToTheirContainerAndUpdateComponentsInTheirOwnSlot) {
    auto* scheduler = new Scheduler();
    auto* node = UpdateCountingNode::create();
    // With the extra retain the count is 2 (pool plus test). After the release below, the pool's
    // reference is the last one.
    node->retain();
    node->setScheduler(scheduler);
    EXPECT_EQ(nullptr, node->getComponent("a"));
    EXPECT_FALSE(node->removeComponent("a"));

    JournalComponent* a = make("a");
    ASSERT_TRUE(node->addComponent(a));
    EXPECT_FALSE(node->addComponent(make("a")));
    EXPECT_EQ(a, node->getComponent("a"));
    EXPECT_EQ(node, a->getOwner());

    // Not scheduled: the component never updates.
    scheduler->update(0.1f);
    EXPECT_EQ((std::vector<std::string>{"a:enter"}), journal);
    node->scheduleUpdate();
    node->resume();
    scheduler->update(0.1f);
    EXPECT_EQ(1, node->updates);
    EXPECT_EQ((std::vector<std::string>{"a:enter", "a:update"}), journal);

    EXPECT_TRUE(node->removeComponent(a));
    EXPECT_FALSE(node->removeComponent(a));
    node->addComponent(make("b"));
    node->release();
    // Draining the pool destroys the node, and destroying it removes b, which writes "b:exit"
    // last.
    PoolManager::getInstance()->getCurrentPool()->clear();  // the node dies with its components
    EXPECT_EQ("b:exit", journal.back());
    scheduler->release();
}

} // namespace
} // namespace kiln
