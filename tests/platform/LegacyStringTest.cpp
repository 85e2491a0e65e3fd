/*
 * Checks LegacyString's numeric and boolean readings, its creators, comparison and equality, and
 * how boxed values dispatch to a DataVisitor and clone themselves. The fixture's pool frees the
 * autoreleased objects the creators return at the end of each test.
 */
#include <gtest/gtest.h>

#include "core/AutoreleasePool.h"
#include "platform/DataVisitor.h"
#include "platform/LegacyArray.h"
#include "platform/LegacyBool.h"
#include "platform/LegacyDictionary.h"
#include "platform/LegacyDouble.h"
#include "platform/LegacyFloat.h"
#include "platform/LegacyInteger.h"
#include "platform/LegacyString.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace kiln {
namespace {

class LegacyStringTest : public ::testing::Test {
protected:
    AutoreleasePool pool{"LegacyStringTest"};
};

TEST_F(LegacyStringTest, NumberAndBoolReadings)
{
    struct Case {
        const char* text;
        int i;
        double d;
        bool b;
    };
    // In this table boolValue is false only for "", "0" and "false". "00", " 0" and "FALSE" read
    // as true, and so does text with no number, such as "abc".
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
    // intValue skips leading spaces and stops at the first non-digit, so "42abc" gives 42.
    // "99999999999" saturates at 2147483647 for the int and unsigned readings, while doubleValue
    // keeps the full value.
    for (const Case& c : cases) {
        LegacyString* s = LegacyString::create(c.text);
        EXPECT_EQ(c.i, s->intValue()) << c.text;
        EXPECT_EQ(static_cast<unsigned int>(c.i), s->uintValue()) << c.text;
        EXPECT_DOUBLE_EQ(c.d, s->doubleValue()) << c.text;
        EXPECT_FLOAT_EQ(static_cast<float>(c.d), s->floatValue()) << c.text;
        EXPECT_EQ(c.b, s->boolValue()) << c.text;
    }
}

TEST_F(LegacyStringTest, CreationComparisonAndEquality)
{
    const unsigned char bytes[] = {'a', 0, 'b'};
    // Bytes are read up to the first zero byte, so the string is "a" with length 1.
    LegacyString* fromData = LegacyString::createWithData(bytes, 3);
    ASSERT_NE(nullptr, fromData);
    EXPECT_STREQ("a", fromData->getCString());
    EXPECT_EQ(1, fromData->length());
    // Null data gives nullptr, while a length of zero gives an empty string.
    EXPECT_EQ(nullptr, LegacyString::createWithData(nullptr, 3));
    LegacyString* empty = LegacyString::createWithData(bytes, 0);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, empty->length());

    LegacyString* abc = LegacyString::create("abc");
    EXPECT_EQ(0, abc->compare("abc"));
    EXPECT_LT(abc->compare("abd"), 0);
    EXPECT_GT(abc->compare("ab"), 0);
    // The 0xff byte sorts above 'c', so bytes compare as unsigned values.
    EXPECT_LT(abc->compare("ab\xff"), 0);

    EXPECT_TRUE(abc->isEqual(LegacyString::create("abc")));
    EXPECT_FALSE(abc->isEqual(LegacyString::create("abcd")));
    EXPECT_FALSE(abc->isEqual(nullptr));
    // isEqual is false for null and for objects that are not LegacyString.
    EXPECT_FALSE(abc->isEqual(LegacyInteger::create(1)));

    LegacyString* copy = abc->clone();
    EXPECT_NE(abc, copy);
    EXPECT_TRUE(abc->isEqual(copy));
    // clone returns a new string that is autoreleased.
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(copy));

    EXPECT_STREQ("n=3 x", LegacyString::createWithFormat("n=%d %s", 3, "x")->getCString());

    char dir[] = "/tmp/kiln_string_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string path = std::string(dir) + "/t.txt";
    std::ofstream(path) << "file text";
    EXPECT_STREQ("file text", LegacyString::createWithContentsOfFile(path)->getCString());
    std::remove(path.c_str());
    rmdir(dir);
}

TEST_F(LegacyStringTest, BoxedValuesAndVisitorDispatch)
{
    // Recorder overrides only the bool, integer and string visits. Every other type reaches
    // visitObject through the DataVisitor base.
    struct Recorder : DataVisitor {
        std::string seen;
        void visitObject(const Ref*) override { seen += "object "; }
        void visit(const LegacyBool* p) override { seen += p->getValue() ? "bool:true " : "bool:false "; }
        void visit(const LegacyInteger* p) override { seen += "int:" + std::to_string(p->getValue()) + " "; }
        void visit(const LegacyString* p) override { seen += std::string("string:") + p->getCString() + " "; }
    } recorder;

    LegacyBool::create(true)->acceptVisitor(recorder);
    LegacyInteger::create(-4)->acceptVisitor(recorder);
    LegacyString::create("s")->acceptVisitor(recorder);
    LegacyDouble::create(1.5)->acceptVisitor(recorder); // falls back to visitObject
    LegacyArray::create()->acceptVisitor(recorder);
    LegacyDictionary::create()->acceptVisitor(recorder);
    EXPECT_EQ("bool:true int:-4 string:s object object object ", recorder.seen);

    // Each boxed type's clone keeps the stored value.
    EXPECT_DOUBLE_EQ(1.5, LegacyDouble::create(1.5)->clone()->getValue());
    EXPECT_FLOAT_EQ(2.5f, LegacyFloat::create(2.5f)->clone()->getValue());
    EXPECT_FALSE(LegacyBool::create(false)->clone()->getValue());
    EXPECT_EQ(9, LegacyInteger::create(9)->clone()->getValue());
}

} // namespace
} // namespace kiln
