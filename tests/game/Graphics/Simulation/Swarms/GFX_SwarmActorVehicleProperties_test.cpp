/*
 * Checks the property records of the vehicle, train and spotlight swarm actors: their type
 * relations, their defaults, how XML fills them and how free functions pick the physics out of a
 * record. The fixture joins the type manager to the global object manager and empties the latter
 * around each test, so records read from XML strings land in a known folder tree and are found
 * again by path. The last test reads the real data directory instead, through a file system it
 * starts and stops itself. Types have to be resolved before a record is read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_FileSystem.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShipProperties.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicleProperties.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace
{
// The managers are process-wide singletons, so both ends of a test reset them. Without that, a
// record left by one test could be found by another under the same path: two tests here use
// global/swarms/Vehicles/Opel.
class gfxVehiclePropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
        // The all-vehicles lookup keeps the pointer it once found, so it is dropped together with
        // the objects. A lookup that still held it would never search the emptied tree.
        gfxSwarmActorVehicleAllProperties_Forget();
    }
    void TearDown() override
    {
        // Forgotten before the clear, so the kept pointer does not outlast the record it points
        // to.
        gfxSwarmActorVehicleAllProperties_Forget();
        dbObjectManager::Instance()->Clear();
    }

    // Creates the folders of the path under the root as needed, so a test can read into a folder
    // without preparing it.
    dbFolder* Folder(const char* path) { return dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(path); }
    void Read(const char* folder, const std::string& xml)
    {
        // ASSERT_TRUE leaves only this helper, not the calling test. After a failed read the test
        // goes on, which is why callers check the found record for null before they use it. The
        // XML text is streamed so the failing record can be recognised.
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), Folder(folder), xml.c_str())) << xml;
    }
    dbNamedObject* Find(const char* path) { return dbObjectManager::Instance()->FindObjectByPath(path); }
};

// Walks the type's indexed attributes in order. The index covers the type's own attributes only: a
// kind lists just "Physics" here, although FindAttribute on the same type also finds the inherited
// "LodThresholds".
std::vector<std::string> OwnAttributeNames(dbObjectType* type)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < type->GetAttributeCount(); ++i)
        names.emplace_back(type->GetAttribute(i)->GetName());
    return names;
}
} // namespace

TEST_F(gfxVehiclePropertiesTest, TheKindsShareTheBaseAndEachAddsItsPhysics)
{
    dbObjectType* base = gfxSwarmActorVehiclePropertiesBase::GetStaticObjectType();
    ASSERT_NE(base, nullptr);
    EXPECT_STREQ(base->GetTypeName(), "gfxSwarmActorVehiclePropertiesBase");
    // Its own fields and those it keeps from the swarm actor record.
    for (const char* name : {"NumCorpseLODs", "CustomTextureOnCorpse", "Turrets", "WeaponsPrimary", "WeaponsSecondary",
                             "LodThresholds", "AudioProperties", "IsTank", "DeathEffect", "Name", "ShadowEnabled"})
        EXPECT_NE(base->FindAttribute(name), nullptr) << name;

    struct Kind
    {
        dbObjectType* type;
        const char* name;
    };
    // One pass per kind, with the expected name carried beside the type so that a failure says
    // which kind broke.
    for (const Kind& kind : {Kind{gfxSwarmActorVehicleProperties::GetStaticObjectType(), "gfxSwarmActorVehicleProperties"},
                             Kind{gfxSwarmActorTrainProperties::GetStaticObjectType(), "gfxSwarmActorTrainProperties"},
                             Kind{gfxSwarmActorSpotlightProperties::GetStaticObjectType(),
                                  "gfxSwarmActorSpotlightProperties"}})
    {
        // The checks below dereference the type, so a null one ends the test here instead of
        // crashing it.
        ASSERT_NE(kind.type, nullptr) << kind.name;
        EXPECT_STREQ(kind.type->GetTypeName(), kind.name);
        EXPECT_STREQ(kind.type->GetBaseTypeName(), "gfxSwarmActorVehiclePropertiesBase") << kind.name;
        EXPECT_TRUE(kind.type->IsA(base)) << kind.name;
        // The flak guns, monitors and sounds read the kinds as swarm actor records.
        EXPECT_TRUE(kind.type->IsA(gfxSwarmActorProperties::GetStaticObjectType())) << kind.name;
        // ElementsAre wants exactly this one element, so a field moved from the shared base down
        // into a kind, or a second field added to a kind, fails here.
        EXPECT_THAT(OwnAttributeNames(kind.type), ElementsAre("Physics")) << kind.name;
        EXPECT_NE(kind.type->FindAttribute("LodThresholds"), nullptr) << kind.name;
    }
    // The kinds are siblings: a train is a vehicle record through the shared base but not a
    // gfxSwarmActorVehicleProperties, so casting one kind to another is wrong.
    EXPECT_FALSE(gfxSwarmActorTrainProperties::GetStaticObjectType()->IsA(
        gfxSwarmActorVehicleProperties::GetStaticObjectType()));
    EXPECT_THAT(OwnAttributeNames(gfxSwarmActorVehicleAllProperties::GetStaticObjectType()),
                ::testing::UnorderedElementsAre("ShadowAlpha", "ShadowWidthFactor", "ShadowLengthFactor"));
}

TEST_F(gfxVehiclePropertiesTest, DefaultsAndTheLODSwitchesOfAnEmptyList)
{
    const gfxSwarmActorVehicleProperties vehicle;
    EXPECT_EQ(vehicle.NumCorpseLODs, 1);
    EXPECT_FALSE(vehicle.CustomTextureOnCorpse);
    EXPECT_TRUE(vehicle.LodThresholds.empty());
    EXPECT_EQ(vehicle.AudioProperties, nullptr);
    EXPECT_FALSE(vehicle.IsTank);
    EXPECT_EQ(vehicle.DeathEffect, gfxVehicleDeathEffect_Default);
    EXPECT_STREQ(vehicle.Name.c_str(), "");
    EXPECT_FALSE(vehicle.ShadowEnabled);
    EXPECT_TRUE(vehicle.Turrets.Turrets.empty());
    EXPECT_EQ(vehicle.WeaponsPrimary.GetWeaponPointCount(), 0);
    // Compared with a freshly built physics record rather than a number, so this checks that the
    // embedded physics keeps its own type's defaults and stays valid when those defaults change.
    EXPECT_FLOAT_EQ(vehicle.Physics.MaxSpeed, aiVehiclePhysicsProperties().MaxSpeed);
    EXPECT_FLOAT_EQ(gfxSwarmActorTrainProperties().Physics.DefaultSpeed, aiTrainPhysicsProperties().DefaultSpeed);

    const gfxSwarmActorVehicleAllProperties all;
    EXPECT_FLOAT_EQ(all.ShadowAlpha, 0.8f);
    EXPECT_FLOAT_EQ(all.ShadowWidthFactor, 1.1f);
    EXPECT_FLOAT_EQ(all.ShadowLengthFactor, 1.5f);

    struct Case
    {
        std::vector<float> list;
        std::vector<float> thresholds;
    };
    // An empty list gives the two built-in thresholds 0.09 and 0.035. A list with entries replaces
    // them whole: one entry stays one and is not filled up from the defaults, and three entries
    // all come back, uncut.
    for (const Case& c : {Case{{}, {0.09f, 0.035f}}, Case{{0.2f}, {0.2f}}, Case{{0.3f, 0.1f, 0.05f}, {0.3f, 0.1f, 0.05f}}})
    {
        gfxSwarmActorVehicleProperties record;
        for (float t : c.list)
            record.LodThresholds.push_back(t);
        EXPECT_THAT(record.GetLODThresholds(), ElementsAreArray(c.thresholds)) << c.list.size();
    }
}

TEST_F(gfxVehiclePropertiesTest, RecordsReadTheirFieldsAndGiveTheirKindsPhysics)
{
    // The train sets only some of its fields: an enum by its name, a one-element vector and one
    // field of the nested physics. Fields left out must keep their defaults, which
    // RearBogieDistance shows below.
    Read("global/swarms/Trains", R"(<?xml version="1.0" encoding="us-ascii" ?>
<dbNamedObject name="Goods" type="gfxSwarmActorTrainProperties">
	<dbAttribute name="DeathEffect" value="SeaMine" />
	<dbAttribute name="NumCorpseLODs" value="2" />
	<dbAttribute name="ShadowEnabled" value="true" />
	<dbVector name="LodThresholds" size="1"><dbVectorElement value="0.25" /></dbVector>
	<dbAttribute name="Physics"><dbAttribute name="FrontBogieDistance" value="3.5" /></dbAttribute>
</dbNamedObject>)");
    Read("global/swarms/Vehicles", R"(<?xml version="1.0" encoding="us-ascii" ?>
<dbNamedObject name="Opel" type="gfxSwarmActorVehicleProperties">
	<dbAttribute name="Physics"><dbAttribute name="MaxSpeed" value="14.0" /></dbAttribute>
</dbNamedObject>)");
    // A physics record standing alone, not inside a vehicle record. It exercises the second form
    // that the train physics lookup accepts.
    Read("global/ai", R"(<?xml version="1.0" encoding="us-ascii" ?>
<dbNamedObject name="BareTrain" type="aiTrainPhysicsProperties" />)");
    Read("global/swarms/Spotlights", R"(<?xml version="1.0" encoding="us-ascii" ?>
<dbNamedObject name="Searchlight" type="gfxSwarmActorSpotlightProperties" />)");
    Read("global/swarms/Ships", R"(<?xml version="1.0" encoding="us-ascii" ?>
<dbNamedObject name="Destroyer" type="gfxSwarmActorShipProperties" />)");

    dbNamedObject* goods = Find("global/swarms/Trains/Goods");
    const gfxSwarmActorVehiclePropertiesBase* base = gfxSwarmActorVehicleProperties_AsBase(goods);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->DeathEffect, gfxVehicleDeathEffect_SeaMine);
    EXPECT_EQ(base->NumCorpseLODs, 2);
    EXPECT_TRUE(base->ShadowEnabled);
    // The single threshold read from the file comes back alone, without the defaults. 0.25 is
    // exact in binary, so the exact comparison holds.
    EXPECT_THAT(base->GetLODThresholds(), ElementsAre(0.25f));

    aiTrainPhysicsProperties* trainPhysics = gfxSwarmActorVehicleProperties_TrainPhysics(goods);
    ASSERT_NE(trainPhysics, nullptr);
    // The lookup gives the address of the record's own member, not a copy, so a change made
    // through the pointer is a change to the record. The cast is valid because Goods was read as a
    // gfxSwarmActorTrainProperties.
    EXPECT_EQ(trainPhysics, &static_cast<gfxSwarmActorTrainProperties*>(goods)->Physics);
    EXPECT_FLOAT_EQ(trainPhysics->FrontBogieDistance, 3.5f);
    EXPECT_FLOAT_EQ(trainPhysics->RearBogieDistance, aiTrainPhysicsProperties().RearBogieDistance);

    dbNamedObject* opel = Find("global/swarms/Vehicles/Opel");
    ASSERT_NE(gfxSwarmActorVehicleProperties_VehiclePhysics(opel), nullptr);
    EXPECT_FLOAT_EQ(gfxSwarmActorVehicleProperties_VehiclePhysics(opel)->MaxSpeed, 14.0f);
    dbNamedObject* searchlight = Find("global/swarms/Spotlights/Searchlight");
    EXPECT_NE(gfxSwarmActorVehicleProperties_SpotlightPhysics(searchlight), nullptr);

    // A record of another kind gives no physics of this one; a bare physics record is itself.
    EXPECT_EQ(gfxSwarmActorVehicleProperties_VehiclePhysics(goods), nullptr);
    EXPECT_EQ(gfxSwarmActorVehicleProperties_TrainPhysics(opel), nullptr);
    EXPECT_EQ(gfxSwarmActorVehicleProperties_SpotlightPhysics(opel), nullptr);
    dbNamedObject* destroyer = Find("global/swarms/Ships/Destroyer");
    ASSERT_NE(destroyer, nullptr);
    // Ships have a separate record class, yet their physics is reached through the same family of
    // lookups, again as the address of the member.
    EXPECT_EQ(gfxSwarmActorVehicleProperties_ShipPhysics(destroyer),
              &static_cast<gfxSwarmActorShipProperties*>(destroyer)->Physics);
    EXPECT_EQ(gfxSwarmActorVehicleProperties_ShipPhysics(opel), nullptr);
    dbNamedObject* bare = Find("global/ai/BareTrain");
    // With a bare physics record the lookup returns the object itself. It is no vehicle record, so
    // the base lookup that follows gives null for the same object.
    EXPECT_EQ(gfxSwarmActorVehicleProperties_TrainPhysics(bare), static_cast<aiTrainPhysicsProperties*>(bare));
    EXPECT_EQ(gfxSwarmActorVehicleProperties_AsBase(bare), nullptr);
    // Null is accepted and gives null, so a caller can pass the result of a failed find straight
    // on.
    EXPECT_EQ(gfxSwarmActorVehicleProperties_TrainPhysics(nullptr), nullptr);
}

TEST_F(gfxVehiclePropertiesTest, AllVehiclesIsLookedForUntilFoundThenKept)
{
    // Nothing has been read yet. This failed lookup must not be remembered, or the lookup after
    // the read would still give null.
    EXPECT_EQ(gfxSwarmActorVehicleAllProperties_Get(), nullptr);
    Read("global/swarms/Vehicles", R"(<?xml version="1.0" encoding="us-ascii" ?>
<dbNamedObject name="allVehicles" type="gfxSwarmActorVehicleAllProperties">
	<dbAttribute name="ShadowAlpha" value="0.5" />
</dbNamedObject>)");
    const gfxSwarmActorVehicleAllProperties* all = gfxSwarmActorVehicleAllProperties_Get();
    ASSERT_NE(all, nullptr) << "a missing record is looked for again (the folder's letter case aside)";
    EXPECT_FLOAT_EQ(all->ShadowAlpha, 0.5f);
    // Only ShadowAlpha was in the XML, so the length factor keeps its built-in 1.5.
    EXPECT_FLOAT_EQ(all->ShadowLengthFactor, 1.5f);
    EXPECT_EQ(gfxSwarmActorVehicleAllProperties_Get(), all);
}

TEST_F(gfxVehiclePropertiesTest, TheDataHoldsTheTestMissionsGroundRecords)
{
    // The environment has to name the source tree, because the data is read from there and not
    // from the build directory.
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    fiStartupOptions options;
    fiStartupOptions_SetDefaults(&options);
    fiSystem_Startup(&options);
    // A failed ASSERT returns from the middle of the test, so the shutdown sits in a destructor
    // that runs on every way out once the file system has started.
    struct Shutdown
    {
        ~Shutdown() { fiSystem_Shutdown(); }
    } shutdown;
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(dbTypeManager::Instance(), Folder("global"),
                                                (std::string(source) + "/data/databases/global").c_str(), false));
    // The types on the ground lay their shadow blob (the tank, the lorry, the gun and the train); the
    // searchlight stands in its own light and the folders' defaults cast none.
    struct Record
    {
        const char* path;
        dbObjectType* type;
        bool groundShadow;
    };
    dbObjectType* vehicle = gfxSwarmActorVehicleProperties::GetStaticObjectType();
    dbObjectType* train = gfxSwarmActorTrainProperties::GetStaticObjectType();
    dbObjectType* spotlight = gfxSwarmActorSpotlightProperties::GetStaticObjectType();
    // Each row gives a path, its exact type and whether it casts the ground shadow. For example,
    // Goods expects the train type and true, while the default beside it expects the same type and
    // false.
    for (const Record& r : {Record{"global/swarms/Vehicles/default", vehicle, false},
                            Record{"global/swarms/Vehicles/Opel", vehicle, true},
                            Record{"global/swarms/Vehicles/Flak88", vehicle, true},
                            Record{"global/swarms/Vehicles/Tiger", vehicle, true},
                            Record{"global/swarms/Trains/default", train, false},
                            Record{"global/swarms/Trains/Goods", train, true},
                            Record{"global/swarms/Spotlights/default", spotlight, false},
                            Record{"global/swarms/Spotlights/Searchlight", spotlight, false}})
    {
        dbNamedObject* object = Find(r.path);
        ASSERT_NE(object, nullptr) << r.path;
        // Equality, not IsA: a record of a derived or sibling kind would be an error in the data.
        EXPECT_EQ(object->GetObjectType(), r.type) << r.path;
        const gfxSwarmActorVehiclePropertiesBase* base = gfxSwarmActorVehicleProperties_AsBase(object);
        ASSERT_NE(base, nullptr) << r.path;
        EXPECT_EQ(base->ShadowEnabled, r.groundShadow) << r.path;
    }
    // The loop has already found the Tiger and compared its type, which is what this unchecked
    // cast rests on.
    const auto* tiger = static_cast<const gfxSwarmActorVehicleProperties*>(Find("global/swarms/Vehicles/Tiger"));
    EXPECT_TRUE(tiger->IsTank);
    EXPECT_NE(tiger->AudioProperties, nullptr);
    EXPECT_EQ(static_cast<const gfxSwarmActorVehicleProperties*>(Find("global/swarms/Vehicles/Flak88"))->WeaponPoints.size(),
              1u);
    EXPECT_NE(gfxSwarmActorVehicleAllProperties_Get(), nullptr);
}
