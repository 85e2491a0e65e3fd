/*
 * Tests the process-wide ObjectFactory. Constructing a TInfo record registers its creator, and the
 * first record under a name wins. Unknown names yield null without leaving a record. createObject
 * returns whatever the creator returned, whether the creator is a function pointer, a lambda or
 * missing.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/AutoreleasePool.h"
#include "core/ObjectFactory.h"
#include "core/Ref.h"

namespace kiln {
namespace {

class Widgetish : public Ref {
public:
    explicit Widgetish(int kind) : kind(kind) {}
    int kind;
};

// Each creator returns a fresh Widgetish already autoreleased, at count 1 with a pool entry.
Ref* createFirst() { return (new Widgetish(1))->autorelease(); }
Ref* createSecond() { return (new Widgetish(2))->autorelease(); }

TEST(ObjectFactoryTest, FirstRegistrationWinsAndUnknownNamesGiveNull) {
    // The factory lives for the process: fresh names keep repeated runs apart.
    static int run = 0;
    const std::string suffix = std::to_string(++run);
    const std::string widgetName = "FactoryTestWidget" + suffix;
    const std::string lateName = "FactoryTestLateName" + suffix;
    ObjectFactory* factory = ObjectFactory::getInstance();
    EXPECT_EQ(factory->createObject(lateName), nullptr);
    // The failed lookup leaves no record that would block the registration below.
    EXPECT_FALSE(factory->isRegistered(lateName));

    ObjectFactory::TInfo first(widgetName, &createFirst);
    // Registered under the same name after first, so it is ignored.
    ObjectFactory::TInfo second(widgetName, &createSecond);
    ObjectFactory::TInfo late(lateName, &createSecond);

    auto* made = dynamic_cast<Widgetish*>(factory->createObject(widgetName));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind, 1);
    // Returned as the creator made it: autoreleased, not retained again.
    EXPECT_EQ(made->getReferenceCount(), 1u);
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(made));

    auto* lateMade = dynamic_cast<Widgetish*>(factory->createObject(lateName));
    ASSERT_NE(lateMade, nullptr);
    EXPECT_EQ(lateMade->kind, 2);
    // Drains the pool so both created objects are freed before the next test.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(ObjectFactoryTest, FunctionObjectCreatorsAndEmptyRecords) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    int calls = 0;
    // The creator counts its calls and makes nothing, so the null result comes from the creator,
    // not from a failed lookup.
    ObjectFactory::TInfo byFunction("FactoryTestFunction", [&calls]() -> Ref* {
        ++calls;
        return nullptr;
    });
    EXPECT_EQ(factory->createObject("FactoryTestFunction"), nullptr);
    EXPECT_EQ(calls, 1);

    ObjectFactory::TInfo empty;
    // A record with a class name but no creator still counts as registered, yet creates nothing.
    empty._class = "FactoryTestEmpty";
    factory->registerType(empty);
    EXPECT_TRUE(factory->isRegistered("FactoryTestEmpty"));
    EXPECT_EQ(factory->createObject("FactoryTestEmpty"), nullptr);
}

}  // namespace
}  // namespace kiln
