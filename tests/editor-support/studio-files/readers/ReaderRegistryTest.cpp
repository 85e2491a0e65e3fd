/*
 * Registers the widget readers and then checks, through ObjectFactory, that each reader name gives
 * the same non-null object on every call and that the object implements both reader protocols. It
 * also checks that registering a second creator under a taken name leaves the first in place, and
 * that an unknown name gives null.
 */
#include <gtest/gtest.h>

#include "core/ObjectFactory.h"
#include "editor-support/studio-files/readers/ReaderRegistry.h"
#include "editor-support/studio-files/readers/WidgetReader.h"

namespace kiln {
namespace {

// Returns null, so if this creator ever replaced a registered one, the next lookup under that name
// would fail.
Ref* otherCreator() { return nullptr; }

TEST(ReaderRegistry, LooksUpSharedInstancesByNameAndKeepsFirstCreator) {
    kilnstudio::registerWidgetReaders();
    ObjectFactory* factory = ObjectFactory::getInstance();

    for (const char* name :
         {"WidgetReader", "ButtonReader", "ImageViewReader", "CheckBoxReader", "LoadingBarReader", "SliderReader"}) {
        SCOPED_TRACE(name);
        Ref* first = factory->createObject(name);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first, factory->createObject(name));
        EXPECT_NE(dynamic_cast<kilnstudio::WidgetReaderProtocol*>(first), nullptr);
        EXPECT_NE(dynamic_cast<kilnstudio::NodeReaderProtocol*>(first), nullptr);
        // A second creator under the same name leaves the first in place.
        ObjectFactory::TInfo again(name, &otherCreator);
        EXPECT_EQ(first, factory->createObject(name));
    }
    EXPECT_EQ(factory->createObject("NoSuchReader"), nullptr);
    EXPECT_EQ(kilnstudio::WidgetReader::getInstance(), factory->createObject("WidgetReader"));
}

} // namespace
} // namespace kiln
