#include <gtest/gtest.h>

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

Ref* createFirst() { return (new Widgetish(1))->autorelease(); }
Ref* createSecond() { return (new Widgetish(2))->autorelease(); }

TEST(ObjectFactoryTest, FirstRegistrationWinsAndUnknownNamesGiveNull) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    EXPECT_EQ(factory->createObject("FactoryTestLateName"), nullptr);

    ObjectFactory::TInfo first("FactoryTestWidget", &createFirst);
    ObjectFactory::TInfo second("FactoryTestWidget", &createSecond);
    ObjectFactory::TInfo late("FactoryTestLateName", &createSecond);

    auto* made = dynamic_cast<Widgetish*>(factory->createObject("FactoryTestWidget"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind, 1);
    // Returned as the creator made it: autoreleased, not retained again.
    EXPECT_EQ(made->getReferenceCount(), 1u);
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(made));

    auto* lateMade = dynamic_cast<Widgetish*>(factory->createObject("FactoryTestLateName"));
    ASSERT_NE(lateMade, nullptr);
    EXPECT_EQ(lateMade->kind, 2);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(ObjectFactoryTest, FunctionObjectCreatorsAndEmptyRecords) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    int calls = 0;
    ObjectFactory::TInfo byFunction("FactoryTestFunction", [&calls]() -> Ref* {
        ++calls;
        return nullptr;
    });
    EXPECT_EQ(factory->createObject("FactoryTestFunction"), nullptr);
    EXPECT_EQ(calls, 1);

    ObjectFactory::TInfo empty;
    empty._class = "FactoryTestEmpty";
    factory->registerType(empty);
    EXPECT_TRUE(factory->isRegistered("FactoryTestEmpty"));
    EXPECT_EQ(factory->createObject("FactoryTestEmpty"), nullptr);
}

}  // namespace
}  // namespace kiln
