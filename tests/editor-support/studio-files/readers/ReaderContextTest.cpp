/*
 * Checks ReaderContext's static state. resourceTypeFromXml turns an editor resource type text into
 * a number, and that number changes with its second argument and with an active ConversionScope in
 * simulator mode. ConversionScope objects nest, so when one ends, the enclosing scope's mode and
 * texture list apply again. Texture names added while no scope is open are kept nowhere.
 */
#include <gtest/gtest.h>

#include "editor-support/studio-files/readers/ReaderContext.h"

namespace kiln {
namespace {

using kilnstudio::ReaderContext;

TEST(ReaderContext, ResourceTypesFollowTheConversionsMode) {
    struct Row {
        const char* type;
        int normal;
        int simulator;
        int checkBox;
    };
    const Row rows[] = {{"Normal", 0, 0, 0},         {"Default", 0, 0, 0}, {"MarkedSubImage", 1, 0, 0},
                        {"PlistSubImage", 1, 1, 1}, {"normal", 1, 1, 1},  {"", 1, 1, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(ReaderContext::resourceTypeFromXml(row.type), row.normal);
        EXPECT_EQ(ReaderContext::resourceTypeFromXml(row.type, true), row.checkBox);
        // The scope is built inside the loop body, so it ends with each row and the next row's
        // first two checks again run outside simulator mode.
        ReaderContext::ConversionScope scope(true, nullptr);
        EXPECT_EQ(ReaderContext::resourceTypeFromXml(row.type), row.simulator);
    }
}

// A conversion's mode and texture list end with it, also when one
// conversion runs inside another; outside any, sheet names are dropped.
TEST(ReaderContext, ScopesRestoreTheOuterConversion) {
    flatbuffers::FlatBufferBuilder builder;
    ReaderContext::TextureList outer;
    ReaderContext::TextureList inner;
    ReaderContext::addTexture(&builder, "dropped.plist");
    {
        ReaderContext::ConversionScope a(true, &outer);
        ReaderContext::addTexture(&builder, "a.plist");
        {
            ReaderContext::ConversionScope b(false, &inner);
            EXPECT_FALSE(ReaderContext::isSimulatorMode());
            ReaderContext::addTexture(&builder, "b.plist");
        }
        EXPECT_TRUE(ReaderContext::isSimulatorMode());
        // With b gone this name goes to outer, so outer holds a.plist and c.plist while inner
        // holds only b.plist.
        ReaderContext::addTexture(&builder, "c.plist");
    }
    EXPECT_FALSE(ReaderContext::isSimulatorMode());
    EXPECT_EQ(outer.size(), 2u);
    EXPECT_EQ(inner.size(), 1u);
}

} // namespace
} // namespace kiln
