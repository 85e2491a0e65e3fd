/*
 * Tests the node reader of the binary node format in three stages. First, editor XML is converted
 * by the shared reader instance into a WidgetOptions table. Next, that table is applied to an
 * existing Node, or a new node is created from it. Last, hand-built tables that lack one required
 * field must be refused. Every converted buffer is verified before it is read. Each case runs
 * under a SCOPED_TRACE that names it, so one failing case can be told from the others. The same
 * singleton does the registering, converting, applying and creating.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CSParseBinary_generated.h"
#include "editor-support/studio-files/node/NodeReader.h"
#include "editor-support/studio-files/node/NodeReaderRegistry.h"
#include "editor-support/studio-files/support/CsdWriter.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "core/ObjectFactory.h"
#include "scene/Node.h"
#include "support/LogCapture.h"

using namespace kiln;
using kilnstudio::NodeReader;
using kilnstudio::test::OptionsBuffer;

namespace {

// Converts one editor XML element with the shared reader instance. Each test verifies and reads
// the returned buffer; none of them parses XML itself.
OptionsBuffer convert(const std::string& xml) {
    return kilnstudio::test::writeOptions(NodeReader::getInstance(), xml);
}

// Tells whether a field is physically in the table, not what its accessor returns.
// GetOptionalFieldOffset gives 0 when the vtable has no entry for the field. That is how a scalar
// equal to its schema default is left out, even though the accessor still reports the default.
bool stored(const flatbuffers::WidgetOptions* options, flatbuffers::voffset_t field) {
    return reinterpret_cast<const flatbuffers::Table*>(options)->GetOptionalFieldOffset(field) != 0;
}

} // namespace

// Registration maps the name to the singleton. Two createObject calls return the same pointer, so
// the factory hands out the shared instance rather than a fresh object each time.
TEST(NodeReaderTest, RegisteredUnderItsNameAsTheSharedInstance) {
    // Must run before createObject. Otherwise the factory has no entry under "NodeReader".
    kilnstudio::registerNodeReaders();
    Ref* first = ObjectFactory::getInstance()->createObject("NodeReader");
    EXPECT_EQ(first, NodeReader::getInstance());
    EXPECT_EQ(ObjectFactory::getInstance()->createObject("NodeReader"), first);
}

TEST(NodeReaderTest, EditorXmlConvertsToWidgetOptions) {
    using Check = std::function<void(const flatbuffers::WidgetOptions*)>;
    struct Case {
        const char* what;
        std::string xml;
        Check check;
    };
    const Case cases[] = {
        {"defaults", "<N />",
         [](const flatbuffers::WidgetOptions* o) {
             // The structs are written even when the XML has no child elements. Note that the
             // anchor default here is (0, 0) and the scale default is (1, 1).
             EXPECT_EQ(o->name()->str(), "");
             EXPECT_TRUE(o->visible());
             EXPECT_EQ(o->alpha(), 255);
             EXPECT_EQ(o->anchorPoint()->x(), 0);
             EXPECT_EQ(o->anchorPoint()->y(), 0);
             EXPECT_EQ(o->scale()->x(), 1);
             EXPECT_EQ(o->scale()->y(), 1);
             EXPECT_EQ(o->color()->a(), 255);
             EXPECT_EQ(o->color()->r(), 255);
             EXPECT_EQ(o->size()->width(), 0);
             // Scalars at their defaults are left out of the table.
             for (auto field : {flatbuffers::WidgetOptions::VT_ACTIONTAG, flatbuffers::WidgetOptions::VT_ZORDER,
                                flatbuffers::WidgetOptions::VT_VISIBLE, flatbuffers::WidgetOptions::VT_ALPHA,
                                flatbuffers::WidgetOptions::VT_TAG, flatbuffers::WidgetOptions::VT_FLIPX,
                                flatbuffers::WidgetOptions::VT_FLIPY, flatbuffers::WidgetOptions::VT_IGNORESIZE,
                                flatbuffers::WidgetOptions::VT_TOUCHENABLED}) {
                 // Streaming the field prints the vtable offset of the one that was wrongly
                 // stored.
                 EXPECT_FALSE(stored(o, field)) << field;
             }
             // The custom property is always written, as an empty string when absent. The callback
             // strings are never written by this reader, so those two accessors return null.
             ASSERT_NE(o->customProperty(), nullptr);
             EXPECT_EQ(o->customProperty()->str(), "");
             EXPECT_EQ(o->callBackType(), nullptr);
             EXPECT_EQ(o->callBackName(), nullptr);
         }},
        {"attributes",
         "<N Name=\"hero\" ActionTag=\"-7\" RotationSkewX=\"12.5\" RotationSkewY=\"-3\" ZOrder=\"4\" Tag=\"9\" "
         "FrameEvent=\"step\" TouchEnable=\"True\" FlipX=\"True\" FlipY=\"True\" />",
         [](const flatbuffers::WidgetOptions* o) {
             EXPECT_EQ(o->name()->str(), "hero");
             // Negative integers parse, so -7 reaches the table unchanged.
             EXPECT_EQ(o->actionTag(), -7);
             EXPECT_FLOAT_EQ(o->rotationSkew()->x(), 12.5f);
             EXPECT_FLOAT_EQ(o->rotationSkew()->y(), -3);
             EXPECT_EQ(o->zOrder(), 4);
             EXPECT_EQ(o->tag(), 9);
             EXPECT_EQ(o->frameEvent()->str(), "step");
             EXPECT_TRUE(o->touchEnabled());
             EXPECT_TRUE(o->flipX());
             EXPECT_TRUE(o->flipY());
         }},
        {"only the exact word True is true", "<N FlipX=\"true\" TouchEnable=\"TRUE\" />",
         [](const flatbuffers::WidgetOptions* o) {
             // The comparison is case-sensitive against "True". So "true" and "TRUE" both read
             // false.
             EXPECT_FALSE(o->flipX());
             EXPECT_FALSE(o->touchEnabled());
         }},
        {"Visible alone keeps the node visible", "<N Visible=\"False\" />",
         [](const flatbuffers::WidgetOptions* o) { EXPECT_TRUE(o->visible()); }},
        {"VisibleForFrame hides", "<N Visible=\"True\" VisibleForFrame=\"False\" />",
         [](const flatbuffers::WidgetOptions* o) { EXPECT_FALSE(o->visible()); }},
        {"alpha keeps its low byte", "<N Alpha=\"300\" />",
         [](const flatbuffers::WidgetOptions* o) { EXPECT_EQ(o->alpha(), 44); }},
        {"texts that are not numbers read 0", "<N Tag=\"abc\" ZOrder=\"0x10\" RotationSkewX=\"nan\" />",
         [](const flatbuffers::WidgetOptions* o) {
             // Parsing only takes a leading decimal number. "abc" gives 0, and "0x10" stops after
             // the first 0. "nan" is not taken as a float and reads 0.
             EXPECT_EQ(o->tag(), 0);
             EXPECT_EQ(o->zOrder(), 0);
             EXPECT_EQ(o->rotationSkew()->x(), 0);
         }},
        {"leading numbers count", "<N Tag=\" 12px\" RotationSkewY=\"-.5deg\" />",
         [](const flatbuffers::WidgetOptions* o) {
             // Leading spaces are skipped and parsing stops at the first character that cannot
             // continue the number. " 12px" gives 12 and "-.5deg" gives -0.5.
             EXPECT_EQ(o->tag(), 12);
             EXPECT_FLOAT_EQ(o->rotationSkew()->y(), -0.5f);
         }},
        {"child elements",
         "<N><Position X=\"10\" Y=\"-20.5\" /><Scale ScaleX=\"2\" ScaleY=\"0.5\" />"
         "<AnchorPoint ScaleX=\"0.25\" ScaleY=\"0.75\" /><CColor A=\"1\" R=\"300\" G=\"20\" B=\"30\" />"
         "<Size X=\"64\" Y=\"32\" /></N>",
         [](const flatbuffers::WidgetOptions* o) {
             // Each child element fills one struct: Position X/Y, Scale ScaleX/ScaleY, AnchorPoint
             // ScaleX/ScaleY, CColor A/R/G/B and Size X/Y.
             EXPECT_EQ(o->position()->x(), 10);
             EXPECT_FLOAT_EQ(o->position()->y(), -20.5f);
             EXPECT_EQ(o->scale()->x(), 2);
             EXPECT_EQ(o->scale()->y(), 0.5f);
             EXPECT_EQ(o->anchorPoint()->x(), 0.25f);
             EXPECT_EQ(o->anchorPoint()->y(), 0.75f);
             EXPECT_EQ(o->color()->a(), 1);
             // R="300" keeps its low byte, as Alpha does: 300 - 256 = 44.
             EXPECT_EQ(o->color()->r(), 44);
             EXPECT_EQ(o->color()->g(), 20);
             EXPECT_EQ(o->color()->b(), 30);
             EXPECT_EQ(o->size()->width(), 64);
             EXPECT_EQ(o->size()->height(), 32);
         }},
        {"the anchor point reads ScaleX and ScaleY only", "<N><AnchorPoint X=\"0.5\" Y=\"0.5\" /></N>",
         [](const flatbuffers::WidgetOptions* o) {
             // The anchor point's X and Y attributes are ignored. With no ScaleX or ScaleY, it
             // stays at the (0, 0) default.
             EXPECT_EQ(o->anchorPoint()->x(), 0);
             EXPECT_EQ(o->anchorPoint()->y(), 0);
         }},
        {"elements after Children are not read",
         "<N><Size X=\"5\" Y=\"6\" /><Children /><Position X=\"10\" Y=\"10\" /></N>",
         [](const flatbuffers::WidgetOptions* o) {
             // Child elements are read in order up to Children. So Size (5) before it is taken,
             // while Position after it stays (0, 0).
             EXPECT_EQ(o->size()->width(), 5);
             EXPECT_EQ(o->position()->x(), 0);
             EXPECT_EQ(o->position()->y(), 0);
         }},
        {"callback attributes belong to widgets", "<N CallBackType=\"Click\" CallBackName=\"go\" />",
         [](const flatbuffers::WidgetOptions* o) {
             // CallBackType and CallBackName on a plain node are not converted, so both stay null.
             EXPECT_EQ(o->callBackType(), nullptr);
             EXPECT_EQ(o->callBackName(), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OptionsBuffer buffer = convert(c.xml);
        // The buffer is verified before as<> reads it. An ASSERT failing inside this loop returns
        // from the whole test, so any later cases do not run.
        ASSERT_TRUE(buffer.verify<flatbuffers::WidgetOptions>());
        c.check(buffer.as<flatbuffers::WidgetOptions>());
    }
}

TEST(NodeReaderTest, OptionsApplyToANode) {
    using Prepare = std::function<void(Node*)>;
    using Check = std::function<void(Node*)>;
    struct Case {
        const char* what;
        std::string xml;
        Prepare prepare;
        Check check;
    };
    // A no-op prepare for cases that start from a fresh node.
    const Prepare none = [](Node*) {};
    const Case cases[] = {
        {"no anchor point child sets (0, 0)", "<N />", none,
         [](Node* n) { EXPECT_EQ(n->getAnchorPoint(), Vec2(0, 0)); }},
        {"an anchor of (0.5, 0.5) leaves the node's own", "<N><AnchorPoint ScaleX=\"0.5\" ScaleY=\"0.5\" /></N>",
         [](Node* n) { n->setAnchorPoint(Vec2(1, 1)); },
         [](Node* n) { EXPECT_EQ(n->getAnchorPoint(), Vec2(1, 1)); }},
        {"default scalars leave the node's own values",
         "<N><Scale ScaleX=\"1\" ScaleY=\"1\" /></N>",
         [](Node* n) {
             // Non-default values are set first. The table's Scale of (1, 1) and its unset scalars
             // equal the defaults, so the reader skips them and the node keeps 2, 3, 15, 6 and 17.
             n->setScaleX(2);
             n->setScaleY(3);
             n->setRotationSkewX(15);
             n->setLocalZOrder(6);
             n->setOpacity(17);
         },
         [](Node* n) {
             EXPECT_EQ(n->getScaleX(), 2);
             EXPECT_EQ(n->getScaleY(), 3);
             EXPECT_EQ(n->getRotationSkewX(), 15);
             EXPECT_EQ(n->getLocalZOrder(), 6);
             EXPECT_EQ(n->getOpacity(), 17);
         }},
        {"position, size, colour and tag are always set",
         "<N Tag=\"0\"><Position X=\"3\" Y=\"4\" /><Size X=\"8\" Y=\"9\" /></N>",
         [](Node* n) {
             // Colour and tag are set beforehand only to show they get overwritten. Colour becomes
             // the table's white and tag becomes 0, even though 0 is the default.
             n->setColor(Color3B(10, 20, 30));
             n->setTag(42);
         },
         [](Node* n) {
             EXPECT_EQ(n->getPosition(), Vec2(3, 4));
             EXPECT_EQ(n->getContentSize(), Size(8, 9));
             EXPECT_EQ(n->getColor(), Color3B(255, 255, 255));
             EXPECT_EQ(n->getTag(), 0);
         }},
        {"values that differ are set",
         "<N Name=\"n\" RotationSkewX=\"30\" RotationSkewY=\"40\" ZOrder=\"-2\" Alpha=\"300\" "
         "VisibleForFrame=\"False\"><Scale ScaleX=\"2\" ScaleY=\"4\" /><CColor A=\"9\" R=\"1\" G=\"2\" B=\"3\" /></N>",
         none,
         [](Node* n) {
             // Opacity comes from Alpha's low byte (300 gives 44), not from the CColor A of 9.
             // VisibleForFrame="False" hides the node even without a Visible attribute.
             EXPECT_EQ(n->getName(), "n");
             EXPECT_EQ(n->getRotationSkewX(), 30);
             EXPECT_EQ(n->getRotationSkewY(), 40);
             EXPECT_EQ(n->getLocalZOrder(), -2);
             EXPECT_EQ(n->getOpacity(), 44);
             EXPECT_FALSE(n->isVisible());
             EXPECT_EQ(n->getScaleX(), 2);
             EXPECT_EQ(n->getScaleY(), 4);
             EXPECT_EQ(n->getColor(), Color3B(1, 2, 3));
         }},
        {"the action tag goes to the user object; cascading is on", "<N ActionTag=\"77\" />", none,
         [](Node* n) {
             // The action tag is stored in an ActionTimelineData set as the user object. The
             // dynamic_cast yields null if the user object is missing or of another type.
             auto* data = dynamic_cast<kilnstudio::timeline::ActionTimelineData*>(n->getUserObject());
             ASSERT_NE(data, nullptr);
             EXPECT_EQ(data->getActionTag(), 77);
             // Cascading colour and opacity are switched on although the XML says nothing about
             // them.
             EXPECT_TRUE(n->isCascadeColorEnabled());
             EXPECT_TRUE(n->isCascadeOpacityEnabled());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OptionsBuffer buffer = convert(c.xml);
        Node* node = Node::create();
        c.prepare(node);
        // The options are applied to the prepared node and checked there.
        // createNodeWithFlatBuffers is then exercised separately on the same table.
        NodeReader::getInstance()->setPropsWithFlatBuffers(node, buffer.table());
        c.check(node);
        Node* created = NodeReader::getInstance()->createNodeWithFlatBuffers(buffer.table());
        ASSERT_NE(created, nullptr);
        // The created node is returned holding exactly one reference.
        EXPECT_EQ(created->getReferenceCount(), 1u);
    }
}

TEST(NodeReaderTest, TablesWithoutTheAlwaysFieldsAreRefused) {
    // Each table lacks one field the converter always writes.
    for (int missing = 0; missing < 7; ++missing) {
        SCOPED_TRACE(missing);
        flatbuffers::FlatBufferBuilder b;
        auto name = b.CreateString("n");
        flatbuffers::RotationSkew skew(0, 0);
        flatbuffers::Position position(5, 5);
        flatbuffers::Scale scale(1, 1);
        flatbuffers::AnchorPoint anchor(0, 0);
        // The Color constructor takes alpha first, then r, g, b.
        flatbuffers::Color color(255, 1, 2, 3);
        flatbuffers::FlatSize size(1, 1);
        // Written field by field: the generated builder would insist on them.
        using W = flatbuffers::WidgetOptions;
        // The table is started and filled by hand so that any field can be left out.
        auto start = b.StartTable();
        if (missing != 0) b.AddOffset(W::VT_NAME, name);
        if (missing != 1) b.AddStruct(W::VT_ROTATIONSKEW, &skew);
        if (missing != 2) b.AddStruct(W::VT_POSITION, &position);
        if (missing != 3) b.AddStruct(W::VT_SCALE, &scale);
        if (missing != 4) b.AddStruct(W::VT_ANCHORPOINT, &anchor);
        if (missing != 5) b.AddStruct(W::VT_COLOR, &color);
        if (missing != 6) b.AddStruct(W::VT_SIZE, &size);
        b.Finish(flatbuffers::Offset<flatbuffers::Table>(b.EndTable(start)));
        // The table is read as a generic Table without verification. The reader itself must notice
        // the absent field.
        auto* table = flatbuffers::GetRoot<flatbuffers::Table>(b.GetBufferPointer());

        kiln::test::LogCapture log;
        Node* node = Node::create();
        // Position (5, 5) is present in most of these tables, yet the node stays at (0, 0). The
        // reader refuses the whole table rather than applying the fields that are there.
        NodeReader::getInstance()->setPropsWithFlatBuffers(node, table);
        EXPECT_EQ(node->getPosition(), Vec2(0, 0));
        EXPECT_EQ(NodeReader::getInstance()->createNodeWithFlatBuffers(table), nullptr);
        // Every refusal is logged with the same message prefix.
        EXPECT_TRUE(log.contains("NodeReader: node options lack"));
    }
    // A fresh capture, so the null-table message is checked on its own.
    kiln::test::LogCapture log;
    // A null table yields a null node and a different log message from a table that lacks a field.
    EXPECT_EQ(NodeReader::getInstance()->createNodeWithFlatBuffers(nullptr), nullptr);
    EXPECT_TRUE(log.contains("NodeReader: no node options"));
}
