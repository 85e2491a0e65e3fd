/*
 * Tests the default node loader library through the reader. Each registered class name must build
 * its node type, loaders must apply their own properties and pass unknown ones on, and a taken
 * name must keep its first loader. An owner receives named members and menu handlers, while
 * script-controlled documents collect outlets and callbacks instead. Nested documents are written
 * to a temporary directory and read through CCBFile placeholders. A self-including loop or a chain
 * past kMaxNestedDocuments leaves an empty placeholder and a log line.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "editor-support/builder/support/BuilderTestSupport.h"
#include "editor-support/builder/support/CcbiWriter.h"
#include "support/DirectorTestEnv.h"
#include "support/LogCapture.h"

#include "editor-support/builder/CCBAnimationManager.h"
#include "editor-support/builder/CCBFile.h"
#include "editor-support/builder/CCBInterfaces.h"
#include "editor-support/builder/CCBReader.h"
#include "editor-support/builder/NodeLoader.h"
#include "editor-support/builder/NodeLoaderLibrary.h"
#include "extensions/ControlButton.h"
#include "extensions/ScrollView.h"
#include "menus/Menu.h"
#include "particles/ParticleSystemQuad.h"
#include "ui/Scale9Sprite.h"
#include "menus/MenuItemImage.h"
#include "scene/Layer.h"
#include "scene/LayerColor.h"
#include "scene/LayerGradient.h"
#include "scene/Sprite.h"
#include "text/Label.h"

namespace kiln {
namespace {

using kilnbuilder::CCBReader;
using test::CcbiWriter;
using test::LogCapture;
using test::ReaderHolder;
using PT = CCBReader::PropertyType;

int pt(PT type) { return static_cast<int>(type); }

// Layers, sprites and labels need the director's services.
class NodeLoaderLibraryTest : public ::testing::Test {
protected:
    // Each test gets a director environment that is built before it and torn down after it.
    test::DirectorTestEnv env;
};

TEST_F(NodeLoaderLibraryTest, DefaultClassesBuildTheirNodes) {
    struct Case {
        const char* className;
        bool (*isRight)(Node*);
    };
    const Case cases[] = {
        {"CCNode", [](Node* n) { return n != nullptr; }},
        {"CCLayer", [](Node* n) { return dynamic_cast<Layer*>(n) != nullptr; }},
        {"CCLayerColor", [](Node* n) { return dynamic_cast<LayerColor*>(n) != nullptr; }},
        {"CCLayerGradient", [](Node* n) { return dynamic_cast<LayerGradient*>(n) != nullptr; }},
        {"CCSprite", [](Node* n) { return dynamic_cast<Sprite*>(n) != nullptr; }},
        {"CCLabelBMFont", [](Node* n) { return dynamic_cast<Label*>(n) != nullptr; }},
        {"CCLabelTTF", [](Node* n) { return dynamic_cast<Label*>(n) != nullptr; }},
        {"CCMenu", [](Node* n) { return dynamic_cast<Menu*>(n) != nullptr && n->getContentSize().equals(Size::ZERO); }},
        {"CCMenuItemImage", [](Node* n) { return dynamic_cast<MenuItemImage*>(n) != nullptr; }},
        {"CCScale9Sprite",
         [](Node* n) { return dynamic_cast<ui::Scale9Sprite*>(n) != nullptr && n->getAnchorPoint() == Vec2::ZERO; }},
        {"CCScrollView", [](Node* n) { return dynamic_cast<extension::ScrollView*>(n) != nullptr; }},
        {"CCControlButton", [](Node* n) { return dynamic_cast<extension::ControlButton*>(n) != nullptr; }},
        {"CCParticleSystemQuad", [](Node* n) { return dynamic_cast<ParticleSystemQuad*>(n) != nullptr; }},
        // A nested-document record naming no document stays a placeholder.
        {"CCBFile", [](Node* n) { return dynamic_cast<kilnbuilder::CCBFile*>(n) != nullptr; }},
    };
    // Each class is read as a bare record with no properties, so the checks see loader defaults,
    // such as a menu sized zero and a nine-slice sprite anchored at the origin.
    for (const auto& c : cases) {
        AutoreleasePool pool("ccbi");
        ReaderHolder holder;
        CcbiWriter w;
        w.noSequences().node(c.className).props(0, 0).children(0);
        Node* node = holder.read(w.bytes());
        EXPECT_TRUE(c.isRight(node)) << c.className;
    }
}

TEST_F(NodeLoaderLibraryTest, RegisteringATakenNameKeepsTheFirstLoader) {
    AutoreleasePool pool("ccbi");
    auto* library = kilnbuilder::NodeLoaderLibrary::newDefaultNodeLoaderLibrary();
    kilnbuilder::NodeLoader* sprite = library->getNodeLoader("CCSprite");
    ASSERT_NE(sprite, nullptr);
    auto* other = kilnbuilder::NodeLoader::loader();
    // other comes autoreleased from loader(), so a count of 1 afterwards means the library took no
    // reference to it.
    library->registerNodeLoader("CCSprite", other);
    EXPECT_EQ(library->getNodeLoader("CCSprite"), sprite);
    EXPECT_EQ(other->getReferenceCount(), 1u) << "the refused loader is not retained";
    EXPECT_EQ(library->getNodeLoader("CCNothing"), nullptr);
    // Unregistering removes the name, so the lookup falls back to null.
    library->unregisterNodeLoader("CCSprite");
    EXPECT_EQ(library->getNodeLoader("CCSprite"), nullptr);
}

TEST_F(NodeLoaderLibraryTest, LoadersApplyTheirOwnProperties) {
    struct Case {
        const char* what;
        const char* className;
        void (*write)(CcbiWriter&);
        bool (*check)(Node*);
    };
    const Case cases[] = {
        {"layer colour", "CCLayerColor",
         [](CcbiWriter& w) {
             w.props(3, 0);
             w.prop(pt(PT::COLOR3), "color").byte(10).byte(20).byte(30);
             w.prop(pt(PT::BYTE), "opacity").byte(99);
             // The two values 1 and 0 become the blend function's source and destination.
             w.prop(pt(PT::BLEND_MODE), "blendFunc").u(1).u(0);
         },
         [](Node* n) {
             auto* l = static_cast<LayerColor*>(n);
             return l->getColor() == Color3B(10, 20, 30) && l->getOpacity() == 99 && l->getBlendFunc().src == 1 &&
                    l->getBlendFunc().dst == 0;
         }},
        {"gradient", "CCLayerGradient",
         [](CcbiWriter& w) {
             w.props(2, 0);
             w.prop(pt(PT::COLOR3), "startColor").byte(1).byte(2).byte(3);
             w.prop(pt(PT::POINT), "vector").f(0).f(-1);
         },
         [](Node* n) {
             auto* g = static_cast<LayerGradient*>(n);
             return g->getStartColor() == Color3B(1, 2, 3) && g->getVector() == Vec2(0, -1);
         }},
        {"sprite", "CCSprite",
         [](CcbiWriter& w) {
             w.props(3, 0);
             // The two flip bytes set x then y; 0 leaves x unflipped and 3 flips y.
             w.prop(pt(PT::FLIP), "flip").byte(0).byte(3);
             w.prop(pt(PT::COLOR3), "color").byte(5).byte(6).byte(7);
             w.prop(pt(PT::SPRITEFRAME), "displayFrame").str("").str("");  // null: left alone
         },
         [](Node* n) {
             auto* s = static_cast<Sprite*>(n);
             return !s->isFlippedX() && s->isFlippedY() && s->getColor() == Color3B(5, 6, 7);
         }},
        {"system-font label", "CCLabelTTF",
         [](CcbiWriter& w) {
             w.props(6, 0);
             w.prop(pt(PT::TEXT), "string").str("Score");
             w.prop(pt(PT::FONT_TTF), "fontName").str("Sans");
             // The size is written as a float followed by a trailing integer 0, under which 24
             // arrives unchanged.
             w.prop(pt(PT::FLOAT_SCALE), "fontSize").fInt(24).u(0);
             // Horizontal 2 becomes RIGHT and vertical 1 becomes CENTER, as the check expects.
             w.prop(pt(PT::INTEGER_LABELED), "horizontalAlignment").s(2);
             w.prop(pt(PT::INTEGER_LABELED), "verticalAlignment").s(1);
             w.prop(pt(PT::SIZE), "dimensions").fInt(120).fInt(40).u(0);
         },
         [](Node* n) {
             auto* l = static_cast<Label*>(n);
             return l->getString() == "Score" && l->getSystemFontName() == "Sans" && l->getSystemFontSize() == 24 &&
                    l->getHorizontalAlignment() == TextHAlignment::RIGHT &&
                    l->getVerticalAlignment() == TextVAlignment::CENTER && l->getDimensions().equals(Size(120, 40));
         }},
        {"bitmap-font label text", "CCLabelBMFont",
         [](CcbiWriter& w) { w.props(1, 0).prop(pt(PT::TEXT), "string").str("12"); },
         [](Node* n) { return static_cast<Label*>(n)->getString() == "12"; }},
        {"menu item", "CCMenuItemImage",
         [](CcbiWriter& w) { w.props(1, 0).prop(pt(PT::CHECK), "isEnabled").byte(0); },
         [](Node* n) { return !static_cast<MenuItem*>(n)->isEnabled(); }},
        {"control button states", "CCControlButton",
         [](CcbiWriter& w) {
             w.props(4, 0);
             // The number after the bar picks the control state: 2 is checked as highlighted and 3
             // as disabled, while the normal state keeps an empty title.
             w.prop(pt(PT::STRING), "title|2").str("Pressed");
             w.prop(pt(PT::COLOR3), "titleColor|3").byte(9).byte(9).byte(9);
             w.prop(pt(PT::CHECK), "zoomOnTouchDown").byte(0);
             w.prop(pt(PT::CHECK), "enabled").byte(0);
         },
         [](Node* n) {
             using extension::Control;
             auto* b = static_cast<extension::ControlButton*>(n);
             return b->getTitleForState(Control::State::HIGHLIGHTED) == "Pressed" &&
                    b->getTitleForState(Control::State::NORMAL).empty() &&
                    b->getTitleColorForState(Control::State::DISABLED) == Color3B(9, 9, 9) &&
                    !b->getZoomOnTouchDown() && !b->isEnabled();
         }},
        {"scroll view", "CCScrollView",
         [](CcbiWriter& w) {
             w.props(3, 0);
             // For a scroll view, contentSize sets the view size and not the node's content size,
             // which the check confirms differ.
             w.prop(pt(PT::SIZE), "contentSize").fInt(200).fInt(100).u(0);
             w.prop(pt(PT::CHECK), "bounces").byte(0);
             // Direction 1 becomes VERTICAL.
             w.prop(pt(PT::INTEGER_LABELED), "direction").s(1);
         },
         [](Node* n) {
             auto* v = static_cast<extension::ScrollView*>(n);
             return v->getViewSize().equals(Size(200, 100)) && !n->getContentSize().equals(Size(200, 100)) &&
                    !v->isBounceable() && v->getDirection() == extension::ScrollView::Direction::VERTICAL;
         }},
        {"nine-slice sprite", "CCScale9Sprite",
         [](CcbiWriter& w) {
             w.props(3, 0);
             w.prop(pt(PT::SIZE), "contentSize").fInt(300).fInt(300).u(0);
             w.prop(pt(PT::SIZE), "preferedSize").fInt(40).fInt(30).u(0);
             w.prop(pt(PT::FLOAT), "insetLeft").fInt(6);
         },
         [](Node* n) {
             auto* s = static_cast<ui::Scale9Sprite*>(n);
             return s->getPreferredSize().equals(Size(40, 30)) && s->getInsetLeft() == 6;
         }},
        {"particles", "CCParticleSystemQuad",
         [](CcbiWriter& w) {
             w.props(5, 0);
             w.prop(pt(PT::INTEGER_LABELED), "emitterMode").s(1);
             // A value with variance is read as the value then its variance: radius 10 with
             // variance 2.
             w.prop(pt(PT::FLOAT_VAR), "startRadius").fInt(10).fInt(2);
             w.prop(pt(PT::INTEGER), "totalParticles").s(50);
             // Eight floats give the colour and then its variance, each as r, g, b, a, so the end
             // colour's g is 0.5 and the variance's a is 0.5.
             w.prop(pt(PT::COLOR4F_VAR), "endColor").f(1).f(0.5f).f(0).f(1).f(0).f(0).f(0).f(0.5f);
             w.prop(pt(PT::FLOAT_VAR), "life").fInt(3).f(1);
         },
         [](Node* n) {
             auto* p = static_cast<ParticleSystemQuad*>(n);
             return p->getEmitterMode() == ParticleSystem::Mode::RADIUS && p->getStartRadius() == 10 &&
                    p->getStartRadiusVar() == 2 && p->getTotalParticles() == 50 && p->getLife() == 3 &&
                    p->getLifeVar() == 1 && p->getEndColor().g == 0.5f && p->getEndColorVar().a == 0.5f;
         }},
        {"layer keeps base properties", "CCLayer",
         [](CcbiWriter& w) {
             w.props(2, 0);
             // The layer loader consumes isMouseEnabled without logging, and tag still reaches the
             // base node loader.
             w.prop(pt(PT::CHECK), "isMouseEnabled").byte(1);
             w.prop(pt(PT::INTEGER), "tag").s(4);
         },
         [](Node* n) { return n->getTag() == 4; }},
    };
    for (const auto& c : cases) {
        AutoreleasePool pool("ccbi");
        ReaderHolder holder;
        LogCapture log;
        CcbiWriter w;
        w.noSequences().node(c.className);
        c.write(w);
        w.children(0);
        Node* node = holder.read(w.bytes());
        ASSERT_NE(node, nullptr) << c.what;
        EXPECT_TRUE(c.check(node)) << c.what;
        // No property in any case may fall through as unexpected.
        EXPECT_FALSE(log.contains("Unexpected property")) << c.what;
    }
}

TEST_F(NodeLoaderLibraryTest, LabelsPassUnknownNamesToTheBase) {
    AutoreleasePool pool("ccbi");
    ReaderHolder holder;
    LogCapture log;
    CcbiWriter w;
    w.noSequences().node("CCLabelTTF").props(1, 0);
    // The label loader does not take wrapMode, so it is passed to the base loader, which logs it
    // while the read still succeeds.
    w.prop(pt(PT::INTEGER_LABELED), "wrapMode").s(1);
    w.children(0);
    ASSERT_NE(holder.read(w.bytes()), nullptr);
    EXPECT_TRUE(log.contains("Unexpected property: 'wrapMode'!"));
}

// An owner that takes named nodes and resolves a menu handler.
class Owner : public Ref, public kilnbuilder::CCBMemberVariableAssigner, public kilnbuilder::CCBSelectorResolver {
public:
    // Records each assignment as name=tag, so the test can see which nodes reached the owner.
    bool assignMemberVariable(Ref* target, const char* memberName, Node* node) override {
        EXPECT_EQ(target, this);
        assigned.push_back(std::string(memberName) + "=" + std::to_string(node->getTag()));
        return true;
    }
    kilnbuilder::MenuHandler resolveMenuItemSelector(Ref*, const char* selectorName) override {
        // Only onTap resolves; any other name returns null, leaving that item without a handler.
        return std::string(selectorName) == "onTap" ? static_cast<kilnbuilder::MenuHandler>(&Owner::onTap) : nullptr;
    }
    kilnbuilder::ControlHandler resolveControlSelector(Ref*, const char*) override { return nullptr; }
    void onTap(Ref*) { ++taps; }

    std::vector<std::string> assigned;
    int taps = 0;
};

TEST_F(NodeLoaderLibraryTest, MembersAndMenuHandlersBindToTheOwner) {
    AutoreleasePool pool("ccbi");
    ReaderHolder holder;
    auto* owner = new Owner();
    CcbiWriter w;
    w.noSequences().node("CCMenu").props(0, 0).children(3);
    // A member record with target 2 reaches the owner; the one with 3 below does not, as the
    // assigned list shows.
    w.node("CCMenuItemImage", 2, "playButton").props(2, 0);
    w.prop(pt(PT::INTEGER), "tag").s(7);
    // The block names onTap with target 2 and is resolved through the owner's resolver.
    w.prop(pt(PT::BLOCK), "block").str("onTap").u(2);
    w.children(0);
    w.node("CCNode", 3, "nobody").props(1, 0).prop(pt(PT::INTEGER), "tag").s(8).children(0);
    w.node("CCMenuItemImage").props(1, 0).prop(pt(PT::BLOCK), "block").str("onMissing").u(2).children(0);
    Node* menu = holder.read(w.bytes(), owner);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(owner->assigned, std::vector<std::string>{"playButton=7"});
    static_cast<MenuItem*>(menu->getChildren().at(0))->activate();
    // The third item named onMissing, which resolved to null, so activating it adds no tap.
    static_cast<MenuItem*>(menu->getChildren().at(2))->activate();
    EXPECT_EQ(owner->taps, 1);
    // The reader is swapped for a fresh one before the owner is released, so the holder's later
    // cleanup does not touch the reader that read with this owner.
    holder.reader->release();
    holder.reader = new CCBReader();
    owner->release();
}

TEST_F(NodeLoaderLibraryTest, ScriptControlledDocumentsCollectOutletsAndCallbacks) {
    AutoreleasePool pool("ccbi");
    ReaderHolder holder;
    CcbiWriter w;
    w.scriptControlled = true;
    // Outlets with target 1 go to the document's list and those with 2 or 3 to the owner's;
    // callbacks with target 1 go to the document and those with 2 to the owner.
    w.noSequences().node("CCNode", 0, "", "Main").props(0, 0).children(3);
    w.node("CCMenuItemImage", 1, "docOutlet").props(1, 0).prop(pt(PT::BLOCK), "block").str("onTap").u(1).children(0);
    w.node("CCNode", 2, "ownerOutlet").props(0, 0).children(0);
    w.node("CCMenuItemImage", 3, "alsoOwner").props(1, 0).prop(pt(PT::BLOCK), "block").str("onBuy").u(2).children(0);
    Node* root = holder.read(w.bytes());
    ASSERT_NE(root, nullptr);
    auto* manager = holder.reader->getAnimationManager();
    EXPECT_EQ(manager->getDocumentOutletNames(), ValueVector{Value("docOutlet")});
    EXPECT_EQ(manager->getDocumentCallbackNames(), ValueVector{Value("onTap")});
    EXPECT_EQ(manager->getDocumentCallbackControlEvents(), ValueVector{Value(1)});
    EXPECT_EQ(holder.reader->getOwnerOutletNames(), (ValueVector{Value("ownerOutlet"), Value("alsoOwner")}));
    EXPECT_EQ(holder.reader->getOwnerCallbackNames(), ValueVector{Value("onBuy")});
    // The owner callback's node is the third child, the item that named onBuy.
    EXPECT_EQ(holder.reader->getOwnerCallbackNodes().at(0), root->getChildren().at(2));
}

// Writes bytes under name in a temporary directory made on first use, and returns that directory
// with a trailing slash for use as a root path. If mkdtemp fails it falls back to /tmp; if the
// file cannot be opened, nothing is written and no error is reported.
std::string writeTempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The static initializer runs once, so every call shares one directory for the process.
    static std::string dir = [] {
        char pattern[] = "/tmp/ccbi-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    std::string path = dir + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return dir + "/";
}

TEST_F(NodeLoaderLibraryTest, NestedDocumentsTakeThePlaceholdersPlace) {
    CcbiWriter inner;
    // One ordinary property and one extra property that a placeholder may override.
    inner.noSequences().node("CCSprite").props(1, 1);
    inner.prop(pt(PT::POSITION), "position").f(50).f(50).u(4);  // percent of its container
    inner.prop(pt(PT::FLOAT), "speed").f(1);                    // extra: the outer may override it
    inner.children(0);
    std::string root = writeTempFile("sub.ccbi", inner.bytes());

    CcbiWriter outer;
    outer.noSequences().node("CCNode").props(1, 0).prop(pt(PT::SIZE), "contentSize").fInt(200).fInt(100).u(0);
    outer.children(1);
    // Four ordinary and two extra properties; each extra is applied only if the nested root
    // declared it.
    outer.node("CCBFile").props(4, 2);
    outer.prop(pt(PT::POSITION), "position").f(10).f(20).u(0);
    outer.prop(pt(PT::INTEGER), "tag").s(9);
    outer.prop(pt(PT::CHECK), "visible").byte(0);
    outer.prop(pt(PT::CCB_FILE), "ccbFile").str("sub.ccb");
    outer.prop(pt(PT::FLOAT), "speed").fInt(3);   // listed by the nested root: applied
    outer.prop(pt(PT::FLOAT), "power").fInt(5);   // not listed: read, not applied
    outer.children(0);

    AutoreleasePool pool("ccbi");
    ReaderHolder holder;
    // Nested file names are resolved under this directory.
    holder.reader->setCCBRootPath(root.c_str());
    Node* node = holder.read(outer.bytes());
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->getChildrenCount(), 1);
    Node* embedded = node->getChildren().at(0);
    ASSERT_NE(dynamic_cast<Sprite*>(embedded), nullptr);
    // Position and tag come from the placeholder, but its visible 0 does not carry over, as the
    // next check shows.
    EXPECT_EQ(embedded->getPosition(), Vec2(10, 20));
    EXPECT_EQ(embedded->getTag(), 9);
    EXPECT_TRUE(embedded->isVisible());
    // Only speed, which the nested root declared, is kept as a custom property, with the
    // placeholder's value 3.
    EXPECT_EQ(holder.library->getNodeLoader("CCBFile")->getCustomProperties(),
              (ValueMap{{"speed", Value(3.0f)}}));
    // Each document root ends with its own manager; the nested one was sized
    // by the placeholder's parent.
    auto* nestedManager = dynamic_cast<kilnbuilder::CCBAnimationManager*>(embedded->getUserObject());
    ASSERT_NE(nestedManager, nullptr);
    EXPECT_NE(nestedManager, holder.reader->getAnimationManager());
    // The nested manager's container is the outer root's 200 by 100 content size.
    EXPECT_EQ(nestedManager->getRootContainerSize(), Size(200, 100));
    EXPECT_EQ(node->getUserObject(), holder.reader->getAnimationManager());
}

// A document holding one placeholder that names `target` (no extension, as
// the editor writes it).
std::vector<uint8_t> placeholderDocument(const std::string& target) {
    CcbiWriter writer;
    writer.noSequences().node("CCNode").props(0, 0).children(1);
    writer.node("CCBFile").props(1, 0).prop(pt(PT::CCB_FILE), "ccbFile").str(target + ".ccb");
    writer.children(0);
    return writer.bytes();
}

// Documents that include themselves, directly or through others, and chains
// deeper than the limit: the placeholder that closes the loop (or goes too
// deep) stays empty with a log line; they used to recurse until the stack ran
// out.
TEST_F(NodeLoaderLibraryTest, NestedDocumentsThatLoopOrNestTooDeepAreLeftOut) {
    // The returned path ends with a slash, so appending a file name gives a full path.
    std::string dir = writeTempFile("self.ccbi", placeholderDocument("self"));
    writeTempFile("ping.ccbi", placeholderDocument("pong"));
    writeTempFile("pong.ccbi", placeholderDocument("ping"));
    // chain0 onward each include the next file, four more than the nesting limit allows, and the
    // last one is a plain sprite.
    const int chain = static_cast<int>(kilnbuilder::CCBReader::kMaxNestedDocuments) + 4;
    for (int i = 0; i < chain; ++i) {
        writeTempFile("chain" + std::to_string(i) + ".ccbi", placeholderDocument("chain" + std::to_string(i + 1)));
    }
    CcbiWriter leaf;
    leaf.noSequences().node("CCSprite").props(0, 0).children(0);
    writeTempFile("chain" + std::to_string(chain) + ".ccbi", leaf.bytes());
    // A two-file chain well inside the limit, used as a clean control and as the follow-up read.
    writeTempFile("short0.ccbi", placeholderDocument("short1"));
    writeTempFile("short1.ccbi", leaf.bytes());

    // Each nested document's root takes its placeholder's place; one left
    // out stays an empty placeholder.
    auto nestedDepth = [](Node* node) {
        int depth = 0;
        while (node != nullptr && node->getChildrenCount() == 1) {
            node = node->getChildren().at(0);
            if (dynamic_cast<kilnbuilder::CCBFile*>(node) != nullptr) {
                break;
            }
            ++depth;
        }
        return depth;
    };
    // self stops at once; ping reads pong, whose placeholder back to ping is refused; chain0 nests
    // one fewer than kMaxNestedDocuments because the first document counts toward the limit.
    struct Case {
        const char* file;
        int depth;  // documents read inside the first
        const char* logged;
    } cases[] = {
        {"self", 0, "self.ccbi\" includes itself"},
        {"ping", 1, "ping.ccbi\" includes itself"},
        {"chain0", static_cast<int>(kilnbuilder::CCBReader::kMaxNestedDocuments) - 1, "documents deep"},
        {"short0", 1, nullptr},
    };
    for (const Case& c : cases) {
        AutoreleasePool pool("ccbi");
        ReaderHolder holder;
        holder.reader->setCCBRootPath(dir.c_str());
        test::LogCapture log;
        // The name is passed without an extension, as placeholders write it.
        Node* node = holder.reader->readNodeGraphFromFile((dir + c.file).c_str());
        ASSERT_NE(node, nullptr) << c.file;
        EXPECT_EQ(nestedDepth(node), c.depth) << c.file;
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.contains(c.logged)) << c.file;
        } else {
            // A chain inside the limit must leave nothing out.
            EXPECT_FALSE(log.contains("left out")) << c.file;
        }
        // The reader is free for the next document.
        EXPECT_NE(holder.reader->readNodeGraphFromFile((dir + "short0").c_str()), nullptr) << c.file;
    }
}

} // namespace
} // namespace kiln
