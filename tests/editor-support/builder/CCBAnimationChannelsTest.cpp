// The callback and sound channels of sequences, the delegate and the
// manager's teardown, under a fixed step.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "editor-support/builder/support/BuilderTestSupport.h"
#include "editor-support/builder/support/CcbiWriter.h"
#include "support/DirectorTestEnv.h"
#include "support/LogCapture.h"

#include "actions/CallFunc.h"
#include "core/CreateAutoreleased.h"
#include "audio/CDAudioManager.h"
#include "audio/SimpleAudioEngine.h"
#include "audio/openal/CDSoundEngine.h"
#include "director/Director.h"
#include "editor-support/builder/CCBAnimationManager.h"
#include "editor-support/builder/CCBReader.h"
#include "editor-support/builder/CCBSoundEffect.h"
#include "editor-support/builder/NodeLoader.h"
#include "editor-support/builder/NodeLoaderLibrary.h"
#include "platform/FileUtils.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace kiln {
namespace {

using kilnbuilder::CCBAnimationManager;
using kilnbuilder::CCBReader;
using test::CcbiWriter;

// What the callbacks saw: "who:name@time", time being the test clock.
std::vector<std::string> g_calls;
// The test clock in seconds, moved only by runUntil in steps of 0.1; each call is stamped with it
// to one decimal, so a clock that has drifted to 0.4999999 still prints as 0.5.
float g_now = 0;

void record(const std::string& who, const std::string& name) {
    char at[32];
    std::snprintf(at, sizeof(at), "@%.1f", g_now);
    g_calls.push_back(who + ":" + name + at);
}

// A root node that resolves the timeline callbacks it knows.
class ResolverNode : public Node, public kilnbuilder::CCBSelectorResolver {
public:
    static ResolverNode* create() { return createAutoreleased(new ResolverNode(), &ResolverNode::init); }
    kilnbuilder::MenuHandler resolveMenuItemSelector(Ref*, const char*) override { return nullptr; }
    kilnbuilder::ControlHandler resolveControlSelector(Ref*, const char*) override { return nullptr; }
    // The key's target is expected to be this root itself. Only onHalf and onLate resolve; any
    // other name gives nullptr, and the tests expect such keys to call nothing.
    kilnbuilder::CallFuncHandler resolveCallFuncSelector(Ref* target, const char* name) override {
        EXPECT_EQ(target, this);
        std::string selector = name;
        if (selector == "onHalf") {
            return static_cast<kilnbuilder::CallFuncHandler>(&ResolverNode::onHalf);
        }
        if (selector == "onLate") {
            return static_cast<kilnbuilder::CallFuncHandler>(&ResolverNode::onLate);
        }
        return nullptr;
    }
    // A sender other than this node is recorded as "root?", so a wrong sender fails the string
    // comparisons instead of passing unnoticed.
    void onHalf(Node* sender) { record(sender == this ? "root" : "root?", "onHalf"); }
    void onLate(Node* sender) { record(sender == this ? "root" : "root?", "onLate"); }
};

// Registered under "ResolverNode" in SetUp, so a document whose root class has that name is read
// into a ResolverNode.
class ResolverNodeLoader : public kilnbuilder::NodeLoader {
protected:
    Node* createNode(Node*, CCBReader*) override { return ResolverNode::create(); }
};

class Owner : public Ref, public kilnbuilder::CCBSelectorResolver {
public:
    kilnbuilder::MenuHandler resolveMenuItemSelector(Ref*, const char*) override { return nullptr; }
    kilnbuilder::ControlHandler resolveControlSelector(Ref*, const char*) override { return nullptr; }
    // Only "onOwner" resolves here. The key at 1.7 asks the root (target 1) for onOwner, which the
    // root does not resolve, so it never reaches the owner.
    kilnbuilder::CallFuncHandler resolveCallFuncSelector(Ref*, const char* name) override {
        return std::string(name) == "onOwner" ? static_cast<kilnbuilder::CallFuncHandler>(&Owner::onOwner) : nullptr;
    }
    void onOwner(Node*) { record("owner", "onOwner"); }
};

// Hears completions, with the sequence running at that moment.
class Delegate : public Ref, public kilnbuilder::CCBAnimationManagerDelegate {
public:
    // The running sequence is read at the moment of completion. When a chained sequence has
    // already started, it is appended after ">", as in "delegate:A>B".
    void sequenceNamedCompleted(const char* name) override {
        const char* running = manager != nullptr ? manager->getRunningSequenceName() : nullptr;
        record("delegate", std::string(name) + (running != nullptr ? std::string(">") + running : ""));
        // Called after the record, so a test can act from inside a completion, for example by
        // taking the manager off the root.
        if (onCompleted) {
            onCompleted();
        }
    }
    // Not retained; set by a test only when the running sequence name is wanted.
    CCBAnimationManager* manager = nullptr;
    std::function<void()> onCompleted;
};

// target is 1 for the root and 2 for the owner; 3 is used as a target that is neither.
struct Key {
    float time;
    std::string name;
    int target;
};

struct Sound {
    float time;
    std::string file;
    float pitch, pan, gain;
};

// chained is the id of the sequence to start when this one ends (-1: none). Both chained and the
// document's autoplay refer to id.
struct Seq {
    std::string name;
    float duration;
    int id;
    int chained;
    std::vector<Key> callbacks;
    std::vector<Sound> sounds;
};

// A document of one root of `rootClass` with the given sequences; `autoplay`
// names the sequence that starts by itself (-1: none).
std::vector<uint8_t> channelDocument(const std::vector<Seq>& sequences, int autoplay, bool scriptControlled = false,
                                     const std::string& rootClass = "ResolverNode") {
    // The fields are written in the order the reader takes them. For each sequence: duration,
    // name, id and chained, then the callback count with its keys, then the sound count with its
    // keys. After all sequences come the autoplay id and one root with no properties and no
    // children.
    CcbiWriter w;
    w.scriptControlled = scriptControlled;
    w.u(static_cast<uint32_t>(sequences.size()));
    for (const Seq& seq : sequences) {
        // chained goes through s() so that -1 keeps its sign; ids and counts go through u().
        w.f(seq.duration).str(seq.name).u(static_cast<uint32_t>(seq.id)).s(seq.chained);
        w.u(static_cast<uint32_t>(seq.callbacks.size()));
        for (const Key& key : seq.callbacks) {
            w.f(key.time).str(key.name).u(static_cast<uint32_t>(key.target));
        }
        w.u(static_cast<uint32_t>(seq.sounds.size()));
        for (const Sound& sound : seq.sounds) {
            w.f(sound.time).str(sound.file).f(sound.pitch).f(sound.pan).f(sound.gain);
        }
    }
    w.s(autoplay);
    w.node(rootClass, 0, "", scriptControlled ? "Controller" : "").props(0, 0).children(0);
    return w.bytes();
}

class CCBAnimationChannels : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts with an empty call log and the clock at 0.
        g_calls.clear();
        g_now = 0;
        auto* loader = new ResolverNodeLoader();
        holder.library->registerNodeLoader("ResolverNode", loader);
        loader->release();
    }
    void TearDown() override { g_calls.clear(); }

    // Puts the root on the running scene (actions run on running nodes); the
    // frame that brings the scene in is not counted.
    void show(Node* root) {
        Scene* scene = Scene::create();
        scene->addChild(root);
        env.director()->runWithScene(scene);
        // This frame does not move g_now, so recorded times count from when a test starts its
        // sequence.
        env.step(0.1f);
    }
    // Steps the clock in tenths of a second up to `until`.
    void runUntil(float until) {
        // The 0.05 of slack absorbs float drift. From 0.4 with until 0.5, 0.45 < 0.5 steps once to
        // 0.5 and then stops. A clock sitting at 0.4999999 also stops, where a plain g_now < until
        // would take one step too many.
        while (g_now + 0.05f < until) {
            g_now += 0.1f;
            env.step(0.1f);
        }
    }

    // Members are destroyed in reverse order, so the reader holder goes before the pool and the
    // director environment.
    test::DirectorTestEnv env;
    AutoreleasePool pool{"ccbi"};
    test::ReaderHolder holder;
};

TEST_F(CCBAnimationChannels, CallbacksFireAtTheirTimesOnTheRootAndTheOwner) {
    auto* owner = new Owner();
    Seq run{"run", 2, 0, -1, {}, {}};
    // Two keys at one time run back to back; unresolved names, unknown
    // targets and keys past nothing are left out.
    run.callbacks = {{0.5f, "onHalf", 1}, {0.5f, "onOwner", 2}, {1.0f, "onMissing", 1},
                     {1.5f, "onLate", 1}, {1.5f, "onHalf", 3}, {1.7f, "onOwner", 1}};
    Node* root = holder.read(channelDocument({run}, 0), owner);
    ASSERT_NE(root, nullptr);
    show(root);
    // Anything recorded while the scene came in is dropped; only the run counts.
    g_calls.clear();
    holder.reader->getAnimationManager()->runAnimationsForSequenceNamed("run");
    runUntil(0.4f);
    EXPECT_TRUE(g_calls.empty());
    runUntil(2.5f);
    // Expected calls: the two keys at 0.5 in order, then onLate. onMissing, the key at 1.5 with
    // target 3, and the root's onOwner at 1.7 are expected to call nothing.
    std::vector<std::string> expected = {"root:onHalf@0.5", "owner:onOwner@0.5", "root:onLate@1.5"};
    // The first frame of a run may spend no time: one step of slack.
    std::vector<std::string> late = {"root:onHalf@0.6", "owner:onOwner@0.6", "root:onLate@1.6"};
    EXPECT_TRUE(g_calls == expected || g_calls == late) << ::testing::PrintToString(g_calls);
    EXPECT_EQ(holder.reader->getAnimationManager()->getLastCompletedSequenceName(), "run");
    // The used reader is released and replaced with a fresh one before the owner it calls is
    // released.
    holder.reader->release();
    holder.reader = new CCBReader();
    owner->release();
}

TEST_F(CCBAnimationChannels, ScriptControlledCallbacksRunTheStoredCallFunctions) {
    // Keys are named "target:name", so the two onEnd keys share "1:onEnd": there are three
    // keyframe callbacks, but one stored call-function serves both of them.
    Seq run{"run", 1, 3, -1, {{0.5f, "onEnd", 1}, {0.5f, "onFire", 2}, {0.8f, "onEnd", 1}}, {}};
    Node* root = holder.read(channelDocument({run}, -1, true, "CCNode"));
    ASSERT_NE(root, nullptr);
    CCBAnimationManager* manager = holder.reader->getAnimationManager();
    ValueVector keys = manager->getKeyframeCallbacks();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].asString(), "1:onEnd");
    EXPECT_EQ(keys[1].asString(), "2:onFire");
    // Only the key with a stored call-function calls; each key runs a clone.
    int made = 0;
    manager->setCallFunc(CallFunc::create([&]() { record("script", "onEnd"); }), "1:onEnd");
    manager->setCallFunc(CallFunc::create([&]() { ++made; }), "2:onFire");
    // Storing nullptr removes the call-function stored for "2:onFire", so made is expected to stay
    // 0.
    manager->setCallFunc(nullptr, "2:onFire");
    EXPECT_EQ(manager->getCallFunc("2:onFire"), nullptr);
    show(root);
    manager->runAnimationsForSequenceNamed("run");
    runUntil(1.5f);
    EXPECT_EQ(made, 0);
    ASSERT_EQ(g_calls.size(), 2u) << ::testing::PrintToString(g_calls);
    // One step of slack: the first frame of an action spends no time.
    EXPECT_NEAR(std::stof(g_calls[0].substr(g_calls[0].find('@') + 1)), 0.55f, 0.06f);
    EXPECT_NEAR(std::stof(g_calls[1].substr(g_calls[1].find('@') + 1)), 0.85f, 0.06f);
    // An empty channel, or none, gives no action.
    EXPECT_EQ(manager->actionForCallbackChannel(nullptr), nullptr);
    EXPECT_EQ(manager->actionForSoundChannel(kilnbuilder::CCBSequenceProperty::create()), nullptr);
}

TEST_F(CCBAnimationChannels, TheDelegateHearsOfASequenceAfterItsChainedOneStarted) {
    // A's key at its very end fires although the chain starts in that frame.
    Seq a{"A", 1, 0, 1, {{1.0f, "onLate", 1}}, {}};
    Seq b{"B", 0.5f, 1, -1, {}, {}};
    Seq c{"C", 1, 2, -1, {}, {}};
    Node* root = holder.read(channelDocument({a, b, c}, -1));
    ASSERT_NE(root, nullptr);
    CCBAnimationManager* manager = holder.reader->getAnimationManager();
    auto* delegate = new Delegate();
    delegate->manager = manager;
    manager->setDelegate(delegate);
    // Two references: the test's own and the one the manager takes in setDelegate. After the
    // release below, only the manager's is left.
    EXPECT_EQ(delegate->getReferenceCount(), 2u);
    delegate->release();
    show(root);

    manager->runAnimationsForSequenceNamed("A");
    runUntil(2.0f);
    // Expected: the root's key at A's end, then A completing with B already running, then B
    // completing 0.5 later.
    ASSERT_EQ(g_calls.size(), 3u) << ::testing::PrintToString(g_calls);
    EXPECT_EQ(g_calls[0].substr(0, g_calls[0].find('@')), "root:onLate");
    EXPECT_EQ(g_calls[1].substr(0, g_calls[1].find('@')), "delegate:A>B");
    EXPECT_EQ(g_calls[2].substr(0, g_calls[2].find('@')), "delegate:B");
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "B");

    // Another sequence started before A ends: A never completes.
    g_calls.clear();
    manager->runAnimationsForSequenceNamed("A");
    // The times here are relative to the current clock, which is already past 2.
    runUntil(g_now + 0.5f);
    manager->runAnimationsForSequenceNamed("C");
    runUntil(g_now + 0.8f);
    EXPECT_TRUE(g_calls.empty()) << ::testing::PrintToString(g_calls);
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "B");
    runUntil(g_now + 0.5f);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].substr(0, g_calls[0].find('@')), "delegate:C");

    // A name no sequence has stops what runs and starts nothing.
    manager->runAnimationsForSequenceNamed("A");
    test::LogCapture log;
    manager->runAnimationsForSequenceNamed("nothing");
    // The unknown name resolves to id -1; the log shows that the run was refused after the running
    // sequence had been stopped.
    EXPECT_TRUE(log.contains("CCBAnimationManager: no sequence -1 to run"));
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
    EXPECT_EQ(root->getNumberOfRunningActions(), 0);
}

// A 16-bit mono WAV of `frames` frames of a square wave.
void writeWav(const std::string& path, int frames) {
    std::vector<uint8_t> out;
    // Writes value little-endian in the given number of bytes. For example, put(22050, 4) writes
    // 0x22 0x56 0x00 0x00.
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    // Two bytes per frame: mono, 16-bit samples.
    uint32_t dataSize = static_cast<uint32_t>(frames) * 2;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put(36 + dataSize, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // A 16-byte fmt chunk: PCM (1), one channel, 22050 Hz, byte rate 44100 (22050 × 2), block
    // align 2, 16 bits.
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(22050, 4);
    put(44100, 4);
    put(2, 2);
    put(16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(dataSize, 4);
    for (int i = 0; i < frames; ++i) {
        // The sign flips every 20 frames. -8000 cast to uint16_t is its two's-complement form, so
        // the bytes read back as a signed sample.
        put(static_cast<uint16_t>((i / 20) % 2 ? 8000 : -8000), 2);
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
}

struct SourceState {
    bool playing;
    float pitch, gain, pan;
};

SourceState sourceState(unsigned int source) {
    SourceState state{};
    ALint playing = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &playing);
    state.playing = playing == AL_PLAYING;
    alGetSourcef(source, AL_PITCH, &state.pitch);
    alGetSourcef(source, AL_GAIN, &state.gain);
    float y = 0, z = 0;
    // The pan is read back as the x of the source's position.
    alGetSource3f(source, AL_POSITION, &state.pan, &y, &z);
    return state;
}

TEST_F(CCBAnimationChannels, SoundKeysPlayTheirEffectsAtTheirTimes) {
    char pattern[] = "/tmp/kiln-ccbsound-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    // Three seconds at 22050 Hz, so each sound is still playing when it is checked.
    writeWav(dir + "/hit.wav", 22050 * 3);
    FileUtils::getInstance()->setSearchPaths({dir + "/"});
    // Ending the engine first makes getInstance start one afresh. The test expects the first
    // played effect on source 0 and the next on source 1.
    KilnAudio::SimpleAudioEngine::end();
    KilnAudio::SimpleAudioEngine::getInstance();
    KilnAudio::CDSoundEngine* engine = KilnAudio::CDAudioManager::sharedManager()->soundEngine();
    ASSERT_NE(engine, nullptr);
    unsigned int first = engine->sourceIdAtIndex(0);
    unsigned int second = engine->sourceIdAtIndex(1);

    // The key at 1.0 names "hit", a name with no file behind it in dir; the key at 1.2 is expected
    // on the second source.
    Seq run{"run", 2, 0, -1, {}, {{0.3f, "hit.wav", 1.5f, -0.5f, 0.25f}, {1.0f, "hit", 1, 0, 1}, {1.2f, "hit.wav", 0.5f, 0.75f, 0.5f}}};
    Node* root = holder.read(channelDocument({run}, 0, false, "CCNode"));
    ASSERT_NE(root, nullptr);
    show(root);
    holder.reader->getAnimationManager()->runAnimationsForSequenceNamed("run");
    runUntil(0.2f);
    EXPECT_FALSE(sourceState(first).playing) << "nothing before the first key";
    runUntil(0.5f);
    SourceState played = sourceState(first);
    EXPECT_TRUE(played.playing);
    EXPECT_FLOAT_EQ(played.pitch, 1.5f);
    EXPECT_FLOAT_EQ(played.gain, 0.25f);
    EXPECT_FLOAT_EQ(played.pan, -0.5f);
    EXPECT_FALSE(sourceState(second).playing);
    // A file the engine cannot load is refused quietly; the next key plays.
    runUntil(1.4f);
    SourceState next = sourceState(second);
    EXPECT_TRUE(next.playing);
    EXPECT_FLOAT_EQ(next.pitch, 0.5f);
    EXPECT_FLOAT_EQ(next.gain, 0.5f);
    EXPECT_FLOAT_EQ(next.pan, 0.75f);

    // A copy of a sound key plays the same.
    auto* key = kilnbuilder::CCBSoundEffect::actionWithSoundFile("hit.wav", 2, 0.25f, 0.125f);
    // The clone is expected to keep the file, pitch, pan and gain of the key.
    auto* copy = key->clone();
    EXPECT_EQ(copy->getSoundFile(), "hit.wav");
    EXPECT_EQ(copy->getPitch(), 2);
    EXPECT_EQ(copy->getPan(), 0.25f);
    EXPECT_EQ(copy->getGain(), 0.125f);

    // Stops the audio and clears the search paths before the directory is removed, so later tests
    // do not look in it.
    KilnAudio::SimpleAudioEngine::end();
    FileUtils::getInstance()->setSearchPaths({});
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

TEST_F(CCBAnimationChannels, SwappingTheRootsManagerStopsItsTimeline) {
    Seq run{"run", 1, 0, 0, {{0.5f, "onHalf", 1}}, {}};
    Node* root = holder.read(channelDocument({run}, 0));
    ASSERT_NE(root, nullptr);
    // The manager is reached through the root's user object; it is the reader's own manager.
    auto* manager = static_cast<CCBAnimationManager*>(root->getUserObject());
    ASSERT_EQ(manager, holder.reader->getAnimationManager());
    auto* delegate = new Delegate();
    manager->setDelegate(delegate);
    // The root's user object is the manager's one holder now.
    holder.reader->release();
    holder.reader = new CCBReader();
    show(root);
    runUntil(0.2f);
    EXPECT_GT(root->getNumberOfRunningActions(), 0);
    EXPECT_EQ(delegate->getReferenceCount(), 2u);
    // Clearing the user object is expected to stop the root's actions and make the manager release
    // its delegate.
    root->setUserObject(nullptr);
    EXPECT_EQ(delegate->getReferenceCount(), 1u) << "the manager let go of its delegate";
    EXPECT_EQ(root->getNumberOfRunningActions(), 0);
    // The key at 0.5 never fires, and no completion is heard.
    runUntil(3.0f);
    EXPECT_TRUE(g_calls.empty()) << ::testing::PrintToString(g_calls);
    delegate->release();
}

TEST_F(CCBAnimationChannels, ADelegateMayDropTheManagerWhileTheChainGoesOn) {
    // "run" chains to itself; the delegate swaps the manager out on the first
    // completion, from inside it.
    Seq run{"run", 0.5f, 0, 0, {{0.2f, "onHalf", 1}}, {}};
    Node* root = holder.read(channelDocument({run}, 0));
    ASSERT_NE(root, nullptr);
    auto* manager = static_cast<CCBAnimationManager*>(root->getUserObject());
    auto* delegate = new Delegate();
    manager->setDelegate(delegate);
    // Runs inside sequenceNamedCompleted, so the manager is dropped while it is still reporting
    // the first completion.
    delegate->onCompleted = [root]() { root->setUserObject(nullptr); };
    holder.reader->release();
    holder.reader = new CCBReader();
    show(root);
    runUntil(2.0f);
    // Only one pass: the key at 0.2, then one completion. The self-chain never restarts once the
    // manager is gone.
    ASSERT_EQ(g_calls.size(), 2u) << ::testing::PrintToString(g_calls);
    EXPECT_EQ(g_calls[0].substr(0, g_calls[0].find('@')), "root:onHalf");
    EXPECT_EQ(g_calls[1].substr(0, g_calls[1].find('@')), "delegate:run");
    EXPECT_EQ(root->getNumberOfRunningActions(), 0);
    EXPECT_EQ(delegate->getReferenceCount(), 1u);
    delegate->release();
}

TEST_F(CCBAnimationChannels, AManagerThatOutlivesItsRootLeavesItAlone) {
    Seq run{"run", 1, 0, 0, {}, {}};
    {
        // The root's autoreleased objects belong to this pool, which drains at the end of the
        // block.
        AutoreleasePool inner("root");
        Node* root = holder.read(channelDocument({run}, 0));
        ASSERT_NE(root, nullptr);
        show(root);
        runUntil(0.3f);
        // Removed with cleanup: its actions stop, and the pool takes it.
        root->removeFromParent();
    }
    runUntil(0.6f);
    // The reader's manager goes after its root: nothing of the root is touched.
    holder.reader->release();
    holder.reader = new CCBReader();
    SUCCEED();
}

} // namespace
} // namespace kiln
