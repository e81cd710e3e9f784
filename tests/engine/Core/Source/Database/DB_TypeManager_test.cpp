/*
 * Checks the type registry: how compiler spellings are reduced to names, how type records are
 * shared, how types are numbered and found, and how objects and attribute kinds are made from
 * names. The tests work on the one dbTypeManager instance, and several add types to it or shut it
 * down to begin with the built-in types alone. The fixture therefore rebuilds the registry after
 * each test, and each test fetches the manager again instead of keeping a pointer from an earlier
 * one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DB_TestTypes.h"

namespace
{
// Each test starts from a registry with the static registrations, resolved.
class dbTypeManagerTest : public ::testing::Test
{
protected:
    // The rebuild comes after a test, not before it, so the first test to run uses the registry as
    // program start left it.
    void TearDown() override { dbTest_ResetRegistry(); }
};

TEST_F(dbTypeManagerTest, ReducesCompilerNames)
{
    struct Case
    {
        const char* compilerName;
        const char* name;
        // Counts the stars; for a vector they are those of its element.
        int32_t depth;
        bool vector;
    };
    // In "class dbVector<class aiAnchor *>" the wrapper sets the vector flag, the star gives depth
    // 1, and the class words and spaces go, leaving "aiAnchor". In "myconstantstaticthing", taking
    // out "const" and "static" joins what is left into "myantthing".
    const Case cases[] = {
        {"class aiAnchor", "aiAnchor", 0, false},
        {"class dbVector<class aiAnchor *>", "aiAnchor", 1, true},
        {"class aiAnchor *", "aiAnchor", 1, false},
        {"unsigned int", "unsigned int", 0, false},
        {"enum coMemoryPoolType", "coMemoryPoolType", 0, false},
        {"class crStringTemplate<char, class crStringAllocator<char>, struct std::char_traits<char> >",
         "crStringTemplate<char,crStringAllocator<char>,std::char_traits<char>>", 0, false},
        {"class aiStaticConstant", "aiStaticConstant", 0, false}, // upper case: kept
        {"class myconstantstaticthing", "myantthing", 0, false}, // the words go wherever they are
        {"const char * *", "char", 2, false},
        {"dbVector<int>", "int", 0, true},
    };
    for (const Case& c : cases)
    {
        // The size of 4 is a filler; no case checks it.
        const dbTypeInfo info(c.compilerName, 4);
        EXPECT_EQ(info.name, c.name) << c.compilerName;
        EXPECT_EQ(info.pointerDepth, c.depth) << c.compilerName;
        EXPECT_EQ(info.isVector, c.vector) << c.compilerName;
    }
}

TEST_F(dbTypeManagerTest, TypeNamesAreSpelledNotMangled)
{
    EXPECT_EQ(dbTypeName<dbTestAnchor>::Get(), "dbTestAnchor");
    EXPECT_EQ(dbTypeName<dbVector<dbTestTarget*>>::Get(), "dbVector<dbTestTarget*>");
    // The alias is kept, not the basic_string template behind it.
    EXPECT_EQ(dbTypeName<std::string>::Get(), "std::string");
    EXPECT_EQ(dbTypeName<unsigned short>::Get(), "unsigned short");
    EXPECT_EQ(dbTypeName<maVector3D>::Get(), "maVector3D");
    dbTypeManager* manager = dbTypeManager::Instance();
    dbObjectType* type = manager->FindObjectType("dbTestAnchor");
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetTypeName(), "dbTestAnchor");
    EXPECT_STREQ(type->GetDisplayName(), ""); // registered name equals the type name
}

TEST_F(dbTypeManagerTest, TypeInfoRecordsAreSharedAndKeepTheFirstSize)
{
    dbTypeManager* manager = dbTypeManager::Instance();
    // This first request creates the record and fixes its size at 12. The later request with 40
    // gets the same record, still 12, because the size plays no part in the look-up.
    const dbTypeInfo* first = manager->GetTypeInfo("class aiTestOnly", 12);
    EXPECT_EQ(manager->GetTypeInfo("class aiTestOnly", 12), first);
    const dbTypeInfo* other = manager->GetTypeInfo("class aiTestOnly", 40);
    EXPECT_EQ(other, first);
    EXPECT_EQ(other->size, 12);
    // Both spellings reduce to "aiTestOnly" with depth 1, so the vector flag alone keeps the two
    // records apart.
    const dbTypeInfo* vector = manager->GetTypeInfo("class dbVector<class aiTestOnly *>", 8);
    const dbTypeInfo* pointer = manager->GetTypeInfo("class aiTestOnly *", 8);
    EXPECT_NE(vector, pointer);
    EXPECT_TRUE(vector->isVector);
    EXPECT_FALSE(pointer->isVector);
    EXPECT_EQ(vector->pointerDepth, 1);
    EXPECT_EQ(pointer->pointerDepth, 1);
    EXPECT_EQ(manager->AddTypeInfo(dbTypeInfo("aiTestOnly", 12, false)), first);
    // Finding does not create: a name without a record gives null, whereas GetTypeInfo would add
    // one.
    EXPECT_EQ(manager->FindTypeInfo(dbTypeInfo("aiUnheardOf", 4, false)), nullptr);
}

// Renumbering: the built-in types keep the first numbers, the named types follow in the order
// given (a name of no type is skipped), every other type after them by name; the numbers run from
// 1 without gaps whatever order the types were made in, and the look-up by name is unchanged.
TEST_F(dbTypeManagerTest, RenumberingGivesTheSameNumbersWhateverTheCreationOrder)
{
    // Builds a new registry with the types made in the given order, renumbers it and returns the
    // type names in the order of their numbers, each followed by a space.
    const auto make = [](const std::vector<const char*>& names) {
        dbTypeManager::Shutdown();
        dbTypeManager* manager = dbTypeManager::Instance();
        for (const char* name : names)
            manager->CreateObjectType(manager->GetTypeInfo((std::string("class ") + name).c_str(), 8), name, false);
        // The unknown name stands between two real ones to show that skipping it leaves no gap:
        // aiSecond becomes 8 and aiFirst 9, then aiAlpha 10 and aiZulu 11.
        const char* order[] = {"aiSecond", "aiNoSuchType", "aiFirst"};
        manager->Renumber(order, 3);
        std::string listing;
        for (size_t i = 0; i < manager->GetObjectTypeCount(); ++i)
        {
            const dbObjectType* type = manager->GetObjectType(i);
            // Index and number stay in step: the type at index 0 has number 1.
            EXPECT_EQ(type->GetTypeId(), int32_t(i + 1));
            EXPECT_EQ(manager->FindObjectType(type->GetTypeName()), type);
            listing += std::string(type->GetTypeName()) + " ";
        }
        return listing;
    };
    const std::string expected = "dbNamedObject maVector2D maVector3D maVector4D maMatrix4x4 maQuaternion "
                                 "maRotationAboutAxis aiSecond aiFirst aiAlpha aiZulu ";
    EXPECT_EQ(make({"aiZulu", "aiFirst", "aiAlpha", "aiSecond"}), expected);
    EXPECT_EQ(make({"aiSecond", "aiAlpha", "aiFirst", "aiZulu"}), expected);
    // This is the registry left by the last call of make, holding 7 built-in and 4 named types,
    // hence 12 for the next one.
    dbTypeManager* manager = dbTypeManager::Instance();
    dbObjectType* later = manager->CreateObjectType(manager->GetTypeInfo("class aiLater", 8), "aiLater", false);
    EXPECT_EQ(later->GetTypeId(), 12) << "a type made afterwards takes the next number";
}

TEST_F(dbTypeManagerTest, BuiltInTypesComeFirstAndTheFirstUserTypeIsEight)
{
    // Shutting down drops the static registrations as well. A new instance does not run them again
    // by itself, which is why dbTestAnchor is not found below.
    dbTypeManager::Shutdown();
    dbTypeManager* manager = dbTypeManager::Instance();
    const char* builtIns[] = {"dbNamedObject", "maVector2D", "maVector3D", "maVector4D",
                              "maMatrix4x4", "maQuaternion", "maRotationAboutAxis"};
    for (int32_t i = 0; i < 7; ++i)
    {
        dbObjectType* type = manager->FindObjectType(builtIns[i]);
        ASSERT_NE(type, nullptr) << builtIns[i];
        EXPECT_EQ(type->GetTypeId(), i + 1) << builtIns[i];
        EXPECT_TRUE(manager->IsBuiltInType(type));
    }
    // Only the built-in types after a fresh start.
    EXPECT_EQ(manager->GetObjectTypeCount(), 7u);
    EXPECT_EQ(manager->FindObjectType("dbTestAnchor"), nullptr);
    dbObjectType* user = manager->CreateObjectType(manager->GetTypeInfo("class aiUser", 8), "aiUser", false);
    EXPECT_EQ(user->GetTypeId(), 8);
    EXPECT_FALSE(manager->IsBuiltInType(user));
    // The root type has number 0 and is not among the 7 types counted above.
    EXPECT_EQ(manager->GetRootType()->GetTypeId(), 0);
    EXPECT_EQ(manager->FindObjectType(""), nullptr); // the root type is never found
}

TEST_F(dbTypeManagerTest, StaticRegistrationsRunBeforeTheTests)
{
    dbTypeManager* manager = dbTypeManager::Instance();
    // Registered in a library file that nothing references.
    dbObjectType* library = manager->FindObjectType("dbLibraryRegistered");
    ASSERT_NE(library, nullptr);
    // The exact number depends on the order of registration, so the test asks just for one beyond
    // the built-in types.
    EXPECT_GE(library->GetTypeId(), 8);
    char text[64];
    dbNamedObject* object = manager->CreateObject("dbLibraryRegistered", "lib");
    ASSERT_NE(object, nullptr);
    // Nothing here sets Level, so the 3 is the value the new object starts with.
    EXPECT_TRUE(object->GetAttributeText("Level", text, sizeof(text)));
    EXPECT_STREQ(text, "3");
    // The object goes back to the type that made it instead of being deleted directly.
    library->DestroyInstance(object, false);
    EXPECT_NE(manager->FindObjectType("dbTestAnchor"), nullptr);
}

TEST_F(dbTypeManagerTest, FindsTypesByTypeNameOrDisplayName)
{
    dbTypeManager* manager = dbTypeManager::Instance();
    // The type name comes from the record ("aiLongName", without the class word), and the second
    // argument adds a display name under which the type is found too.
    dbObjectType* type = manager->CreateObjectType(manager->GetTypeInfo("class aiLongName", 4), "Short", false);
    EXPECT_EQ(manager->FindObjectType("aiLongName"), type);
    EXPECT_EQ(manager->FindObjectType("Short"), type);
    EXPECT_EQ(manager->FindObjectType("short"), nullptr); // case-sensitive
    EXPECT_EQ(manager->FindObjectType(nullptr), nullptr);
    // A second registration of a name gives a second type; the first is found.
    dbObjectType* again = manager->CreateObjectType(manager->GetTypeInfo("class aiLongName", 4), nullptr, false);
    EXPECT_NE(again, type);
    EXPECT_EQ(manager->FindObjectType("aiLongName"), type);
    // Removing the first makes the second visible.
    delete type;
    // Deleting a type also takes it out of the manager, so the look-up now reaches the second one.
    // That one was made without a display name, so "Short" is gone.
    EXPECT_EQ(manager->FindObjectType("aiLongName"), again);
    EXPECT_EQ(manager->FindObjectType("Short"), nullptr);
}

TEST_F(dbTypeManagerTest, AddOrFindObjectTypeCopiesOnlyUnknownTypes)
{
    dbTypeManager* manager = dbTypeManager::Instance();
    dbObjectType* registered = manager->FindObjectType("dbTestTarget");
    bool found = false;
    // A type the manager already knows comes back itself, with the flag set and nothing copied.
    EXPECT_EQ(manager->AddOrFindObjectType(registered, &found), registered);
    EXPECT_TRUE(found);

    dbTypeInfo info("aiFromFile", 4, false);
    // Built on the stack with no manager, as a description outside the registry. It therefore has
    // number 0, and adding its copy must not change that.
    dbObjectType fileType(nullptr, &info, nullptr);
    fileType.AddAttribute("Health", manager->GetTypeInfoOf<int>(), 0, nullptr);
    dbObjectType* copy = manager->AddOrFindObjectType(&fileType, &found);
    EXPECT_FALSE(found);
    ASSERT_NE(copy, &fileType);
    // Numbers 1 to 7 belong to the built-in types.
    EXPECT_GT(copy->GetTypeId(), 7);
    EXPECT_EQ(manager->FindObjectType("aiFromFile"), copy);
    ASSERT_EQ(copy->GetAttributeCount(), 1u);
    EXPECT_NE(copy->GetAttribute(0), fileType.GetAttribute(0)); // a deep copy
    EXPECT_EQ(fileType.GetTypeId(), 0);
}

TEST_F(dbTypeManagerTest, CreateObjectNamesTheObjectOrAnswersNull)
{
    dbTypeManager* manager = dbTypeManager::Instance();
    // An unknown type name gives null, not an object of some base type.
    EXPECT_EQ(manager->CreateObject("aiNoSuchType", "x"), nullptr);
    dbNamedObject* object = manager->CreateObject("dbTestTarget", "bob");
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->GetName(), "bob");
    EXPECT_EQ(object->GetObjectType(), manager->FindObjectType("dbTestTarget"));
    object->GetObjectType()->DestroyInstance(object, false);
}

TEST_F(dbTypeManagerTest, KindsFromNames)
{
    dbTypeManager* manager = dbTypeManager::Instance();
    struct Case
    {
        const char* name;
        dbAttributeKind kind;
    };
    // Basic kinds go by their own names, and std::string is accepted in two spellings. Other names
    // are looked up among the registered types, so dbTestEffect and dbTestTarget need the static
    // registrations. A name found nowhere gives Unknown.
    const Case cases[] = {
        {"Unknown", dbAttributeKind_Unknown}, {"bool", dbAttributeKind_Bool},
        {"unsigned char", dbAttributeKind_UnsignedChar}, {"unsigned short", dbAttributeKind_UnsignedShort},
        {"double", dbAttributeKind_Double}, {"crString", dbAttributeKind_CrString},
        {"std::string", dbAttributeKind_StdString}, {"StdString", dbAttributeKind_StdString},
        {"dbTestEffect", dbAttributeKind_Enum}, {"dbTestTarget", dbAttributeKind_Object},
        {"maVector3D", dbAttributeKind_Object}, {"wibble", dbAttributeKind_Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dbAttributeKind_FromName(manager, c.name), c.kind) << c.name;
    // A number outside the known kinds is answered with "Unknown".
    EXPECT_STREQ(dbAttributeKind_GetName(42), "Unknown");
    // The registered name is the C++ spelling where the kind has one; a vector keeps its kind
    // name.
    EXPECT_STREQ(dbAttributeKind_GetRegisteredName(manager, dbAttributeKind_StdString), "std::string");
    EXPECT_STREQ(dbAttributeKind_GetRegisteredName(manager, dbAttributeKind_Vector), "Vector");
    EXPECT_EQ(dbAttributeKind_GetSize(dbAttributeKind_Double), 8);
    // An object's size depends on its class, so the kind alone gives 0, the same answer as for a
    // number that is no kind.
    EXPECT_EQ(dbAttributeKind_GetSize(dbAttributeKind_Object), 0);
    EXPECT_EQ(dbAttributeKind_GetSize(99), 0);
}
}  // namespace
