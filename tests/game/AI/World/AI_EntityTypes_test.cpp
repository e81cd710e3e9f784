// The entity classes as database types: names, bases, attributes, storage, the plain records the
// database tool makes, and a file written from records read back as live entities.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Flight/AI_BuildingEntity.h"
#include "AI/World/AI_EntityClasses.h"
#include "AI/World/AI_EntityTypes.h"
#include "AI/Flight/AI_TrainEntities.h"
#include "Database/DB_BinaryFile.h"
#include "Database/DB_EnumType.h"
#include "Database/DB_FileTestTypes.h"
#include "Database/DB_XmlObjectFile.h"

namespace
{
// Checks that the database type of each entity class can create two forms of object: a live entity
// while a create function is set for the class, and a plain record while that function is null.
// Those create functions are shared state, so ScopedRecordMode clears them for a scope and puts
// them back. The tests compare the types with a table, create and destroy objects in both forms,
// then save records to a file and load them again once record mode has ended. The last test needs
// no fixture and looks up an enum type through the type manager's singleton.
std::vector<aiEntityClass> AllEntityClasses()
{
    std::vector<aiEntityClass> classes;
    for (int32_t cls = 0; cls < aiEntityClass_Count; ++cls)
        classes.push_back(aiEntityClass(cls));
    return classes;
}

// Makes the types create plain records while it lives, as in the database tool.
class ScopedRecordMode
{
public:
    // Each function is saved before it is cleared, because the destructor has no other source to
    // restore it from.
    ScopedRecordMode()
    {
        for (int32_t cls = 0; cls < aiEntityClass_Count; ++cls)
        {
            m_saved[cls] = aiEntityTypes_GetCreateFunction(cls);
            aiEntityTypes_SetCreateFunction(cls, nullptr);
        }
    }
    // Runs on leaving the scope, also when a failed ASSERT returns from the test early, so later
    // tests create live entities again.
    ~ScopedRecordMode()
    {
        for (int32_t cls = 0; cls < aiEntityClass_Count; ++cls)
            aiEntityTypes_SetCreateFunction(cls, m_saved[cls]);
    }

private:
    // Indexed by class value, one slot for each class below aiEntityClass_Count.
    dbCreateFunction m_saved[aiEntityClass_Count] = {};
};

// gtest calls SetUp before each test, so the class installation is repeated for each one, after
// the base fixture's own setup.
class aiEntityTypesTest : public tdbFixture
{
protected:
    void SetUp() override
    {
        tdbFixture::SetUp();
        aiEntity_InstallDatabaseClass();
    }
};
} // namespace

TEST_F(aiEntityTypesTest, EachClassIsATypeNamedAsTheClassWithItsBase)
{
    // The base is the direct one, and the attributes are those the type adds itself; inherited
    // ones must not be listed, as the comparison is for equality.
    struct Case
    {
        aiEntityClass cls;
        const char* base;
        std::vector<std::string> attributes;
    };
    // Two rows have another row's type as base: the player aircraft and the locomotive. They reach
    // aiEntity in two steps, which the IsA check in the loop covers.
    const Case cases[] = {
        {aiEntityClass_Entity, "aiEntityPlacement", {}},
        {aiEntityClass_Aircraft, "aiEntity", {"SpawnAsCorpse", "HasFlareWeapon", "IsTaxiing"}},
        {aiEntityClass_PlayerAircraft, "aiAircraftEntity", {}},
        {aiEntityClass_Building, "aiEntity", {"ManagedPlacementArea"}},
        {aiEntityClass_FlakGun, "aiEntity", {}},
        {aiEntityClass_LandMark, "aiEntity", {}},
        {aiEntityClass_Ship, "aiEntity", {}},
        {aiEntityClass_Spotlight, "aiEntity", {}},
        {aiEntityClass_TrainCarriage, "aiEntity", {}},
        {aiEntityClass_TrainLocomotive, "aiTrainCarriageEntity", {}},
        {aiEntityClass_Vehicle, "aiEntity", {}},
        {aiEntityClass_LittlePeopleGroup,
         "aiEntity",
         {"PersonCount", "FormationType", "FormationParameters", "RandomOrientation", "AIPersistence",
          "TextureVariants", "EquippedWithGun", "EquippedWithHelmet", "HelmetType", "ReservedForBailouts"}},
        {aiEntityClass_Anchor, "aiEntity", {"RelativeToEntityID", "ProximityEffect"}},
    };
    // The attributes that are not bool.
    const std::map<std::string, std::string> typed = {
        {"PersonCount", "unsigned int"},      {"FormationType", "aiLittlePeopleFormationType"},
        {"FormationParameters", "maVector4D"}, {"AIPersistence", "aiLittlePeoplePersistence"},
        {"TextureVariants", "crString"},       {"HelmetType", "int"},
        {"RelativeToEntityID", "int"},         {"ProximityEffect", "aiAnchor::ProximityEffect"},
    };
    // A class added to the enum without a row here stops the test, instead of going unchecked.
    ASSERT_EQ(std::size(cases), size_t(aiEntityClass_Count));
    dbObjectType* entityType = aiEntityTypes_GetObjectType(aiEntityClass_Entity);
    for (const Case& c : cases)
    {
        const char* name = aiEntityClass_GetName(c.cls);
        SCOPED_TRACE(name);
        // The name is available from the class and from the type table, and both must give the
        // same text.
        EXPECT_STREQ(aiEntityTypes_GetTypeName(c.cls), name);
        dbObjectType* type = types->FindObjectType(name);
        ASSERT_NE(type, nullptr);
        // Lookup by name and lookup by class must return the same object, not merely two equal
        // types.
        EXPECT_EQ(type, aiEntityTypes_GetObjectType(c.cls));
        EXPECT_STREQ(type->GetTypeName(), name);
        ASSERT_NE(type->GetBaseType(), nullptr);
        EXPECT_STREQ(type->GetBaseType()->GetTypeName(), c.base);
        // For the aiEntity row this compares the type with itself, so IsA has to be true for a
        // type and itself as well.
        EXPECT_TRUE(type->IsA(entityType));
        // The registry keeps a type's own attributes sorted by name.
        std::vector<std::string> own;
        for (size_t i = 0; i < type->GetAttributeCount(); ++i)
        {
            own.push_back(type->GetAttribute(i)->GetNameString());
            const auto found = typed.find(own.back());
            // An attribute missing from the map is expected to be bool: "IsTaxiing" is not found
            // and must answer "bool", while "PersonCount" is found and must answer "unsigned int".
            EXPECT_STREQ(type->GetAttribute(i)->GetTypeName(), found != typed.end() ? found->second.c_str() : "bool")
                << own.back();
        }
        // The rows are const, so a copy is sorted. Sorting both sides leaves the table free to
        // list attributes in any order.
        std::vector<std::string> expected = c.attributes;
        std::sort(expected.begin(), expected.end());
        std::sort(own.begin(), own.end());
        EXPECT_EQ(own, expected);
        // Inherited placement attributes are reachable by path.
        EXPECT_NE(type->FindAttribute("entityID"), nullptr);

        // A live object answers its class's type.
        dbNamedObject* object = type->CreateInstance("live", nullptr, nullptr);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetObjectType(), type);
        // The cast succeeds because no record mode is active here; a plain record would give null.
        aiEntity* entity = dynamic_cast<aiEntity*>(object);
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(aiEntity_GetClass(*entity), c.cls);
        // The flag is false because CreateInstance was given no memory, so the storage belongs to
        // the type and goes with the object.
        type->DestroyInstance(object, false);
    }
    // A locomotive counts as a carriage, not the other way round.
    dbObjectType* carriage = aiEntityTypes_GetObjectType(aiEntityClass_TrainCarriage);
    dbObjectType* locomotive = aiEntityTypes_GetObjectType(aiEntityClass_TrainLocomotive);
    EXPECT_TRUE(locomotive->IsA(carriage));
    // IsANamed has to accept the name of a base, not only the type's own name.
    EXPECT_TRUE(locomotive->IsANamed("aiTrainCarriageEntity"));
    EXPECT_FALSE(carriage->IsA(locomotive));
    EXPECT_TRUE(aiEntityTypes_GetObjectType(aiEntityClass_PlayerAircraft)->IsANamed("aiAircraftEntity"));
    EXPECT_FALSE(aiEntityTypes_GetObjectType(aiEntityClass_Ship)->IsANamed("aiAircraftEntity"));
    // Values that are not classes give a null type but still a printable name, "none", so a caller
    // may print the name without a check but must check the type.
    EXPECT_EQ(aiEntityTypes_GetObjectType(aiEntityClass_Count), nullptr);
    EXPECT_EQ(aiEntityTypes_GetObjectType(aiEntityClass_None), nullptr);
    EXPECT_STREQ(aiEntityTypes_GetTypeName(aiEntityClass_Count), "none");
}

TEST_F(aiEntityTypesTest, CreatedInGivenOrNewStorageAsLiveClassesOrPlainRecords)
{
    for (bool records : {false, true})
    {
        // Lives for one pass of the outer loop. The first pass leaves it null and creates live
        // entities; the second clears the create functions until the pass ends.
        std::unique_ptr<ScopedRecordMode> mode = records ? std::make_unique<ScopedRecordMode>() : nullptr;
        for (aiEntityClass cls : AllEntityClasses())
        {
            SCOPED_TRACE(std::string(aiEntityClass_GetName(cls)) + (records ? " record" : " live"));
            dbObjectType* type = aiEntityTypes_GetObjectType(cls);
            // Rounds up to a multiple of 64, since aligned_alloc expects the size to be a multiple
            // of the alignment. A size of 200 gives 263, and masking the low six bits leaves 256.
            const size_t size = (size_t(type->GetSize()) + 63) & ~size_t(63);
            void* memory = std::aligned_alloc(64, size);
            ASSERT_NE(memory, nullptr);
            dbNamedObject* placed = type->CreateInstance("placed", memory, nullptr);
            // The object must start exactly at the given address, so the dbNamedObject part has to
            // lie at offset zero in both forms.
            EXPECT_EQ(static_cast<void*>(placed), memory);
            ASSERT_NE(placed, nullptr);
            EXPECT_EQ(placed->GetObjectType(), type);
            EXPECT_STREQ(placed->GetName(), "placed");
            // This is what tells the two forms apart: both answer the same type, but only the live
            // one is an aiEntity.
            EXPECT_EQ(dynamic_cast<aiEntity*>(placed) != nullptr, !records);
            // Defaults of the stored fields, whichever form the object takes.
            const aiEntityPlacement* placement = dynamic_cast<aiEntityPlacement*>(placed);
            // The cast must work for records too, so both forms share aiEntityPlacement as a base
            // and keep the stored fields there.
            ASSERT_NE(placement, nullptr);
            EXPECT_EQ(placement->entityID, 0xFFFFFFFFu);
            EXPECT_EQ(placement->damageScale, 1.0f);
            for (size_t i = 0; i < type->GetAttributeCount(); ++i)
            {
                // Only bool attributes have a common default to compare; the others are passed
                // over.
                if (std::strcmp(type->GetAttribute(i)->GetTypeName(), "bool") != 0)
                    continue;
                char text[16];
                // Reads through the type by attribute name, so the same call serves a record,
                // which has no entity class to cast to.
                ASSERT_TRUE(type->GetAttributeText(placed, type->GetAttribute(i)->GetName(), text, sizeof(text)));
                EXPECT_STREQ(text, "False");
            }
            // True marks storage owned by the caller: the object is destroyed but its memory
            // stays, and the free below releases it. The order matters, as the destructor still
            // needs the memory.
            type->DestroyInstance(placed, true);
            std::free(memory);

            // Without given memory the type allocates for itself, so the matching destroy call
            // passes false.
            dbNamedObject* fresh = type->CreateInstance("fresh", nullptr, nullptr);
            ASSERT_NE(fresh, nullptr);
            EXPECT_EQ(fresh->GetObjectType(), type);
            type->DestroyInstance(fresh, false);
        }
    }
}

TEST_F(aiEntityTypesTest, AFileTheToolWritesFromRecordsLoadsAsLiveEntities)
{
    // SpawnAsCorpse is left out on purpose of the bandit's attributes, so that the checks can tell
    // a default from a value that was read.
    const char* text = "<dbFolder name=\"mission\">"
                       "<dbNamedObject name=\"bandit\" type=\"aiAircraftEntity\">"
                       "<dbAttribute name=\"entityID\" value=\"7\"/>"
                       "<dbAttribute name=\"type\" value=\"ComplexAIAircraft\"/>"
                       "<dbAttribute name=\"IsTaxiing\" value=\"true\"/>"
                       "<dbAttribute name=\"HasFlareWeapon\" value=\"true\"/>"
                       "<dbAttribute name=\"entityName\" value=\"Red Baron\"/>"
                       "</dbNamedObject>"
                       "<dbNamedObject name=\"depot\" type=\"aiBuildingEntity\">"
                       "<dbAttribute name=\"ManagedPlacementArea\" value=\"true\"/>"
                       "<dbAttribute name=\"maxHealth\" value=\"250\"/>"
                       "</dbNamedObject>"
                       "<dbNamedObject name=\"engine\" type=\"aiTrainLocomotiveEntity\">"
                       "<dbAttribute name=\"type\" value=\"TrainLocomotive\"/>"
                       "</dbNamedObject>"
                       "</dbFolder>";
    const std::string path = dir.Path() + "/mission.db.w32";
    {
        // The block limits record mode to reading the text and saving. It must end before the load
        // below, or the file would come back as records.
        ScopedRecordMode tool;
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(types, root, text));
        dbNamedObject* bandit = objects->FindObjectByPath("mission/bandit");
        ASSERT_NE(bandit, nullptr);
        // Null shows that the reader made a plain record, although the type named in the text is
        // an entity class.
        EXPECT_EQ(dynamic_cast<aiEntity*>(bandit), nullptr);
        char value[16];
        ASSERT_TRUE(bandit->GetObjectType()->GetAttributeText(bandit, "IsTaxiing", value, sizeof(value)));
        // Text goes in as "true" and comes out as "True", so the value was parsed and formatted
        // again, not kept as a string.
        EXPECT_STREQ(value, "True");
        ASSERT_TRUE(bandit->GetObjectType()->GetAttributeText(bandit, "SpawnAsCorpse", value, sizeof(value)));
        EXPECT_STREQ(value, "False");
        ASSERT_TRUE(dbSerialiser_SaveFile(types, objects, "/mission", path.c_str(), dbByteOrder_Default, -1));
        // Emptied after the save and before the load, so whatever the later lookups find must have
        // come from the file.
        objects->Clear();
    }
    // Byte order and the last argument match those of the save; the folder path is the same too.
    ASSERT_TRUE(dbSerialiser_LoadFile(types, objects, "/mission", path.c_str(), dbByteOrder_Default, -1));
    // The cast gives null for a record, so the ASSERT below also proves that the loaded object is
    // live.
    aiAircraftEntity* bandit = dynamic_cast<aiAircraftEntity*>(objects->FindObjectByPath("mission/bandit"));
    ASSERT_NE(bandit, nullptr);
    EXPECT_EQ(bandit->entityID, 7u);
    EXPECT_EQ(bandit->type, aiEntityType_ComplexAIAircraft);
    EXPECT_TRUE(bandit->IsTaxiing);
    EXPECT_TRUE(bandit->HasFlareWeapon);
    // Never given in the text, so the default has survived both the save and the load.
    EXPECT_FALSE(bandit->SpawnAsCorpse);
    EXPECT_STREQ(bandit->entityName.c_str(), "Red Baron");
    aiBuildingEntity* depot = dynamic_cast<aiBuildingEntity*>(objects->FindObjectByPath("mission/depot"));
    ASSERT_NE(depot, nullptr);
    EXPECT_TRUE(depot->ManagedPlacementArea);
    // Written as the text "250" and stored as a float, which holds this value exactly.
    EXPECT_EQ(depot->maxHealth, 250.0f);
    dbNamedObject* engine = objects->FindObjectByPath("mission/engine");
    ASSERT_NE(engine, nullptr);
    EXPECT_NE(dynamic_cast<aiTrainLocomotiveEntity*>(engine), nullptr);
    // The type relation holds for a loaded object as well: a locomotive read from the file still
    // counts as a carriage.
    EXPECT_TRUE(engine->GetObjectType()->IsA(aiTrainCarriageEntity::GetStaticObjectType()));
}

TEST(aiEntityTypes, SmokeTrailTypeIsRegisteredWithItsThreeNames)
{
    // The enum type is searched for among the root type's attributes, so being registered means
    // being listed there.
    dbObjectType* root = dbTypeManager::Instance()->GetRootType();
    const dbEnumType* smoke = nullptr;
    for (size_t i = 0; i < root->GetAttributeCount(); ++i)
        if (root->GetAttribute(i)->GetNameString() == "aiAircraftEntitySmokeTrailType")
            smoke = dynamic_cast<const dbEnumType*>(root->GetAttribute(i));
    // Null either when no attribute has the name or when the one found is not a dbEnumType, so one
    // check covers both.
    ASSERT_NE(smoke, nullptr);
    // Checked before the names, so that the three lookups below stay within the list.
    ASSERT_EQ(smoke->GetValueCount(), 3);
    EXPECT_STREQ(smoke->GetValueName(SmokeTrailType_Red), "SmokeTrailType_Red");
    EXPECT_STREQ(smoke->GetValueName(SmokeTrailType_White), "SmokeTrailType_White");
    EXPECT_STREQ(smoke->GetValueName(SmokeTrailType_Black), "SmokeTrailType_Black");
}
