/*
 * Checks how dbObjectType reaches an object's data through text paths such as "Waypoints[2].x",
 * and how types are linked, resolved and instantiated. A path is split into steps of name,
 * optional index and rest, and each step picks an attribute in the type reached so far, going on
 * into structures and vector elements. Reads, writes and address lookups share this walk, but only
 * a write may grow a vector, by one element. Attributes and bases may name types that are
 * registered later, and they are linked when types are resolved or next accessed. The last test
 * runs assembled paths through the three access modes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DB_TestTypes.h"
#include "TW_TestSupport.h"

namespace
{
// Holds an anchor with five waypoints whose x is the index plus 0.5, so element 2 reads "2.500"
// and 5 is the first index out of range.
class dbObjectTypeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        anchor.SetName("anchor");
        for (int i = 0; i < 5; ++i)
        {
            dbTestWaypoint point;
            point.x = float(i) + 0.5f;
            anchor.Waypoints.push_back(point);
        }
        type = dbTestAnchor::GetStaticObjectType();
        ASSERT_NE(type, nullptr);
    }
    void TearDown() override { dbTest_ResetRegistry(); }

    // The text is returned even when the access fails, so the buffer, which starts uninitialised,
    // must be terminated on failure too. The result is kept apart from the text because a null
    // pointer reads as "NULL" and still counts as a failure.
    std::string Read(const char* path, bool* ok = nullptr)
    {
        char text[dbText_Size];
        const bool result = anchor.GetAttributeText(path, text, sizeof(text));
        if (ok != nullptr)
            *ok = result;
        return text;
    }

    dbTestAnchor anchor;
    dbObjectType* type = nullptr;
};

TEST_F(dbObjectTypeTest, ReadsThroughPaths)
{
    struct Case
    {
        const char* path;
        bool ok;
        const char* text;
    };
    // Leading dots are skipped and "length" is matched in any case, while attribute names have to
    // match exactly. A path ending on a vector or structure gives a summary, and one that goes on
    // past a plain value fails with empty text.
    const Case cases[] = {
        {"Waypoints.length", true, "5"},
        {"Waypoints.LENGTH", true, "5"},
        {"Waypoints", true, "Vector, Length: 5"},
        {"Waypoints.foo", false, ""},
        {"Waypoints[2].x", true, "2.500"},
        {"..Waypoints[2].x", true, "2.500"},
        {"Waypoints[+2].x", true, "2.500"},
        {"Waypoints[-1]", true, "Vector, Length: 5"}, // a negative index acts like none
        {"Waypoints[]", true, "Vector, Length: 5"},
        {"Waypoints[5].x", false, ""},          // out of range: refused, nothing grows
        {"Waypoints[99999999999].x", false, ""},
        {"Waypoints[1][2]", false, ""},
        {"Waypoints]1[", false, ""},
        {"Waypoints[1", false, ""},
        {"Waypoints[x].x", false, ""},
        {"Waypoints[1]junk.x", false, ""},
        {"Waypoints[2].w", false, ""},
        {"Home.x", true, "0.000"},
        {"Home", true, "dbTestWaypoint"},
        {"Position.y", true, "0.000"},
        {"Count", true, "0"},
        {"Count.more", false, ""},
        {"Count[1]", false, ""},
        {"NoSuchThing", false, ""},
        {"count", false, ""}, // names are case-sensitive
        {"Hidden", true, "0"},
        {"Extra", false, ""}, // the derived class's member
        {"", true, "dbTestAnchor"},
        {"Target", false, "NULL"},
        {"Target.Health", false, ""}, // a reference is not followed
        {"Escort.Health", false, ""}, // owned, but null
    };
    for (const Case& c : cases)
    {
        // The flag starts as the opposite of the expected result, so a read that never sets it
        // fails the check.
        bool ok = !c.ok;
        const std::string text = Read(c.path, &ok);
        EXPECT_EQ(ok, c.ok) << c.path;
        EXPECT_EQ(text, c.text) << c.path;
    }
    // None of the reads, including those with an index out of range, may have grown the vector.
    EXPECT_EQ(anchor.Waypoints.size(), 5u);
    EXPECT_NE(std::strlen(dbObjectType::GetLastAccessError()), 0u);
}

TEST_F(dbObjectTypeTest, WritesThroughPathsAndRefusesBadInput)
{
    EXPECT_TRUE(anchor.SetAttributeText("Waypoints[2].y", "7.25"));
    EXPECT_EQ(anchor.Waypoints[2].y, 7.25f);
    EXPECT_TRUE(anchor.SetAttributeText("Position.z", "-3"));
    EXPECT_EQ(anchor.Position.z, -3.0f);
    EXPECT_TRUE(anchor.SetAttributeText("Home.x", "1.5"));
    EXPECT_EQ(anchor.Home.x, 1.5f);

    // Appending one element grows the vector; a stray index does not.
    EXPECT_TRUE(anchor.SetAttributeText("Waypoints[5].z", "4"));
    // Index 5 equalled the old size, which is the one position where a write appends.
    ASSERT_EQ(anchor.Waypoints.size(), 6u);
    EXPECT_EQ(anchor.Waypoints[5].z, 4.0f);
    EXPECT_FALSE(anchor.SetAttributeText("Waypoints[1000000].z", "4"));
    EXPECT_EQ(anchor.Waypoints.size(), 6u);
    // A refused value in a new element leaves the vector as it was.
    EXPECT_FALSE(anchor.SetAttributeText("Waypoints[6].z", "abc"));
    EXPECT_EQ(anchor.Waypoints.size(), 6u);

    // Only a path that ends on a single value can be written. Whole vectors, their length,
    // structures and the object itself are refused, as are unknown names and steps below a plain
    // value.
    const char* refused[] = {"Waypoints", "Waypoints.length", "Home", "NoSuchThing", "Count.x", "Waypoints[1][2]", ""};
    anchor.Count = 17;
    for (const char* path : refused)
    {
        EXPECT_FALSE(anchor.SetAttributeText(path, "3")) << path;
        EXPECT_EQ(anchor.Count, 17) << path;
    }
    // The number does not fit 32 bits and is refused, not clipped, so the old value stays.
    EXPECT_FALSE(anchor.SetAttributeText("Count", "99999999999"));
    EXPECT_EQ(anchor.Count, 17);

    // The path is longer than dbText_Size and still has to end in a plain refusal.
    std::string longPath(2000, 'a');
    EXPECT_FALSE(anchor.SetAttributeText(longPath.c_str(), "1"));
}

TEST_F(dbObjectTypeTest, AddressesThroughPaths)
{
    // The pointer starts as a non-null dummy, so that both a written address and the clearing on
    // failure can be seen. An empty path gives the address of the object's data.
    void* address = reinterpret_cast<void*>(1);
    EXPECT_TRUE(anchor.AccessAttribute("", nullptr, nullptr, 0, &address, dbAccess_GetAddress));
    EXPECT_EQ(address, anchor.GetData());
    EXPECT_EQ(type->GetAttributeAddress(&anchor, "Count"), &anchor.Count);
    EXPECT_EQ(type->GetAttributeAddress(&anchor, "Waypoints[3].y"), &anchor.Waypoints[3].y);
    // Without an index the address is that of the vector itself, not of its first element.
    EXPECT_EQ(type->GetAttributeAddress(&anchor, "Waypoints"), static_cast<void*>(&anchor.Waypoints));
    EXPECT_EQ(type->GetAttributeAddress(&anchor, "Position.x"), &anchor.Position.x);
    EXPECT_EQ(type->GetAttributeAddress(&anchor, "Nope"), nullptr);
    EXPECT_FALSE(anchor.AccessAttribute("Nope", nullptr, nullptr, 0, &address, dbAccess_GetAddress));
    EXPECT_EQ(address, nullptr); // cleared first
    char text[8] = "junk";
    // The path is valid here, so the refusal comes from the access mode 7 alone.
    EXPECT_FALSE(anchor.AccessAttribute("Count", nullptr, text, sizeof(text), nullptr, 7));
}

TEST_F(dbObjectTypeTest, FindsAttributesThroughEmbeddedObjectsAndBases)
{
    dbAttributeType* x = type->FindAttribute("Waypoints[0].x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetKind(), dbAttributeKind_Float);
    // The same name gives the vector attribute without an index and the element attribute, of
    // object kind, with one.
    EXPECT_EQ(type->FindAttribute("Waypoints")->GetKind(), dbAttributeKind_Vector);
    EXPECT_EQ(type->FindAttribute("Waypoints[0]")->GetKind(), dbAttributeKind_Object);
    // The offset counts from the start of the embedded structure, not of the anchor: two four-byte
    // floats precede z.
    EXPECT_EQ(type->FindAttribute("Position.z")->GetOffset(), 8);
    EXPECT_EQ(type->FindAttribute("Nope"), nullptr);
    EXPECT_EQ(type->FindAttribute(nullptr), nullptr);

    dbObjectType* derived = dbTestDerived::GetStaticObjectType();
    ASSERT_NE(derived, nullptr);
    EXPECT_NE(derived->FindAttribute("Count"), nullptr);
    EXPECT_EQ(derived->GetBaseType(), type); // registered before its base, linked at the first access
    EXPECT_TRUE(derived->IsA(type));
    EXPECT_TRUE(derived->IsA(derived));
    EXPECT_FALSE(type->IsA(derived));
    EXPECT_FALSE(type->IsA(dbTestTarget::GetStaticObjectType()));
    // The name is looked for along the whole chain of bases, here two levels up from the derived
    // type.
    EXPECT_TRUE(derived->IsANamed("dbNamedObject"));
    EXPECT_FALSE(derived->IsANamed("aiNothing"));

    dbTestDerived object;
    object.Count = 6;
    char alias[16];
    // The alias is a second attribute name that reads the value stored in Count.
    EXPECT_TRUE(object.GetAttributeText("CountAlias", alias, sizeof(alias)));
    EXPECT_STREQ(alias, "6");
    EXPECT_TRUE(dbTestDerived::GetStaticObjectType()->FindMethod("SetCount")->InvokeWithText(&object, "11"));
    EXPECT_EQ(object.Count, 11);
    object.Extra = 4;
    // Paths through the derived type reach its own members and the vectors declared in its base
    // alike.
    object.Waypoints.resize(3);
    object.Waypoints[2].x = 9.0f;
    char text[32];
    EXPECT_TRUE(object.GetAttributeText("Extra", text, sizeof(text)));
    EXPECT_STREQ(text, "4");
    EXPECT_TRUE(object.GetAttributeText("Waypoints[2].x", text, sizeof(text)));
    EXPECT_STREQ(text, "9.000");
}

TEST_F(dbObjectTypeTest, AttributesSortInByteOrder)
{
    // Pending members are resolved first, so the order is checked on the list as it stands after
    // they were added.
    dbTypeManager::Instance()->ResolveAll();
    std::vector<std::string> names;
    for (size_t i = 0; i < type->GetAttributeCount(); ++i)
        names.push_back(type->GetAttribute(i)->GetName());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    const auto zeta = std::find(names.begin(), names.end(), "Zeta");
    const auto alpha = std::find(names.begin(), names.end(), "alpha");
    ASSERT_NE(zeta, names.end());
    ASSERT_NE(alpha, names.end());
    // Upper-case letters come before lower-case ones in byte order, so "Zeta" precedes "alpha".
    // Sorting without regard to case would turn them round.
    EXPECT_LT(zeta, alpha);
}

TEST_F(dbObjectTypeTest, PendingMembersResolveLaterOrAreDropped)
{
    dbTypeManager* manager = dbTypeManager::Instance();
    dbObjectType* type = manager->CreateObjectType(manager->GetTypeInfo("class aiPending", 16), nullptr, false);
    // The type of a float is already known, so this attribute is created at once. The three below
    // return null and are only noted as pending.
    EXPECT_NE(type->AddAttribute("Speed", manager->GetTypeInfoOf<float>(), 0, nullptr), nullptr);
    // A member of a type not registered yet, one named like an existing attribute,
    // and one whose type never appears.
    EXPECT_EQ(type->AddAttribute("Later", manager->GetTypeInfo("class aiLater", 4), 4, nullptr), nullptr);
    EXPECT_EQ(type->AddAttribute("speed", manager->GetTypeInfo("class aiLater", 4), 8, nullptr), nullptr);
    EXPECT_EQ(type->AddAttribute("Never", manager->GetTypeInfo("class aiNever", 4), 12, nullptr), nullptr);
    EXPECT_EQ(type->GetPendingAttributeCount(), 3u);

    // Registering this type is what lets "Later" resolve, while the type of "Never" stays unknown.
    // Its own base name also refers to a type that does not exist yet.
    dbObjectType* later = manager->CreateObjectType(manager->GetTypeInfo("class aiLater", 4), nullptr, false);
    later->SetBaseTypeName("aiBaseLater");
    // The capture starts right before resolving, so the counts below cover only the messages of
    // that step.
    twLogCapture log;
    manager->ResolveAll();
    const std::string text = log.Text();
    // Resolving empties the pending list whether a member was created or dropped.
    EXPECT_EQ(type->GetPendingAttributeCount(), 0u);
    ASSERT_NE(type->FindAttribute("Later"), nullptr);
    EXPECT_EQ(type->FindAttribute("Later")->GetObjectType(), later);
    // The clash with "Speed" is found without regard to case, although lookups are case-sensitive.
    // That is why "speed" finds nothing here instead of the existing attribute.
    EXPECT_EQ(type->FindAttribute("speed"), nullptr); // dropped silently
    EXPECT_EQ(type->FindAttribute("Never"), nullptr);
    EXPECT_EQ(twCountOf(text, "Database: Unable to create attribute 'Never' of type 'aiNever'."), 1);
    EXPECT_EQ(twCountOf(text, "'speed'"), 0);

    // A base registered after the derived type links at the next access.
    EXPECT_EQ(later->GetBaseType(), nullptr);
    // Until the base is linked, its name is answered from the text that was set.
    EXPECT_STREQ(later->GetBaseTypeName(), "aiBaseLater");
    dbObjectType* base = manager->CreateObjectType(manager->GetTypeInfo("class aiBaseLater", 4), nullptr, false);
    // This lookup is the access that links the base. It finds nothing, since neither type has an
    // attribute "x", but the link remains.
    EXPECT_EQ(later->FindAttribute("x"), nullptr);
    EXPECT_EQ(later->GetBaseType(), base);
    EXPECT_STREQ(later->GetBaseTypeName(), "aiBaseLater");
    // Once linked, a new base name changes nothing.
    later->SetBaseTypeName("dbNamedObject");
    EXPECT_EQ(later->GetBaseType(), base);
    EXPECT_STREQ(later->GetBaseTypeName(), "aiBaseLater");
}

TEST_F(dbObjectTypeTest, CreatesAndDestroysInstances)
{
    dbNamedObject* object = type->CreateInstance("made", nullptr, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->GetName(), "made");
    EXPECT_EQ(object->GetObjectType(), type);
    // The flag tells whether the caller supplied the memory. It is false here because
    // CreateInstance allocated the object, and true for the placed one below, whose storage is a
    // local array that must not be freed.
    type->DestroyInstance(object, false);

    // An array of unsigned char has no alignment of its own to rely on, so it is given that of the
    // object built in it.
    alignas(dbTestTarget) unsigned char memory[sizeof(dbTestTarget)];
    dbNamedObject* placed = dbTestTarget::GetStaticObjectType()->CreateInstance(nullptr, memory, nullptr);
    EXPECT_EQ(static_cast<void*>(placed), static_cast<void*>(memory));
    dbTestTarget::GetStaticObjectType()->DestroyInstance(placed, true);

    // A plain structure is wrapped in a naked object.
    dbObjectType* waypoint = dbTypeManager::Instance()->FindObjectType("dbTestWaypoint");
    ASSERT_NE(waypoint, nullptr);
    dbNamedObject* wrapped = waypoint->CreateInstance(nullptr, nullptr, nullptr);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_TRUE(wrapped->SetAttributeText("y", "2"));
    // For a wrapped structure GetData gives the structure, not the wrapper, and attribute paths
    // start there.
    EXPECT_EQ(static_cast<dbTestWaypoint*>(wrapped->GetData())->y, 2.0f);
    waypoint->DestroyInstance(wrapped, false);

    dbTypeManager* manager = dbTypeManager::Instance();
    dbObjectType* bare = manager->CreateObjectType(manager->GetTypeInfo("class aiBare", 4), nullptr, false);
    // A type that cannot build instances answers null, and destroying null is accepted.
    EXPECT_EQ(bare->CreateInstance("x", nullptr, nullptr), nullptr);
    bare->DestroyInstance(nullptr, false);
}

TEST_F(dbObjectTypeTest, SplitsPathSteps)
{
    struct Case
    {
        const char* path;
        bool ok;
        const char* name;
        int32_t index;
        const char* rest;
    };
    // An index of -1 stands for no index, and both "a[]" and any negative index are reduced to it.
    // The rest begins after the dot that ends the step, so "a[4].b" gives "a", 4 and "b".
    const Case cases[] = {
        {"a", true, "a", -1, ""},         {"a.b.c", true, "a", -1, "b.c"}, {"a[4].b", true, "a", 4, "b"},
        {"...a", true, "a", -1, ""},      {"a[]", true, "a", -1, ""},      {"a[-3]", true, "a", -1, ""},
        {"a[1][2]", false, "", 0, ""},    {"a]1[", false, "", 0, ""},      {"a[1", false, "", 0, ""},
        {"a1]", false, "", 0, ""},        {"a[-]", false, "", 0, ""},      {"a[1x]", false, "", 0, ""},
    };
    for (const Case& c : cases)
    {
        dbPathStep step;
        ASSERT_EQ(dbPath_SplitStep(c.path, &step), c.ok) << c.path;
        // The step's fields are not compared after a failed split, so the values in those rows are
        // only fillers.
        if (!c.ok)
            continue;
        EXPECT_EQ(step.name, c.name) << c.path;
        EXPECT_EQ(step.index, c.index) << c.path;
        EXPECT_EQ(step.rest, c.rest) << c.path;
    }
}
}  // namespace

namespace
{
// Paths and texts put together from fragments of valid and broken syntax, with a fixed
// seed: every access must answer without touching memory outside the object, and a
// refused write must leave the object as it was.
TEST_F(dbObjectTypeTest, AssembledPathsAndTextsAreHandledSafely)
{
    const char* fragments[] = {"Waypoints", "Numbers", "Names", "Targets", "Home", "Position", "Count", "Label",
                            "Effect",    "Escort",  "Target", "x",      "length", "[",     "]",     "[0]",
                            "[5]",       "[-1]",    "[999999]", ".",    "..",     "[2][3]", "",      "\xff"};
    const char* texts[] = {"0", "1", "-1", "1e-50", "Birds", "abc", "0x1F", "", "NULL", "99999999999", "3.5"};
    uint32_t seed = 12345;
    // Unsigned arithmetic wraps, which this generator relies on. The low eight bits are shifted
    // out because they repeat after short periods and would make the choices follow a pattern.
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    // With one element each, these vectors can be reached by "[0]" as well as by paths that miss.
    anchor.Numbers.push_back(1);
    anchor.Names.push_back(crString("n"));
    for (int round = 0; round < 20000; ++round)
    {
        std::string path;
        const uint32_t count = 1 + next(5);
        for (uint32_t i = 0; i < count; ++i)
            path += fragments[next(std::size(fragments))];
        const char* text = texts[next(std::size(texts))];
        // The buffer is kept small on purpose: "Vector, Length: 5" has 17 characters and must be
        // cut to fit with its terminator.
        char output[16];
        void* address = nullptr;
        const int32_t mode = int32_t(next(3));
        // Size and count are taken anew in each round, because successful writes of earlier rounds
        // may have changed them.
        const size_t waypoints = anchor.Waypoints.size();
        const int count0 = anchor.Count;
        const bool ok = anchor.AccessAttribute(path.c_str(), text, output, sizeof(output), &address, mode);
        if (mode == dbAccess_GetText)
        {
            // This also catches a missing terminator, and the path in the message identifies the
            // failing round.
            ASSERT_LT(std::strlen(output), sizeof(output)) << path;
        }
        if (mode == dbAccess_SetText && !ok)
        {
            ASSERT_EQ(anchor.Waypoints.size(), waypoints) << path;
            ASSERT_EQ(anchor.Count, count0) << path;
        }
        // Vectors grow by one element at most per write.
        ASSERT_LE(anchor.Waypoints.size(), waypoints + 1) << path;
    }
    // Deleting null does nothing, so this works whether or not the rounds left an object in
    // Escort. The pointer is cleared because the anchor lives on until the fixture is destroyed.
    delete anchor.Escort;
    anchor.Escort = nullptr;
}
}  // namespace
