/*
 * Checks how method arguments are read from text and how exposed methods are found and called. The
 * parser tests give the static dbMethodType parsers a cursor and compare both the value and the
 * place where the cursor stops, because the next argument is read from there. The call tests look
 * a method up on a type by name, then run it on an object from text or from a dbMethodArguments
 * list. The fixture resets the registry after each test, so a type pointer must be fetched anew in
 * the test that uses it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DB_TestTypes.h"

namespace
{
class dbMethodTypeTest : public ::testing::Test
{
protected:
    void TearDown() override { dbTest_ResetRegistry(); }
};

TEST_F(dbMethodTypeTest, ReadsBoolArguments)
{
    struct Case
    {
        const char* text;
        bool value;
        const char* rest;
    };
    // Only lower-case "true" as a whole word gives true. The argument is consumed up to and
    // including its comma even when it reads as false, but spaces after the comma stay: "false,
    // true" leaves " true", which the next read skips as in "  true".
    const Case cases[] = {
        {"true", true, ""},       {"true ,x", true, "x"}, {"true,x", true, "x"}, {"  true", true, ""},
        {"truex", false, ""},     {"TRUE", false, ""},    {"1", false, ""},      {"", false, ""},
        {"false, true", false, " true"},
    };
    for (const Case& c : cases)
    {
        const char* cursor = c.text;
        EXPECT_EQ(dbMethodType::ParseBoolArgument(&cursor), c.value) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
    }
}

TEST_F(dbMethodTypeTest, ReadsNumberArguments)
{
    struct IntCase
    {
        const char* text;
        int32_t value;
        const char* rest;
    };
    // Blanks may stand between sign and digits, and whatever follows the digits is skipped up to
    // the comma, so "42abc, 7" gives 42 and leaves " 7". Without any digit the value is 0 and the
    // cursor stays on the character that stopped it, unlike a bool argument.
    const IntCase ints[] = {
        {"-  42", -42, ""}, {"42abc, 7", 42, " 7"}, {"x", 0, "x"}, {"- x", 0, "x"}, {"", 0, ""}, {"  12", 12, ""},
    };
    for (const IntCase& c : ints)
    {
        const char* cursor = c.text;
        EXPECT_EQ(dbMethodType::ParseIntArgument(&cursor), c.value) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
    }
    struct FloatCase
    {
        const char* text;
        float value;
        const char* rest;
    };
    // A number has to start with a digit after its sign, so ".5" gives 0 and is not consumed.
    // Exponents are not read: "1e5" gives 1, and "e5" is skipped as trailing text.
    const FloatCase floats[] = {
        {"-5", -5.0f, ""}, {"2.50", 2.5f, ""}, {".5", 0.0f, ".5"}, {"-1.25, 3", -1.25f, " 3"}, {"1e5", 1.0f, ""},
    };
    for (const FloatCase& c : floats)
    {
        const char* cursor = c.text;
        EXPECT_EQ(dbMethodType::ParseFloatArgument(&cursor), c.value) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
    }
}

TEST_F(dbMethodTypeTest, ReadsStringArguments)
{
    struct Case
    {
        const char* text;
        const char* value;
        const char* rest;
    };
    // A comma inside quotes belongs to the text. Unquoted text is consumed but gives an empty
    // string, the closing quote need not be of the opening kind, and a missing one lets the text
    // run to its end.
    const Case cases[] = {
        {"'hello, world'", "hello, world", ""}, {"hello", "", ""},      {"\"a\",b", "a", "b"},
        {"`x\"", "x", ""},                       {"'open", "open", ""}, {"  'a' , 'b'", "a", " 'b'"},
    };
    for (const Case& c : cases)
    {
        const char* cursor = c.text;
        const crString value = dbMethodType::ParseStringArgument(&cursor);
        EXPECT_STREQ(value.c_str(), c.value) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
    }
    // Text longer than the parser's limit is cut, not refused.
    std::string longText = "'" + std::string(3000, 'q') + "'";
    const char* cursor = longText.c_str();
    EXPECT_EQ(dbMethodType::ParseStringArgument(&cursor).size(), dbText_Size - 1);
}

TEST_F(dbMethodTypeTest, CallsExposedMethodsByText)
{
    dbObjectType* type = dbTestAnchor::GetStaticObjectType();
    dbTestAnchor anchor;
    dbMethodType* configure = type->FindMethod("Configure");
    ASSERT_NE(configure, nullptr);
    EXPECT_EQ(configure->GetParameterCount(), 2);
    EXPECT_EQ(configure->GetParameterType(0), dbAttributeKind_CrString);
    EXPECT_EQ(configure->GetParameterType(1), dbAttributeKind_Float);
    // Index 2 is one past the last parameter and answers with the unknown kind.
    EXPECT_EQ(configure->GetParameterType(2), dbAttributeKind_Unknown);
    EXPECT_TRUE(configure->InvokeWithText(&anchor, "'intro', 2"));
    EXPECT_TRUE(anchor.Label == "intro");
    EXPECT_EQ(anchor.Speed, 2.0f);

    // Missing arguments take their defaults.
    dbMethodType* setAll = type->FindMethod("SetAll");
    ASSERT_NE(setAll, nullptr);
    anchor.Count = 9;
    EXPECT_TRUE(setAll->InvokeWithText(&anchor, "true, 5"));
    EXPECT_TRUE(anchor.Active);
    EXPECT_EQ(anchor.Count, 5);
    // The Configure call left 2 and "intro" here, so these values show that defaults are really
    // written, not merely left untouched.
    EXPECT_EQ(anchor.Speed, 0.0f);
    EXPECT_TRUE(anchor.Label == "");
    // Null text counts as no arguments, which takes Count from 5 back to 0.
    EXPECT_TRUE(type->FindMethod("SetCount")->InvokeWithText(&anchor, nullptr));
    EXPECT_EQ(anchor.Count, 0);

    // Derived types find their bases' methods.
    dbTestDerived derived;
    EXPECT_NE(dbTestDerived::GetStaticObjectType()->FindMethod("Toggle"), nullptr);
    EXPECT_TRUE(dbTestDerived::GetStaticObjectType()->FindMethod("Toggle")->InvokeWithText(&derived, "true"));
    EXPECT_TRUE(derived.Active);
    EXPECT_EQ(type->FindMethod("toggle"), nullptr);
    EXPECT_EQ(type->FindMethod(nullptr), nullptr);
    EXPECT_TRUE(dbTestDerived::GetStaticObjectType()->HasInheritedMethod(type->FindMethod("Toggle")));
    // The type that declares a method does not count it as inherited.
    EXPECT_FALSE(type->HasInheritedMethod(type->FindMethod("Toggle")));
}

TEST_F(dbMethodTypeTest, MismatchedArgumentsCallNothing)
{
    dbObjectType* type = dbTestAnchor::GetStaticObjectType();
    dbTestAnchor anchor;
    anchor.Count = 3;
    int value = 8;
    float real = 1.0f;
    // An argument is a kind with a pointer to its value. A wrong kind, a missing argument and a
    // null pointer must each be refused before the method runs, so Count stays 3.
    dbMethodArguments wrongKind;
    wrongKind.Add(dbAttributeKind_Float, &real);
    EXPECT_FALSE(type->FindMethod("SetCount")->Invoke(&anchor, wrongKind));
    dbMethodArguments none;
    EXPECT_FALSE(type->FindMethod("SetCount")->Invoke(&anchor, none));
    dbMethodArguments nullValue;
    nullValue.Add(dbAttributeKind_Int, nullptr);
    EXPECT_FALSE(type->FindMethod("SetCount")->Invoke(&anchor, nullValue));
    EXPECT_EQ(anchor.Count, 3);

    dbMethodArguments good;
    good.Add(dbAttributeKind_Int, &value);
    EXPECT_TRUE(type->CallMethod(&anchor, "SetCount", good));
    EXPECT_EQ(anchor.Count, 8);
    // CallMethod answers whether a method was found, not what it answered.
    EXPECT_TRUE(type->CallMethod(&anchor, "SetCount", wrongKind));
    EXPECT_FALSE(type->CallMethod(&anchor, "NoSuchMethod", good));

    dbMethodArguments full;
    // The list has a fixed capacity, and Add refuses the argument that would exceed it.
    for (int i = 0; i < dbMethodArguments::MaxArguments; ++i)
        EXPECT_TRUE(full.Add(dbAttributeKind_Int, &value));
    EXPECT_FALSE(full.Add(dbAttributeKind_Int, &value));
}
}  // namespace
