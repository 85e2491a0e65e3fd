/*
 * Checks the tagged value type, which holds nothing, a scalar, a string, a vector or one of two
 * map kinds. The tests cover its kind codes, the conversion table between kinds, clamping of
 * out-of-range numbers, deep copies and moves, aliasing during assignment, reset, wrong-kind
 * container access and the indented description text. Several tests compare a container's address
 * before and after a copy, move or assignment to see whether the holder was reused or handed over.
 * Const reads of the wrong kind return the shared ValueVectorNull, ValueMapNull and
 * ValueMapIntKeyNull.
 */
#include <gtest/gtest.h>

#include "core/Value.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace kiln {
namespace {

using Type = Value::Type;

TEST(ValueTest, ConstructorsSetKindAndCodes)
{
    struct Case {
        Value value;
        Type type;
        int code;
    };
    // The integer codes of Type run from 0 for NONE to 9 for INT_KEY_MAP in declaration order.
    // Both char pointers and std::string produce STRING.
    const Case cases[] = {
        {Value(), Type::NONE, 0},
        {Value(static_cast<unsigned char>(7)), Type::BYTE, 1},
        {Value(7), Type::INTEGER, 2},
        {Value(7.5f), Type::FLOAT, 3},
        {Value(7.5), Type::DOUBLE, 4},
        {Value(true), Type::BOOLEAN, 5},
        {Value("text"), Type::STRING, 6},
        {Value(std::string("text")), Type::STRING, 6},
        {Value(ValueVector{Value(1)}), Type::VECTOR, 7},
        {Value(ValueMap{{"a", Value(1)}}), Type::MAP, 8},
        {Value(ValueMapIntKey{{1, Value(1)}}), Type::INT_KEY_MAP, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.type, c.value.getType());
        EXPECT_EQ(c.code, static_cast<int>(c.value.getType()));
    }

    const char* nullText = nullptr;
    // A null char pointer still yields a STRING, which holds the empty string.
    Value fromNull(nullText);
    EXPECT_EQ(Type::STRING, fromNull.getType());
    EXPECT_EQ("", fromNull.asString());

    EXPECT_EQ(Type::NONE, Value::Null.getType());
    EXPECT_TRUE(ValueVectorNull.empty());
    EXPECT_TRUE(ValueMapNull.empty());
    EXPECT_TRUE(ValueMapIntKeyNull.empty());
}

TEST(ValueTest, ScalarConversionsFollowTheTable)
{
    struct Case {
        const char* label;
        Value value;
        unsigned char asByte;
        int asInt;
        double asDouble;
        bool asBool;
        std::string asString;
    };
    // Containers and NONE convert to zero, false and an empty string. Byte conversion keeps the
    // low eight bits of the integer, so 300 gives 44 and -12 gives 244. Floats truncate toward
    // zero first, so -3.9 gives -3 and then 253.
    const Case cases[] = {
        {"none", Value(), 0, 0, 0.0, false, ""},
        {"vector", Value(ValueVector{Value(5)}), 0, 0, 0.0, false, ""},
        {"map", Value(ValueMap{{"a", Value(5)}}), 0, 0, 0.0, false, ""},
        {"int map", Value(ValueMapIntKey{{1, Value(5)}}), 0, 0, 0.0, false, ""},
        {"byte 65", Value(static_cast<unsigned char>(65)), 65, 65, 65.0, true, "A"},
        {"byte 255", Value(static_cast<unsigned char>(255)), 255, 255, 255.0, true, "\xff"},
        {"byte 0", Value(static_cast<unsigned char>(0)), 0, 0, 0.0, false, std::string(1, '\0')},
        {"int 300", Value(300), 44, 300, 300.0, true, "300"},
        {"int -12", Value(-12), 244, -12, -12.0, true, "-12"},
        {"float 1.5", Value(1.5f), 1, 1, 1.5, true, "1.5000000"},
        {"float 3.9", Value(3.9f), 3, 3, static_cast<double>(3.9f), true, "3.9000001"},
        {"float -3.9", Value(-3.9f), 253, -3, static_cast<double>(-3.9f), true, "-3.9000001"},
        {"double 2", Value(2.0), 2, 2, 2.0, true, "2.0000000000000000"},
        {"double 0", Value(0.0), 0, 0, 0.0, false, "0.0000000000000000"},
        {"bool true", Value(true), 1, 1, 1.0, true, "true"},
        {"bool false", Value(false), 0, 0, 0.0, false, "false"},
        {"text 12abc", Value("12abc"), 12, 12, 12.0, true, "12abc"},
        {"text abc", Value("abc"), 0, 0, 0.0, true, "abc"},
        {"text 3.7", Value("3.7"), 3, 3, 3.7, true, "3.7"},
        {"text 300", Value("300"), 44, 300, 300.0, true, "300"},
        {"text 0", Value("0"), 0, 0, 0.0, false, "0"},
        {"text false", Value("false"), 0, 0, 0.0, false, "false"},
        {"text empty", Value(""), 0, 0, 0.0, true, ""},
        {"text FALSE", Value("FALSE"), 0, 0, 0.0, true, "FALSE"},
        {"text 0.0", Value("0.0"), 0, 0, 0.0, true, "0.0"},
        {"text blank 0", Value(" 0"), 0, 0, 0.0, true, " 0"},
        {"text seven decimals", Value("0.123456789"), 0, 0, 0.1234567, true, "0.123456789"},
    };
    // Text reads a leading number, so "12abc" gives 12 and "abc" gives 0, and only seven decimals
    // are kept, so "0.123456789" gives 0.1234567. asBool is false only for "0" and "false", so "",
    // "FALSE", "0.0" and " 0" are true. Floats print with 7 decimals, doubles with 16, and byte 0
    // prints as one zero character.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.asByte, c.value.asByte());
        EXPECT_EQ(c.asInt, c.value.asInt());
        EXPECT_DOUBLE_EQ(c.asDouble, c.value.asDouble());
        EXPECT_FLOAT_EQ(static_cast<float>(c.asDouble), c.value.asFloat());
        EXPECT_EQ(c.asBool, c.value.asBool());
        EXPECT_EQ(c.asString, c.value.asString());
    }

    // Booleans convert to exactly 1.0 / 0.0.
    EXPECT_EQ(1.0f, Value(true).asFloat());
    EXPECT_EQ(0.0f, Value(false).asFloat());
}

TEST(ValueTest, OutOfRangeNumbersClampInsteadOfOverflowing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* label;
        Value value;
        int asInt;
        bool asBool;
    };
    // Doubles and floats beyond the int range clamp to the int limits. Digit strings too long for
    // int clamp the same way. NaN converts to 0 while still counting as true.
    const Case cases[] = {
        {"huge double", Value(1e20), std::numeric_limits<int>::max(), true},
        {"huge negative double", Value(-1e20), std::numeric_limits<int>::min(), true},
        {"huge float", Value(3e38f), std::numeric_limits<int>::max(), true},
        {"nan double", Value(nan), 0, true},
        {"nan float", Value(static_cast<float>(nan)), 0, true},
        {"long digit text", Value("99999999999999999999"), std::numeric_limits<int>::max(), true},
        {"long negative text", Value("-99999999999999999999"), std::numeric_limits<int>::min(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.asInt, c.value.asInt());
        EXPECT_EQ(c.asBool, c.value.asBool());
    }
    // Narrowing to float is not clamped: 1e300 becomes infinity both from a double and from text.
    EXPECT_TRUE(std::isinf(Value(1e300).asFloat()));
    EXPECT_TRUE(std::isinf(Value("1e300").asFloat()));
}

TEST(ValueTest, CopiesAreDeepAndIndependent)
{
    ValueMap inner{{"n", Value(1)}};
    Value original(ValueVector{Value(inner), Value("s")});
    Value copy(original);
    ASSERT_EQ(Type::VECTOR, copy.getType());
    // Different addresses show that the copy owns a separate vector instead of sharing one.
    EXPECT_NE(&original.asValueVector(), &copy.asValueVector());
    EXPECT_TRUE(copy == original);

    // Writing through the copy's nested map must leave the original's nested map unchanged, which
    // shows that copying goes down to every level.
    copy.asValueVector()[0].asValueMap()["n"] = 2;
    copy.asValueVector()[1] = "changed";
    EXPECT_EQ(1, original.asValueVector()[0].asValueMap().at("n").asInt());
    EXPECT_EQ("s", original.asValueVector()[1].asString());
    EXPECT_FALSE(copy == original);

    // Copy assignment into the same container kind reuses the holder.
    Value target(ValueVector{Value(9), Value(8), Value(7)});
    const ValueVector* holder = &target.asValueVector();
    target = original;
    EXPECT_EQ(holder, &target.asValueVector());
    EXPECT_TRUE(target == original);

    // Map copies take the source's maximum load factor.
    ValueMap loose;
    loose.max_load_factor(3.0f);
    loose["k"] = Value(1);
    Value fromLoose(loose);
    EXPECT_FLOAT_EQ(3.0f, fromLoose.asValueMap().max_load_factor());
    Value assigned;
    assigned = fromLoose;
    EXPECT_FLOAT_EQ(3.0f, assigned.asValueMap().max_load_factor());
    // A map built without changing the factor keeps the standard unordered_map default of 1.0.
    EXPECT_FLOAT_EQ(1.0f, Value(ValueMap()).asValueMap().max_load_factor());
}

TEST(ValueTest, MovesTransferWithoutCopying)
{
    Value source(ValueMap{{"a", Value(1)}});
    const ValueMap* held = &source.asValueMap();

    // A moved-from Value becomes NONE, and the map object itself changes owner, so its address
    // stays the same.
    Value moved(std::move(source));
    EXPECT_EQ(Type::NONE, source.getType());
    EXPECT_EQ(held, &moved.asValueMap());

    Value target("old text");
    // Moving into a value of another kind drops the old string and takes over the map without
    // copying it.
    target = std::move(moved);
    EXPECT_EQ(Type::NONE, moved.getType());
    EXPECT_EQ(held, &target.asValueMap());

    ValueMap table{{"x", Value(1)}, {"y", Value(2)}};
    table.max_load_factor(2.0f);
    // Moving a ValueMap into a Value takes the table, which leaves the source empty and keeps the
    // table's load factor.
    Value fromTable(std::move(table));
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(2u, fromTable.asValueMap().size());
    EXPECT_FLOAT_EQ(2.0f, fromTable.asValueMap().max_load_factor());
}

TEST(ValueTest, SelfAssignmentChangesNothing)
{
    Value v(ValueVector{Value(1), Value("two")});
    const ValueVector* held = &v.asValueVector();
    Value& alias = v;
    // Self copy assignment and self move assignment must leave the same vector in place; an
    // assignment that cleared the target first would lose the data.
    v = alias;
    EXPECT_EQ(held, &v.asValueVector());
    ASSERT_EQ(2u, v.asValueVector().size());
    v = std::move(alias);
    EXPECT_EQ(held, &v.asValueVector());
    ASSERT_EQ(2u, v.asValueVector().size());
    EXPECT_EQ("two", v.asValueVector()[1].asString());
    // The value's own vector, passed by reference, must not be destroyed before it is copied.
    v = v.asValueVector();
    EXPECT_EQ(held, &v.asValueVector());
    EXPECT_EQ(2u, v.asValueVector().size());
}

TEST(ValueTest, AssigningFromItsOwnChildIsSafe)
{
    // A common reader pattern: descend into a tree by replacing the value
    // with one of its own elements.
    Value tree(ValueMap{{"child", Value(ValueMap{{"leaf", Value("x")}})}});
    // The child lives inside the map that is being replaced, so the assignment must take the child
    // before releasing the old map.
    tree = tree.asValueMap()["child"];
    ASSERT_EQ(Type::MAP, tree.getType());
    EXPECT_EQ("x", tree.asValueMap().at("leaf").asString());

    Value list(ValueVector{Value(ValueVector{Value(1), Value(2)}), Value(3)});
    list = list.asValueVector()[0];
    ASSERT_EQ(Type::VECTOR, list.getType());
    EXPECT_EQ(2u, list.asValueVector().size());

    Value moving(ValueVector{Value("inner")});
    // The string is moved out of the containing vector, and the vector is destroyed, leaving a
    // STRING holding that text.
    moving = std::move(moving.asValueVector()[0]);
    EXPECT_EQ("inner", moving.asString());

    Value text(ValueMap{{"k", Value("leaf text")}});
    text = text.asValueMap()["k"].asString();
    EXPECT_EQ("leaf text", text.asString());
}

TEST(ValueTest, ScalarAssignmentChangesKind)
{
    Value v(2.5f);
    // Assigning a scalar or a container replaces both the stored kind and the content, whatever
    // the old kind was.
    v = 4;
    EXPECT_EQ(Type::INTEGER, v.getType());
    EXPECT_EQ(4, v.asInt());
    v = ValueMap{{"a", Value(1)}};
    EXPECT_EQ(Type::MAP, v.getType());
    v = true;
    EXPECT_EQ(Type::BOOLEAN, v.getType());
    v = static_cast<unsigned char>(3);
    EXPECT_EQ(Type::BYTE, v.getType());
    v = 1.25;
    EXPECT_EQ(Type::DOUBLE, v.getType());
    v = "t";
    EXPECT_EQ(Type::STRING, v.getType());
    v.clear();
    EXPECT_EQ(Type::NONE, v.getType());
}

TEST(ValueTest, ResetKeepsSameKindAndEmptiesOnChange)
{
    Value same("keep");
    // Resetting to the current kind keeps the content; resetting to another kind installs an empty
    // or zero value of that kind.
    same.reset(Type::STRING);
    EXPECT_EQ("keep", same.asString());
    Value sameMap(ValueMap{{"a", Value(1)}});
    sameMap.reset(Type::MAP);
    EXPECT_EQ(1u, sameMap.asValueMap().size());

    for (Type to : {Type::NONE, Type::BYTE, Type::INTEGER, Type::FLOAT, Type::DOUBLE, Type::BOOLEAN, Type::STRING,
                     Type::MAP, Type::INT_KEY_MAP}) {
        Value v(ValueVector{Value(1)});
        v.reset(to);
        SCOPED_TRACE(static_cast<int>(to));
        EXPECT_EQ(to, v.getType());
        EXPECT_EQ(0, v.asInt());
        // A STRING reset holds the empty string, which asBool treats as true, so only that kind is
        // exempt.
        EXPECT_FALSE(v.asBool() && to != Type::STRING);
        // Container accessors on a non-matching kind return empty containers, so these checks hold
        // for every target kind.
        EXPECT_TRUE(v.asValueVector().empty());
        EXPECT_TRUE(v.asValueMap().empty());
        EXPECT_TRUE(v.asIntKeyMap().empty());
    }
    Value fresh(1);
    fresh.reset(Type::MAP);
    // A map created by reset starts with the default load factor of 1.0.
    EXPECT_FLOAT_EQ(1.0f, fresh.asValueMap().max_load_factor());
    fresh.reset(Type::STRING);
    EXPECT_EQ("", fresh.asString());
}

TEST(ValueTest, WrongKindContainerAccessGivesEmptyContainers)
{
    const Value number(5);
    // Const access on a wrong kind returns the shared null containers themselves, not copies.
    EXPECT_EQ(&ValueVectorNull, &number.asValueVector());
    EXPECT_EQ(&ValueMapNull, &number.asValueMap());
    EXPECT_EQ(&ValueMapIntKeyNull, &number.asIntKeyMap());

    // Writes through a wrong-kind mutable view never reach the value or the
    // shared constants.
    Value text("t");
    // The mutable view returned for a wrong kind does not keep what is written: both writes are
    // gone on the next read.
    text.asValueMap()["x"] = Value(1);
    text.asValueVector().push_back(Value(1));
    EXPECT_TRUE(text.asValueMap().empty());
    EXPECT_TRUE(text.asValueVector().empty());
    EXPECT_EQ(Type::STRING, text.getType());
    EXPECT_TRUE(ValueMapNull.empty());
}

TEST(ValueTest, DescriptionIsAnIndentedTree)
{
    // Each description starts and ends with a newline. Vectors print in brackets and maps in
    // braces, with one tab per nesting level.
    EXPECT_EQ("\n[\n]\n", Value(ValueVector()).getDescription());
    EXPECT_EQ("\n{\n\ta: 1\n}\n", Value(ValueMap{{"a", Value(1)}}).getDescription());
    EXPECT_EQ("\n{\n\t7: x\n}\n", Value(ValueMapIntKey{{7, Value("x")}}).getDescription());
    EXPECT_EQ("\ntrue\n", Value(true).getDescription());
    EXPECT_EQ("\n\n", Value().getDescription());

    Value nested(ValueVector{Value(1), Value(ValueVector{Value("a")}), Value(ValueMap{{"k", Value(2)}})});
    // Vector entries are prefixed by their index. A nested container starts on the line after its
    // key, one tab deeper, and its closing bracket sits at that same depth.
    EXPECT_EQ("\n"
              "[\n"
              "\t0: 1\n"
              "\t1: \n"
              "\t[\n"
              "\t\t0: a\n"
              "\t]\n"
              "\t2: \n"
              "\t{\n"
              "\t\tk: 2\n"
              "\t}\n"
              "]\n",
              nested.getDescription());
}

} // namespace
} // namespace kiln
