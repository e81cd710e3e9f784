/*
 * Checks how attributes of a dbTestAnchor are converted to and from text, accessed by type,
 * reported when changed and bound to other objects. Text goes in through SetAttributeText and is
 * printed by GetAttributeText, and a refused text has to leave the old value in place. The typed
 * calls go through the dbAttributeType found by name in the anchor's object type. Change
 * notification and the type registry are shared state, so the fixture puts them back after a test.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "DB_TestTypes.h"

namespace
{
class dbAttributeTypeTest : public ::testing::Test
{
protected:
    void SetUp() override { dbTest_Changes().clear(); }
    // Runs while the anchor is still alive, as members are destroyed after TearDown. A switch left
    // on here would make later tests record changes.
    void TearDown() override
    {
        dbTypeManager::Instance()->SetChangeNotification(false);
        dbTest_ResetRegistry();
    }

    // One conversion: text in, expected result, expected printed value afterwards.
    struct Case
    {
        const char* input;
        bool ok;
        const char* printed;
    };
    // Sets the attribute to a known value first, so that refused texts show it unchanged.
    void Check(const char* attribute, const char* start, const Case* cases, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const Case& c = cases[i];
            // Set again for each case, or a value accepted in one case would show up as the
            // unchanged value of the next.
            ASSERT_TRUE(anchor.SetAttributeText(attribute, start)) << attribute;
            EXPECT_EQ(anchor.SetAttributeText(attribute, c.input), c.ok) << attribute << " <- '" << c.input << "'";
            char text[dbText_Size];
            anchor.GetAttributeText(attribute, text, sizeof(text));
            EXPECT_STREQ(text, c.printed) << attribute << " <- '" << c.input << "'";
        }
    }

    dbTestAnchor anchor;
};

// Variadic because the commas inside the braced cases split them into several macro arguments. It
// uses Case and Check, so it works only inside this fixture's tests.
#define DB_CHECK(attribute, start, ...)                       \
    do                                                        \
    {                                                         \
        const Case cases[] = {__VA_ARGS__};                   \
        Check(attribute, start, cases, std::size(cases));     \
    } while (false)

TEST_F(dbAttributeTypeTest, IntText)
{
    // Parsing stops at the first character that does not fit, so 12abc gives 12. A result of zero
    // is taken only from the exact text 0, which is how abc, 00 and -0 are refused. Hex needs a
    // lower-case 0x, and 0x80000000 is 2147483648, one above the int range.
    DB_CHECK("Count", "5",
             {"0", true, "0"}, {"00", false, "5"}, {"0x0", false, "5"}, {"-0", false, "5"}, {"abc", false, "5"},
             {"0x1F", true, "31"}, {"0X1F", false, "5"}, {"12abc", true, "12"}, {"  -42", true, "-42"},
             {"+7", true, "7"}, {"2147483647", true, "2147483647"}, {"-2147483648", true, "-2147483648"},
             {"2147483648", false, "5"}, {"99999999999999999999", false, "5"}, {"", false, "5"},
             {"0x7fffffff", true, "2147483647"}, {"0x80000000", false, "5"});
}

TEST_F(dbAttributeTypeTest, NarrowIntegerText)
{
    // The number is cut down to its low bits: 257 is 256 + 1 and gives 1, and 128 gives -128 in a
    // signed char. 256 leaves zero from a text that is not 0, so it is refused; the zero check
    // comes after the cut.
    DB_CHECK("Letter", "5",
             {"256", false, "5"}, {"257", true, "1"}, {"-1", true, "-1"}, {"127", true, "127"}, {"128", true, "-128"},
             {"0", true, "0"});
    DB_CHECK("Byte", "5", {"-1", true, "255"}, {"255", true, "255"}, {"256", false, "5"}, {"0x10", true, "16"});
    DB_CHECK("Small", "5", {"65536", false, "5"}, {"-32768", true, "-32768"}, {"32768", true, "-32768"});
    DB_CHECK("USmall", "5", {"65535", true, "65535"}, {"-1", true, "65535"}, {"65537", true, "1"});
}

TEST_F(dbAttributeTypeTest, UnsignedIntText)
{
    // -1 wraps to 4294967295, while 4294967296 is one above the range and is refused.
    DB_CHECK("Flags", "5",
             {"4294967295", true, "4294967295"}, {"4294967296", false, "5"}, {"-1", true, "4294967295"},
             {"0xFFFFFFFF", true, "4294967295"}, {"00", false, "5"}, {"0", true, "0"}, {"x", false, "5"});
}

TEST_F(dbAttributeTypeTest, FloatText)
{
    // Zero has more spellings here than for integers, down to a lone - or f, but 0.0.0 and abc are
    // refused. 1e-50 is too small for a float and 1e39 too large. 0.0001 is stored and merely
    // prints as 0.000, 1,5 stops at the comma, and 0x1p3 is 1 * 2^3 = 8.
    DB_CHECK("Speed", "5",
             {"-0.0f", true, "0.000"}, {"0", true, "0.000"}, {".0", true, "0.000"}, {"0.f", true, "0.000"},
             {"-", true, "0.000"}, {"f", true, "0.000"}, {"0.0.0", false, "5.000"}, {"abc", false, "5.000"},
             {"1e-50", false, "5.000"}, {"1.5f", true, "1.500"}, {"-2.25", true, "-2.250"}, {"1e3", true, "1000.000"},
             {"  3.5", true, "3.500"}, {"+4", true, "4.000"}, {"1e39", false, "5.000"}, {"0x1p3", true, "8.000"},
             {"", false, "5.000"}, {"0.0001", true, "0.000"}, {"1,5", true, "1.000"}, {"inf", true, "inf"});
}

TEST_F(dbAttributeTypeTest, DoubleText)
{
    DB_CHECK("Precise", "5",
             {"1e-50", true, "0.000000"}, {"1e-400", false, "5.000000"}, {"1e400", false, "5.000000"},
             {"0.125", true, "0.125000"}, {"-0.0", true, "0.000000"}, {"abc", false, "5.000000"},
             {"123456789.5", true, "123456789.500000"});
    // The six printed decimals cannot tell 1e-50 from zero, so the stored value is read directly.
    double value = 0.0;
    ASSERT_TRUE(anchor.SetAttributeText("Precise", "1e-50"));
    EXPECT_TRUE(dbTestAnchor::GetStaticObjectType()->FindAttribute("Precise")->GetDouble(&anchor, &value));
    EXPECT_EQ(value, 1e-50);
    // NaN is stored.
    EXPECT_TRUE(anchor.SetAttributeText("Precise", "nan"));
    // NaN is not equal to itself, so a plain comparison could not show it.
    EXPECT_TRUE(std::isnan(anchor.Precise));
}

TEST_F(dbAttributeTypeTest, BoolAndStringText)
{
    // Case does not matter, but the whole text must match: the trailing space in "true " is
    // refused, unlike the trailing letters of 12abc for an int.
    DB_CHECK("Active", "false",
             {"TRUE", true, "True"}, {"1", true, "True"}, {"yes", false, "False"}, {"False", true, "False"},
             {"0", true, "False"}, {"", false, "False"}, {"true ", false, "False"});
    DB_CHECK("Label", "x", {"hello world", true, "hello world"}, {"", true, ""});
    DB_CHECK("Text", "x", {"std text", true, "std text"}, {"", true, ""});
}

TEST_F(dbAttributeTypeTest, TextRoundTripsEveryKind)
{
    struct RoundTrip
    {
        const char* attribute;
        const char* text;
    };
    // The texts are already in printed form, three decimals for a float and six for a double, or
    // they would not come back unchanged.
    const RoundTrip cases[] = {
        {"Active", "True"},   {"Active", "False"},       {"Letter", "-100"},    {"Byte", "200"},
        {"Small", "-30000"},  {"USmall", "60000"},       {"Count", "-123456"},  {"Flags", "4000000000"},
        {"Speed", "-12.375"}, {"Precise", "3.141593"},   {"Effect", "Birds"},   {"Label", "a label"},
        {"Text", "a text"},   {"Position.x", "1.250"},   {"Home.z", "-8.000"},  {"Numbers[0]", "77"},
    };
    for (const RoundTrip& c : cases)
    {
        ASSERT_TRUE(anchor.SetAttributeText(c.attribute, c.text)) << c.attribute;
        char text[dbText_Size];
        EXPECT_TRUE(anchor.GetAttributeText(c.attribute, text, sizeof(text))) << c.attribute;
        EXPECT_STREQ(text, c.text) << c.attribute;
    }
}

TEST_F(dbAttributeTypeTest, ConversionsIgnoreTheProcessLocale)
{
    // A locale with a decimal comma, where one is installed; the conversions must not care.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    const std::string saved = previous != nullptr ? previous : "C";
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"};
    for (const char* name : names)
    {
        if (std::setlocale(LC_ALL, name) != nullptr)
            break;
    }
    // A parser that followed a comma locale would stop at the point and store 2, and such a
    // printer would give 2,500.
    EXPECT_TRUE(anchor.SetAttributeText("Speed", "2.5"));
    char text[32];
    anchor.GetAttributeText("Speed", text, sizeof(text));
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(anchor.Speed, 2.5f);
    EXPECT_STREQ(text, "2.500");
}

TEST_F(dbAttributeTypeTest, TypedAccessorsCheckTheKind)
{
    dbObjectType* type = dbTestAnchor::GetStaticObjectType();
    dbAttributeType* effect = type->FindAttribute("Effect");
    dbAttributeType* count = type->FindAttribute("Count");
    // An enum is stored as an int and takes SetInt; 1 is Birds.
    EXPECT_TRUE(effect->SetInt(&anchor, 1));
    EXPECT_EQ(anchor.Effect, dbTestEffect_Birds);
    EXPECT_FALSE(count->SetShort(&anchor, 3));
    EXPECT_TRUE(count->SetInt(&anchor, 3));
    int32_t value = 0;
    EXPECT_TRUE(count->GetInt(&anchor, &value));
    EXPECT_EQ(value, 3);
    float f = 0;
    EXPECT_FALSE(count->GetFloat(&anchor, &f));
    const char* characters = nullptr;
    EXPECT_FALSE(count->GetCString(&anchor, &characters));
    EXPECT_TRUE(type->FindAttribute("Label")->GetCString(&anchor, &characters));
    EXPECT_STREQ(characters, "");
    EXPECT_TRUE(type->FindAttribute("Label")->IsEmptyString(&anchor));
    anchor.Label = crString("x");
    EXPECT_FALSE(type->FindAttribute("Label")->IsEmptyString(&anchor));
    // An attribute that is not a string counts as empty.
    EXPECT_TRUE(count->IsEmptyString(&anchor));

    // One byte has room for just the terminator, and that still counts as success; a size of 0
    // writes nothing and fails.
    char one[1] = {'z'};
    EXPECT_TRUE(count->GetAsText(&anchor, one, 1));
    EXPECT_EQ(one[0], '\0');
    char untouched[4] = "abc";
    EXPECT_FALSE(count->GetAsText(&anchor, untouched, 0));
    EXPECT_STREQ(untouched, "abc");
    char cut[3];
    anchor.Count = 12345;
    count->GetAsText(&anchor, cut, sizeof(cut));
    EXPECT_STREQ(cut, "12");
}

TEST_F(dbAttributeTypeTest, ChangeCallbacksRunOnlyWhenSwitchedOnAndOnSuccess)
{
    EXPECT_TRUE(anchor.SetAttributeText("Speed", "1"));
    EXPECT_TRUE(dbTest_Changes().empty());
    dbTypeManager::Instance()->SetChangeNotification(true);
    EXPECT_FALSE(anchor.SetAttributeText("Speed", "abc"));
    EXPECT_TRUE(dbTest_Changes().empty());
    EXPECT_TRUE(anchor.SetAttributeText("Speed", "2"));
    ASSERT_EQ(dbTest_Changes().size(), 1u);
    EXPECT_EQ(dbTest_Changes()[0].object, anchor.GetData());
    EXPECT_EQ(dbTest_Changes()[0].owner, anchor.GetData());
    EXPECT_STREQ(dbTest_Changes()[0].attribute->GetName(), "Speed");
    EXPECT_FALSE(dbTest_Changes()[0].fromElement);

    // A vector element's change names the element and, through the context, the owner.
    dbTest_Changes().clear();
    EXPECT_TRUE(anchor.SetAttributeText("Numbers[0]", "9"));
    ASSERT_EQ(dbTest_Changes().size(), 1u);
    EXPECT_TRUE(dbTest_Changes()[0].fromElement);
    EXPECT_EQ(dbTest_Changes()[0].object, static_cast<void*>(&anchor.Numbers[0]));
    EXPECT_EQ(dbTest_Changes()[0].owner, anchor.GetData());

    dbTest_Changes().clear();
    dbAttributeType* speed = dbTestAnchor::GetStaticObjectType()->FindAttribute("Speed");
    // The typed setters report changes as well, not just the text path.
    EXPECT_TRUE(speed->SetFloat(&anchor, 4.0f));
    EXPECT_EQ(dbTest_Changes().size(), 1u);
}

TEST_F(dbAttributeTypeTest, PointerAttributesReferToObjectsByPath)
{
    dbTestTree tree;
    dbTestTarget target;
    target.SetName("target");
    tree.objects["/global/target"] = &target;
    // The target's path is printed from its folders.
    dbNamedObject global("global");
    dbNamedObject root("");
    // Links target under global under root, so its printed path is the same /global/target that
    // the tree looks up.
    global.SetFolder(&root);
    target.SetFolder(&global);

    EXPECT_TRUE(anchor.SetAttributeText("Target", "/global/target"));
    EXPECT_EQ(anchor.Target, &target);
    EXPECT_EQ(target.GetReferenceCount(), 1u);
    char text[64];
    EXPECT_TRUE(anchor.GetAttributeText("Target", text, sizeof(text)));
    EXPECT_STREQ(text, "/global/target");

    // Unknown path outside a load: refused, unchanged.
    EXPECT_FALSE(anchor.SetAttributeText("Target", "/global/missing"));
    EXPECT_EQ(anchor.Target, &target);
    // During a load: null now, bound later.
    tree.loading = true;
    EXPECT_TRUE(anchor.SetAttributeText("Target", "/global/missing"));
    EXPECT_EQ(anchor.Target, nullptr);
    EXPECT_EQ(target.GetReferenceCount(), 0u);
    ASSERT_EQ(tree.deferred.size(), 1u);
    EXPECT_EQ(tree.deferred[0], "/global/missing");
    tree.loading = false;

    EXPECT_TRUE(anchor.SetAttributeText("Target", "NULL"));
    EXPECT_EQ(anchor.Target, nullptr);
    // The text NULL is written, yet the call returns false for a null pointer.
    EXPECT_FALSE(anchor.GetAttributeText("Target", text, sizeof(text)));
    EXPECT_STREQ(text, "NULL");

    // An owned pointer makes an object of the named type; a name of no type is refused.
    EXPECT_TRUE(anchor.SetAttributeText("Escort", "dbTestTarget"));
    ASSERT_NE(anchor.Escort, nullptr);
    EXPECT_EQ(anchor.Escort->GetReferenceCount(), 1u);
    EXPECT_TRUE(anchor.SetAttributeText("Escort.Health", "12"));
    EXPECT_EQ(anchor.Escort->Health, 12);
    dbTestTarget* escort = anchor.Escort;
    EXPECT_FALSE(anchor.SetAttributeText("Escort", "aiNoType"));
    EXPECT_EQ(anchor.Escort, escort);
    // The test deletes the escort itself and clears the pointer so that the anchor does not keep a
    // dangling one.
    delete escort;
    anchor.Escort = nullptr;
    // Locals are destroyed in reverse order, root and global before target, so the links are cut
    // while all three exist.
    target.SetFolder(nullptr);
    global.SetFolder(nullptr);
}

TEST_F(dbAttributeTypeTest, CreatesEmptyAttributesOfAKind)
{
    EXPECT_EQ(dbAttributeType_CreateOfKind(dbAttributeKind_Unknown, nullptr), nullptr);
    const int32_t kinds[] = {dbAttributeKind_Enum, dbAttributeKind_Vector, dbAttributeKind_Int, dbAttributeKind_Object};
    for (int32_t kind : kinds)
    {
        // The caller owns the new attribute and deletes it.
        dbAttributeType* attribute = dbAttributeType_CreateOfKind(kind, nullptr);
        ASSERT_NE(attribute, nullptr);
        EXPECT_EQ(attribute->GetKind(), kind);
        delete attribute;
    }
    // An object attribute without a type is not seen as an object until it has at least a pending
    // type name.
    dbAttributeType pending(nullptr, "Thing", 0, dbAttributeKind_Object, nullptr);
    EXPECT_FALSE(dbAttributeType_IsObject(&pending));
    pending.SetPendingTypeName("aiLater");
    EXPECT_TRUE(dbAttributeType_IsObject(&pending));
    EXPECT_STREQ(pending.GetTypeName(), "aiLater");
    pending.SetOwned(true);
    EXPECT_FALSE(pending.IsOwned()); // only pointers can be owned
    dbAttributeType* clone = pending.Clone();
    EXPECT_STREQ(clone->GetName(), "Thing");
    EXPECT_EQ(clone->GetObjectTypeName(), nullptr); // the pending name is not copied
    delete clone;
}
}  // namespace
