// The binary walk of the node loader with probe readers of its own (the
// real readers have tests of their own): callbacks bound on the document
// root, containers, verification of the document and of each node's options,
// and truncated or byte-flipped files.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "core/ObjectFactory.h"
#include "NodeReaderOptions_generated.h"
#include "editor-support/studio-files/node/CSLoader.h"
#include "editor-support/studio-files/node/WidgetCallBackHandlerProtocol.h"
#include "editor-support/studio-files/readers/NodeReaderProtocol.h"
#include "editor-support/studio-files/support/NodeFileFixtures.h"
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "scene/SpriteFrameCache.h"
#include "support/LogCapture.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"

namespace kiln {
namespace {

namespace fb = test::nodebin;

// A button whose release a test can trigger.
class ProbeButton : public ui::Button {
public:
    // Two-step creation: a nothrow allocation, then init. On success the button joins the
    // autorelease pool and the caller gets it without owning a reference. If init fails, the
    // half-built object is deleted and null is returned.
    static ProbeButton* create() {
        auto* button = new (std::nothrow) ProbeButton();
        if (button && button->init()) {
            button->autorelease();
            return button;
        }
        delete button;
        return nullptr;
    }
    // Runs the same path that a finished touch takes, so a bound click or touch callback fires.
    // The tests expect a touch callback to record type 2 from it and an event callback to record
    // nothing.
    void release() { releaseUpEvent(); }
};

// A root that hands out callbacks by name and records what it was asked.
class ProbeHandler : public Node, public kilnstudio::WidgetCallBackHandlerProtocol {
public:
    // Same creation pattern as ProbeButton: nothrow allocation, init, then autorelease, or delete
    // and null if init fails.
    static ProbeHandler* create() {
        auto* node = new (std::nothrow) ProbeHandler();
        if (node && node->init()) {
            node->autorelease();
            return node;
        }
        delete node;
        return nullptr;
    }
    // Each lookup is logged in asked as kind:name before the name is matched. That lets a test
    // tell a lookup for an unknown name (logged, null returned) apart from no lookup at all
    // (nothing logged). Only onTouch yields a callback, and it appends touch plus the event type's
    // number to fired.
    ui::Widget::ccWidgetTouchCallback findTouchCallback(const std::string& name) override {
        asked.push_back("touch:" + name);
        if (name != "onTouch") {
            return nullptr;
        }
        return [this](Ref*, ui::Widget::TouchEventType type) { fired.push_back("touch" + std::to_string(int(type))); };
    }
    // Matches only onTap; the callback it returns appends click to fired.
    ui::Widget::ccWidgetClickCallback findClickCallback(const std::string& name) override {
        asked.push_back("click:" + name);
        if (name != "onTap") {
            return nullptr;
        }
        return [this](Ref*) { fired.push_back("click"); };
    }
    // Matches only onEvent; the callback appends event plus the event's number to fired.
    ui::Widget::ccWidgetEventCallback findEventCallback(const std::string& name) override {
        asked.push_back("event:" + name);
        if (name != "onEvent") {
            return nullptr;
        }
        return [this](Ref*, int event) { fired.push_back("event" + std::to_string(event)); };
    }
    std::vector<std::string> asked;
    std::vector<std::string> fired;
};

// One reader per probe kind: the node of its kind with the WidgetOptions'
// tag, position and callback texts.
template <class NodeT>
class ProbeReader : public Ref, public kilnstudio::NodeReaderProtocol {
public:
    // Returns one function-local static reader per template argument, so every factory record
    // naming the same NodeT gets the same object. ProbeReader<Node> serves both ProbeNodeReader
    // and UncheckedReader.
    static Ref* createInstance() {
        static ProbeReader reader;
        return &reader;
    }
    // Returns an empty offset; these probes build no options from editor XML.
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(const tinyxml2::XMLElement*,
                                                                         flatbuffers::FlatBufferBuilder*) override {
        return 0;
    }
    // The table is read as WidgetOptions with no check of its own; it relies on the verifier that
    // registerProbes attached to the reader's name. A missing callback string becomes an empty
    // text, so a node without a callback gets an empty type and name.
    void setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* table) override {
        const auto* options = reinterpret_cast<const flatbuffers::WidgetOptions*>(table);
        node->setTag(options->tag());
        node->setPosition(Vec2(options->position()->x(), options->position()->y()));
        if (auto* widget = dynamic_cast<ui::Widget*>(node)) {
            widget->setCallbackType(options->callBackType() ? options->callBackType()->str() : "");
            widget->setCallbackName(options->callBackName() ? options->callBackName()->str() : "");
        }
    }
    // The node's type comes from the reader's template argument through NodeT::create; the option
    // fields are then copied onto it.
    Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override {
        NodeT* node = NodeT::create();
        setPropsWithFlatBuffers(node, options);
        return node;
    }
};

// Constructing the static TInfo records makes each name known to the object factory. Static
// storage keeps the records alive after this call returns.
void registerProbes(CSLoader* loader) {
    static const ObjectFactory::TInfo probes[] = {
        {"ProbeNodeReader", &ProbeReader<Node>::createInstance},
        {"ProbeHandlerReader", &ProbeReader<ProbeHandler>::createInstance},
        {"ProbeButtonReader", &ProbeReader<ProbeButton>::createInstance},
        {"ProbeLayoutReader", &ProbeReader<ui::Layout>::createInstance},
        {"ProbePageViewReader", &ProbeReader<ui::PageView>::createInstance},
        {"ProbeListViewReader", &ProbeReader<ui::ListView>::createInstance},
        {"UncheckedReader", &ProbeReader<Node>::createInstance},
    };
    (void)probes;
    // Verifiers go on six names only. UncheckedReader is known to the factory but has no verifier,
    // and its entries are expected to be left out. A kind maps to its reader by appending Reader,
    // so the kind ProbeNode uses ProbeNodeReader.
    for (const char* name : {"ProbeNodeReader", "ProbeHandlerReader", "ProbeButtonReader", "ProbeLayoutReader",
                             "ProbePageViewReader", "ProbeListViewReader"}) {
        loader->registerOptionsVerifier(name, &kilnstudio::verifyOptionsTable<flatbuffers::WidgetOptions>);
    }
}

class CSLoaderBinaryTest : public ::testing::Test {
protected:
    // Destroys the loader singleton first, so verifiers and state from an earlier test are gone,
    // then registers the probes on the fresh instance.
    void SetUp() override {
        CSLoader::destroyInstance();
        registerProbes(CSLoader::getInstance());
    }
    // Destroying it again keeps this test's verifiers out of later tests.
    void TearDown() override { CSLoader::destroyInstance(); }

    using Tree = flatbuffers::Offset<flatbuffers::NodeTree>;
    // Writes the options and then the node entry into fbb. Children must already exist in the same
    // builder, and the nested calls ensure this because arguments are evaluated before the
    // enclosing call. When custom is given, it names the class that chooses the reader instead of
    // kind.
    Tree probe(const std::string& kind, fb::Props props, const std::vector<Tree>& children = {},
               const std::string& custom = "") {
        const auto options = fb::widgetOptions(fbb, props);
        return fb::node(fbb, kind, options.Union(), children, custom);
    }
    // Finishes a document around tree with no action, writes it to the temp folder and clears fbb.
    // After this call every earlier offset is void, and the next document starts from an empty
    // builder.
    std::string writeDocument(const std::string& name, Tree tree, const std::vector<std::string>& textures = {}) {
        const std::string path = folder.file(name);
        fb::writeBytes(path, fb::document(fbb, tree, 0, textures));
        fbb.Clear();
        return path;
    }

    test::SpriteSceneEnv sceneEnv;
    test::TempFolder folder;
    // Shared by probe and writeDocument; only one document is under construction at a time.
    flatbuffers::FlatBufferBuilder fbb;
};

// Each case builds a handler root (tag 1), then a plain node (tag 0 by default), then a button
// (tag 2). The button is therefore reached through getChildByTag(0) and then getChildByTag(2).
TEST_F(CSLoaderBinaryTest, CallbacksBindOnTheDocumentRootByType) {
    struct Case {
        const char* type;
        const char* name;
        bool bound;
        const char* fired;  // after a release of the button
    };
    const Case cases[] = {
        {"Click", "onTap", true, "click"},
        {"Touch", "onTouch", true, "touch2"},
        {"Event", "onEvent", true, ""},
        {"Click", "unknown", false, ""},
        {"Double", "onTap", false, ""},
        {"", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.name);
        fb::Props button;
        button.tag = 2;
        button.callBackType = c.type;
        button.callBackName = c.name;
        fb::Props root;
        root.tag = 1;
        root.callBackType = "Click";
        root.callBackName = "onTap";
        const std::string path =
            writeDocument("callbacks.csb", probe("ProbeHandler", root, {probe("ProbeNode", {}, {probe("ProbeButton", button)})}));
        Node* loaded = CSLoader::createNode(path);
        auto* handler = dynamic_cast<ProbeHandler*>(loaded);
        ASSERT_NE(handler, nullptr);
        auto* widget = dynamic_cast<ProbeButton*>(handler->getChildByTag(0)->getChildByTag(2));
        ASSERT_NE(widget, nullptr);
        widget->release();
        // A case records a fire only if it is bound and the release fires it. Event binds but
        // release fires nothing, so its expected list is empty, as in the unbound cases.
        EXPECT_EQ(handler->fired, c.bound && *c.fired ? std::vector<std::string>{c.fired} : std::vector<std::string>{});
        // The root is no widget here; when it is one, its own callbacks are
        // never bound (it is not the root yet when they are looked up).
        const bool askedAnything = !handler->asked.empty();
        // Lookups happen only for the three known types. Click with an unknown name is asked and
        // gets null; Double and the empty type ask nothing.
        EXPECT_EQ(askedAnything, std::string(c.type) == "Click" || std::string(c.type) == "Touch" ||
                                     std::string(c.type) == "Event");
    }
}

TEST_F(CSLoaderBinaryTest, TheRootIsClearedAfterEveryDocument) {
    fb::Props tap;
    tap.callBackType = "Click";
    tap.callBackName = "onTap";
    Node* first = CSLoader::createNode(writeDocument("first.csb", probe("ProbeHandler", {})));
    ASSERT_NE(first, nullptr);
    // Retained so it stays alive through the later loads and the check of its asked list; released
    // at the end of the test.
    first->retain();
    // A second document whose root hands out nothing: its button is not bound
    // to the first document's root.
    Node* second = CSLoader::createNode(writeDocument("second.csb", probe("ProbeNode", {}, {probe("ProbeButton", tap)})));
    ASSERT_NE(second, nullptr);
    // If the loader had kept the first root, the second document's onTap lookup would show up
    // here.
    EXPECT_TRUE(static_cast<ProbeHandler*>(first)->asked.empty());
    // A button as the first node is the root itself: its own callback is not
    // looked up anywhere.
    Node* buttonRoot = CSLoader::createNode(writeDocument("button.csb", probe("ProbeButton", tap)));
    ASSERT_NE(buttonRoot, nullptr);
    first->release();
}

TEST_F(CSLoaderBinaryTest, ANestedDocumentBindsOnItsOwnRootAndLeavesTheOuterOne) {
    fb::Props tap;
    tap.tag = 5;
    tap.callBackType = "Click";
    tap.callBackName = "onTap";
    // The nested document's root hands out nothing, so its button stays
    // unbound; the outer button after it still binds on the outer root.
    const std::string inner = writeDocument("inner.csb", probe("ProbeNode", {}, {probe("ProbeButton", tap)}));
    fb::Props projectProps;
    projectProps.tag = 4;
    // The project entry's options wrap the common widget options (tag 4) and the inner file's
    // path. They are built on fbb directly because they are not a bare WidgetOptions table.
    const auto common = fb::widgetOptions(fbb, projectProps);
    const auto project =
        fb::node(fbb, "ProjectNode", flatbuffers::CreateProjectNodeOptions(fbb, common, fbb.CreateString(inner)).Union());
    tap.tag = 6;
    Node* root = CSLoader::createNode(writeDocument("outer.csb", probe("ProbeHandler", {}, {project, probe("ProbeButton", tap)})));
    auto* handler = dynamic_cast<ProbeHandler*>(root);
    ASSERT_NE(handler, nullptr);
    // Exactly one lookup, the outer button's. The nested button's lookup went to the inner root,
    // which is not a handler.
    EXPECT_EQ(handler->asked, std::vector<std::string>{"click:onTap"});
    ASSERT_NE(root->getChildByTag(4), nullptr);
    auto* nestedButton = dynamic_cast<ProbeButton*>(root->getChildByTag(4)->getChildByTag(5));
    auto* outerButton = dynamic_cast<ProbeButton*>(root->getChildByTag(6));
    ASSERT_NE(nestedButton, nullptr);
    ASSERT_NE(outerButton, nullptr);
    nestedButton->release();
    EXPECT_TRUE(handler->fired.empty());
    outerButton->release();
    EXPECT_EQ(handler->fired, std::vector<std::string>{"click"});
}

// Expected results: the page view keeps only its layout child as a page (1 of 3), and the list
// view keeps its two widget children as items but not the plain node. The tagged plain node keeps
// its plain child.
TEST_F(CSLoaderBinaryTest, ContainersKeepTheirKindOfChildren) {
    fb::Props tagged;
    tagged.tag = 3;
    const std::string path = writeDocument(
        "containers.csb",
        probe("ProbeNode", {},
              {probe("ProbePageView", {}, {probe("ProbeLayout", {}), probe("ProbeNode", {}), probe("ProbeButton", {})}),
               probe("ProbeListView", {}, {probe("ProbeButton", {}), probe("ProbeNode", {}), probe("ProbeLayout", {})}),
               probe("ProbeNode", tagged, {probe("ProbeNode", {})})}));
    Node* root = CSLoader::createNode(path);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 3);
    auto* pages = dynamic_cast<ui::PageView*>(root->getChildren().at(0));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->getPages().size(), 1);
    auto* list = dynamic_cast<ui::ListView*>(root->getChildren().at(1));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getItems().size(), 2);
    EXPECT_EQ(root->getChildByTag(3)->getChildrenCount(), 1);
}

TEST_F(CSLoaderBinaryTest, EntriesWithoutAReaderOrVerifierAreLeftOutWithTheirChildren) {
    fb::Props kept;
    kept.tag = 7;
    fb::Props custom;
    custom.tag = 8;
    const std::string path = writeDocument(
        "unknown.csb",
        probe("ProbeNode", {},
              {probe("Nothing", {}, {probe("ProbeNode", kept)}), probe("Unchecked", {}), probe("ProbeNode", kept),
               // The custom class name chooses the reader.
               probe("Nothing", custom, {}, "ProbeButton")}),
        {"absent.plist"});
    test::LogCapture logs;
    // The listed sprite sheet does not exist, and loading goes on without it.
    Node* root = CSLoader::createNode(path);
    ASSERT_NE(root, nullptr);
    // Four entries give two children. Nothing (no reader) is dropped together with its tag-7
    // child, and Unchecked (reader but no verifier) is dropped too. That leaves the second tag-7
    // node and the button picked by its custom class name.
    ASSERT_EQ(root->getChildrenCount(), 2);
    EXPECT_EQ(root->getChildren().at(0)->getTag(), 7);
    EXPECT_NE(dynamic_cast<ui::Button*>(root->getChildByTag(8)), nullptr);
    EXPECT_TRUE(logs.contains("no options verifier for \"NothingReader\""));
    EXPECT_TRUE(logs.contains("no options verifier for \"UncheckedReader\""));
}

TEST_F(CSLoaderBinaryTest, DocumentsAndOptionsThatFailVerificationGiveNull) {
    test::LogCapture logs;
    // Options that are not WidgetOptions: an empty table lacks the fields
    // WidgetOptions must carry.
    const auto empty = flatbuffers::CreateOptionsData(fbb);
    // This one bad child is enough to make the whole load fail, not just its own entry.
    const std::string badOptions =
        writeDocument("badoptions.csb", probe("ProbeNode", {}, {fb::node(fbb, "ProbeNode", empty.Union())}));
    EXPECT_EQ(CSLoader::createNode(badOptions), nullptr);
    EXPECT_TRUE(logs.contains("fail verification"));

    // A document without a tree, an empty file and text.
    fb::writeBytes(folder.file("notree.csb"), fb::document(fbb, 0));
    fbb.Clear();
    test::writeText(folder.file("empty.csb"), "");
    // JSON text under a .csb name is read as binary and fails as well.
    test::writeText(folder.file("text.csb"), "{\"nodeTree\": {}}");
    for (const char* name : {"notree.csb", "empty.csb", "text.csb"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CSLoader::createNode(folder.file(name)), nullptr);
    }
    // Only one of the three loads needs to produce this line.
    EXPECT_TRUE(logs.contains("no node tree"));
}

// Every truncation and a flip of every byte of a small document: null or a
// node, never a crash or a read past the data (run under the sanitizers).
TEST_F(CSLoaderBinaryTest, TruncatedAndFlippedDocumentsNeverCrash) {
    fb::Props tap;
    tap.tag = 4;
    tap.callBackType = "Click";
    tap.callBackName = "onTap";
    const auto position = flatbuffers::Position(1, 2);
    const auto frame = flatbuffers::CreateFrame(fbb, 0, 0, 0, 0, 0,
                                                flatbuffers::CreateTimeLinePointFrame(fbb, 3, true, &position));
    const auto timeline = flatbuffers::CreateTimeLine(fbb, fbb.CreateString("PositionFrame"), 4,
                                                      fbb.CreateVector(std::vector<flatbuffers::Offset<flatbuffers::Frame>>{frame}));
    const auto action = flatbuffers::CreateNodeAction(fbb, 10, 1, fbb.CreateVector(std::vector<flatbuffers::Offset<flatbuffers::TimeLine>>{timeline}));
    const auto tree = probe("ProbeHandler", {}, {probe("ProbePageView", {}, {probe("ProbeLayout", {})}), probe("ProbeButton", tap)});
    // The action has one position timeline, so the damaged bytes reach the timeline reader as well
    // as the node reader.
    const std::vector<uint8_t> good = fb::document(fbb, tree, action);
    // The intact document must verify, so every failure in the loops comes from the damage.
    ASSERT_TRUE(kilnstudio::verifyNodeFileBuffer(good.data(), good.size()));
    CSLoader* loader = CSLoader::getInstance();
    auto* cache = kilnstudio::timeline::ActionTimelineCache::getInstance();
    int loaded = 0;
    for (size_t cut = 0; cut < good.size(); ++cut) {
        // Prefixes of 0 up to size-1 bytes. Each must give null from both readers, since a cut
        // buffer cannot pass verification.
        const std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(cut));
        EXPECT_EQ(loader->nodeWithFlatBuffersData(bytes.data(), bytes.size(), false), nullptr) << cut;
        EXPECT_EQ(cache->createActionWithFlatBuffersData(bytes.data(), bytes.size()), nullptr) << cut;
    }
    for (size_t at = 0; at < good.size(); ++at) {
        // Flips the lowest bit, the highest bit and every bit of each byte in turn: three loads
        // per byte.
        for (uint8_t mask : {0x01, 0x80, 0xff}) {
            std::vector<uint8_t> bytes = good;
            bytes[at] ^= mask;
            if (loader->nodeWithFlatBuffersData(bytes.data(), bytes.size(), false)) {
                ++loaded;
            }
            // The action's result goes unchecked; only the read itself must not crash.
            cache->createActionWithFlatBuffersData(bytes.data(), bytes.size());
        }
    }
    // Flips inside values (positions, tags) still load.
    EXPECT_GT(loaded, 0);
}

} // namespace
} // namespace kiln
