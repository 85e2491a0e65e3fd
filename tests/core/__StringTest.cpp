/*
 * Exercises __String and the other boxed values: reading text as numbers and a bool, building
 * strings from bytes, formats and files, comparing and cloning them, and visitor dispatch. The
 * notification test runs without the fixture and tears down the shared center itself, so later
 * tests start with none.
 */
#include <gtest/gtest.h>

#include "core/AutoreleasePool.h"
#include "core/DataVisitor.h"
#include "core/__Array.h"
#include "core/__Bool.h"
#include "core/__Dictionary.h"
#include "core/__Double.h"
#include "core/__Float.h"
#include "core/__Integer.h"
#include "core/__NotificationCenter.h"
#include "core/__String.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace kiln {
namespace {

class __StringTest : public ::testing::Test {
protected:
    // Gives each fixture test an autorelease pool for its whole run; the clone check looks for its
    // result among the live pools.
    AutoreleasePool pool{"__StringTest"};
};

TEST_F(__StringTest, NumberAndBoolReadings)
{
    struct Case {
        const char* text;
        int i;
        double d;
        bool b;
    };
    // Numbers come from leading digits after leading blanks, so "42abc" is 42, "  -7" is -7 and
    // "abc" is 0. boolValue is false only for "", "0" and "false", so "00", " 0" and upper-case
    // "FALSE" read true. "99999999999" overflows int, so intValue stops at 2147483647 while
    // doubleValue keeps it whole.
    const Case cases[] = {
        {"", 0, 0.0, false},
        {"42abc", 42, 42.0, true},
        {"  -7", -7, -7.0, true},
        {"abc", 0, 0.0, true},
        {"0", 0, 0.0, false},
        {"false", 0, 0.0, false},
        {"00", 0, 0.0, true},
        {"FALSE", 0, 0.0, true},
        {" 0", 0, 0.0, true},
        {"2.123456789", 2, 2.1234567, true},
        {"99999999999", 2147483647, 99999999999.0, true},
    };
    for (const Case& c : cases) {
        __String* s = __String::create(c.text);
        EXPECT_EQ(c.i, s->intValue()) << c.text;
        // uintValue must match intValue's result cast to unsigned, so the overflow row also
        // expects 2147483647.
        EXPECT_EQ(static_cast<unsigned int>(c.i), s->uintValue()) << c.text;
        EXPECT_DOUBLE_EQ(c.d, s->doubleValue()) << c.text;
        EXPECT_FLOAT_EQ(static_cast<float>(c.d), s->floatValue()) << c.text;
        EXPECT_EQ(c.b, s->boolValue()) << c.text;
    }
}

TEST_F(__StringTest, CreationComparisonAndEquality)
{
    const unsigned char bytes[] = {'a', 0, 'b'};
    // Three bytes are given, but the C string ends at the embedded zero, so length is 1.
    __String* fromData = __String::createWithData(bytes, 3);
    ASSERT_NE(nullptr, fromData);
    EXPECT_STREQ("a", fromData->getCString());
    EXPECT_EQ(1, fromData->length());
    EXPECT_EQ(nullptr, __String::createWithData(nullptr, 3));
    __String* empty = __String::createWithData(bytes, 0);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, empty->length());

    __String* abc = __String::create("abc");
    EXPECT_EQ(0, abc->compare("abc"));
    EXPECT_LT(abc->compare("abd"), 0);
    EXPECT_GT(abc->compare("ab"), 0);
    // A negative result means bytes are compared as unsigned: 'c' sorts below 0xff, which as a
    // signed char would sort first.
    EXPECT_LT(abc->compare("ab\xff"), 0);

    EXPECT_TRUE(abc->isEqual(__String::create("abc")));
    EXPECT_FALSE(abc->isEqual(__String::create("abcd")));
    EXPECT_FALSE(abc->isEqual(nullptr));
    // isEqual is false for null and for another boxed type, not only for different text.
    EXPECT_FALSE(abc->isEqual(__Integer::create(1)));

    __String* copy = abc->clone();
    EXPECT_NE(abc, copy);
    EXPECT_TRUE(abc->isEqual(copy));
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(copy));

    EXPECT_STREQ("n=3 x", __String::createWithFormat("n=%d %s", 3, "x")->getCString());

    // mkdtemp fills in the Xs with a unique name; the file and folder are removed afterwards so
    // reruns don't collide.
    char dir[] = "/tmp/kiln_string_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string path = std::string(dir) + "/t.txt";
    std::ofstream(path) << "file text";
    EXPECT_STREQ("file text", __String::createWithContentsOfFile(path)->getCString());
    std::remove(path.c_str());
    rmdir(dir);
}

TEST_F(__StringTest, BoxedValuesAndVisitorDispatch)
{
    // Recorder overrides only the __Bool, __Integer and __String overloads; the expected text
    // shows __Double, __Array and __Dictionary all reaching visitObject.
    struct Recorder : DataVisitor {
        std::string seen;
        void visitObject(const Ref*) override { seen += "object "; }
        void visit(const __Bool* p) override { seen += p->getValue() ? "bool:true " : "bool:false "; }
        void visit(const __Integer* p) override { seen += "int:" + std::to_string(p->getValue()) + " "; }
        void visit(const __String* p) override { seen += std::string("string:") + p->getCString() + " "; }
    } recorder;

    __Bool::create(true)->acceptVisitor(recorder);
    __Integer::create(-4)->acceptVisitor(recorder);
    __String::create("s")->acceptVisitor(recorder);
    __Double::create(1.5)->acceptVisitor(recorder); // falls back to visitObject
    __Array::create()->acceptVisitor(recorder);
    __Dictionary::create()->acceptVisitor(recorder);
    EXPECT_EQ("bool:true int:-4 string:s object object object ", recorder.seen);

    EXPECT_DOUBLE_EQ(1.5, __Double::create(1.5)->clone()->getValue());
    EXPECT_FLOAT_EQ(2.5f, __Float::create(2.5f)->clone()->getValue());
    EXPECT_FALSE(__Bool::create(false)->clone()->getValue());
    EXPECT_EQ(9, __Integer::create(9)->clone()->getValue());
}

// The lookup returns the handler of the first observer registered under a name, and 0 for an
// unknown or empty name.
TEST(__NotificationCenterTest, FindsTheFirstHandlerByName)
{
    __NotificationCenter* center = __NotificationCenter::getInstance();
    EXPECT_EQ(0, center->getObserverHandlerByName("tick"));
    center->registerScriptObserver(nullptr, 11, "tick");
    center->registerScriptObserver(nullptr, 12, "tick");
    center->registerScriptObserver(nullptr, 13, "tock");
    EXPECT_EQ(11, center->getObserverHandlerByName("tick"));
    EXPECT_EQ(13, center->getObserverHandlerByName("tock"));
    EXPECT_EQ(0, center->getObserverHandlerByName(""));
    EXPECT_EQ(0, center->getObserverHandlerByName("other"));
    // Unregistering by name removes both tick observers, 11 and 12.
    center->unregisterScriptObserver(nullptr, "tick");
    EXPECT_EQ(0, center->getObserverHandlerByName("tick"));
    // Destroying the shared center drops its observers, so the fresh instance no longer knows
    // tock. The final destroyInstance keeps that new instance from leaking into later tests.
    __NotificationCenter::destroyInstance();
    EXPECT_EQ(0, __NotificationCenter::getInstance()->getObserverHandlerByName("tock"));
    __NotificationCenter::destroyInstance();
}

} // namespace
} // namespace kiln
