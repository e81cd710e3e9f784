/*
 * Holds the table that describes the entity classes against the C++ classes themselves. The first
 * tests ask the table which class carries a kind, which kind changes it allows and who its parent
 * is; later ones build live entities through MakeEntity and compare their answers, starting values
 * and on-ground state. The last part works out at compile time which class declares each
 * operation, stores that in rows indexed by operation and class, and compares the rows with the
 * provider the table names. The entities are built bare, so a test that needs a component record
 * plugs one into the entity's cache.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Mission/AI_Anchor.h"
#include "AI/Flight/AI_BuildingEntity.h"
#include "AI/World/AI_EntityClasses.h"
#include "AI/SkyDefences/AI_FlakGunEntity.h"
#include "AI/Flight/AI_LandMarkEntity.h"
#include "AI/Squads/AI_LittlePeopleGroupEntity.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Flight/AI_ShipEntity.h"
#include "AI/SkyDefences/AI_SpotlightEntity.h"
#include "AI/Flight/AI_TrainEntities.h"
#include "AI/Flight/AI_VehicleEntity.h"
#include "AI/Events/EV_EventQueue.h"

namespace
{
// A new entity of the class.
std::unique_ptr<aiEntity> MakeEntity(aiEntityClass cls)
{
    // A class id without a case falls to the default and gives null, which the live-class test
    // reports through its ASSERT_NE. Add a case here whenever a class id is added.
    switch (cls)
    {
    case aiEntityClass_Entity:
        return std::make_unique<aiEntity>();
    case aiEntityClass_Aircraft:
        return std::make_unique<aiAircraftEntity>();
    case aiEntityClass_PlayerAircraft:
        return std::make_unique<aiPlayerAircraftEntity>();
    case aiEntityClass_Building:
        return std::make_unique<aiBuildingEntity>();
    case aiEntityClass_FlakGun:
        return std::make_unique<aiFlakGunEntity>();
    case aiEntityClass_LandMark:
        return std::make_unique<aiLandMarkEntity>();
    case aiEntityClass_Ship:
        return std::make_unique<aiShipEntity>();
    case aiEntityClass_Spotlight:
        return std::make_unique<aiSpotlightEntity>();
    case aiEntityClass_TrainCarriage:
        return std::make_unique<aiTrainCarriageEntity>();
    case aiEntityClass_TrainLocomotive:
        return std::make_unique<aiTrainLocomotiveEntity>();
    case aiEntityClass_Vehicle:
        return std::make_unique<aiVehicleEntity>();
    case aiEntityClass_LittlePeopleGroup:
        return std::make_unique<aiLittlePeopleGroupEntity>();
    case aiEntityClass_Anchor:
        return std::make_unique<aiAnchor>();
    default:
        return nullptr;
    }
}

std::vector<aiEntityClass> AllClasses()
{
    std::vector<aiEntityClass> classes;
    // Walks the ids from 0 up to the count, so the ids must stay contiguous. aiEntityClass_None
    // has to lie outside this range, since MakeEntity gives null for it.
    for (int32_t c = 0; c < aiEntityClass_Count; ++c)
        classes.push_back(aiEntityClass(c));
    return classes;
}
} // namespace

TEST(EntityClasses, EveryKindHasItsClass)
{
    struct Case
    {
        int32_t kind;
        aiEntityClass cls;
    };
    // The last rows are not real kinds: the None kind, a negative number and one far past the end
    // must give the None class instead of reading outside the table.
    const Case cases[] = {
        {aiEntityType_SimpleAIAircraft, aiEntityClass_Aircraft},
        {aiEntityType_ComplexAIAircraft, aiEntityClass_Aircraft},
        {aiEntityType_PlayerAircraft, aiEntityClass_PlayerAircraft},
        {aiEntityType_DyingAircraft, aiEntityClass_Aircraft},
        {aiEntityType_Building, aiEntityClass_Building},
        {aiEntityType_LandMark, aiEntityClass_LandMark},
        {aiEntityType_ComplexVehicle, aiEntityClass_Vehicle},
        {aiEntityType_SimpleVehicle, aiEntityClass_Vehicle},
        {aiEntityType_LittlePeopleGroup, aiEntityClass_LittlePeopleGroup},
        {aiEntityType_TrainLocomotive, aiEntityClass_TrainLocomotive},
        {aiEntityType_TrainCarriage, aiEntityClass_TrainCarriage},
        {aiEntityType_FlakGun, aiEntityClass_FlakGun},
        {aiEntityType_Spotlight, aiEntityClass_Spotlight},
        {aiEntityType_Ship, aiEntityClass_Ship},
        {aiEntityType_DyingVehicle, aiEntityClass_Vehicle},
        {aiEntityType_DyingShip, aiEntityClass_Ship},
        {aiEntityType_Anchor, aiEntityClass_Anchor},
        {aiEntityType_None, aiEntityClass_None},
        {-1, aiEntityClass_None},
        {1000, aiEntityClass_None},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(aiEntityClass_ForKind(c.kind), c.cls) << "kind " << c.kind;
        // The None class carries nothing, so the reverse question makes sense just for kinds that
        // have a class.
        if (c.cls != aiEntityClass_None)
        {
            EXPECT_TRUE(aiEntityClass_CarriesKind(c.cls, c.kind)) << "kind " << c.kind;
        }
    }

    // Every kind is carried by exactly one class, but DyingAircraft (both aircraft classes).
    for (int32_t kind = 0; kind < aiEntityType_Count; ++kind)
    {
        // Collects the carriers by asking each class in turn and compares the whole set, so a kind
        // that nobody carries fails just as one carried twice does.
        std::set<int32_t> carriers;
        for (aiEntityClass cls : AllClasses())
            if (aiEntityClass_CarriesKind(cls, kind))
                carriers.insert(cls);
        // ForKind can name a single class. For DyingAircraft that is the plain aircraft class,
        // although a player aircraft takes the same kind when it dies, so the expected set is
        // replaced for that kind.
        std::set<int32_t> expected = {aiEntityClass_ForKind(kind)};
        if (kind == aiEntityType_DyingAircraft)
            expected = {aiEntityClass_Aircraft, aiEntityClass_PlayerAircraft};
        EXPECT_EQ(carriers, expected) << "kind " << kind;
    }
    // Carrying does not follow the class tree: the root class does not carry a building, and a
    // parent does not carry the kind of its subclass. The count itself is not a kind either.
    EXPECT_FALSE(aiEntityClass_CarriesKind(aiEntityClass_Entity, aiEntityType_Building));
    EXPECT_FALSE(aiEntityClass_CarriesKind(aiEntityClass_Aircraft, aiEntityType_PlayerAircraft));
    EXPECT_FALSE(aiEntityClass_CarriesKind(aiEntityClass_TrainCarriage, aiEntityType_TrainLocomotive));
    EXPECT_FALSE(aiEntityClass_CarriesKind(aiEntityClass_None, aiEntityType_Building));
    EXPECT_FALSE(aiEntityClass_CarriesKind(aiEntityClass_Building, aiEntityType_Count));
}

TEST(EntityClasses, OnlyDyingAndRespawnChangeKinds)
{
    struct Case
    {
        aiEntityClass cls;
        int32_t from;
        int32_t to;
        bool allowed;
    };
    // A change is judged by class, old kind and new kind together. From DyingAircraft to
    // ComplexAIAircraft is allowed for the aircraft class but refused for the player's, which may
    // return just to PlayerAircraft.
    const Case cases[] = {
        // Beginning to die.
        {aiEntityClass_Aircraft, aiEntityType_SimpleAIAircraft, aiEntityType_DyingAircraft, true},
        {aiEntityClass_Aircraft, aiEntityType_ComplexAIAircraft, aiEntityType_DyingAircraft, true},
        {aiEntityClass_PlayerAircraft, aiEntityType_PlayerAircraft, aiEntityType_DyingAircraft, true},
        {aiEntityClass_Vehicle, aiEntityType_ComplexVehicle, aiEntityType_DyingVehicle, true},
        {aiEntityClass_Vehicle, aiEntityType_SimpleVehicle, aiEntityType_DyingVehicle, true},
        {aiEntityClass_Ship, aiEntityType_Ship, aiEntityType_DyingShip, true},
        // Respawning: only aircraft come back.
        {aiEntityClass_Aircraft, aiEntityType_DyingAircraft, aiEntityType_ComplexAIAircraft, true},
        {aiEntityClass_Aircraft, aiEntityType_DyingAircraft, aiEntityType_SimpleAIAircraft, true},
        {aiEntityClass_PlayerAircraft, aiEntityType_DyingAircraft, aiEntityType_PlayerAircraft, true},
        {aiEntityClass_PlayerAircraft, aiEntityType_DyingAircraft, aiEntityType_ComplexAIAircraft, false},
        {aiEntityClass_Aircraft, aiEntityType_DyingAircraft, aiEntityType_PlayerAircraft, false},
        {aiEntityClass_Vehicle, aiEntityType_DyingVehicle, aiEntityType_ComplexVehicle, false},
        {aiEntityClass_Ship, aiEntityType_DyingShip, aiEntityType_Ship, false},
        // Nothing else, not even between a class's own kinds.
        {aiEntityClass_Aircraft, aiEntityType_SimpleAIAircraft, aiEntityType_ComplexAIAircraft, false},
        {aiEntityClass_Vehicle, aiEntityType_SimpleVehicle, aiEntityType_ComplexVehicle, false},
        {aiEntityClass_Ship, aiEntityType_DyingShip, aiEntityType_DyingShip, false},
        {aiEntityClass_Vehicle, aiEntityType_Ship, aiEntityType_DyingShip, false},
        {aiEntityClass_Building, aiEntityType_Building, aiEntityType_DyingVehicle, false},
        {aiEntityClass_TrainLocomotive, aiEntityType_TrainLocomotive, aiEntityType_TrainCarriage, false},
        {aiEntityClass_Entity, aiEntityType_Ship, aiEntityType_DyingShip, false},
        {aiEntityClass_None, aiEntityType_Ship, aiEntityType_DyingShip, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aiEntityClass_AllowsKindChange(c.cls, c.from, c.to), c.allowed)
            << aiEntityClass_GetName(c.cls) << " " << c.from << " -> " << c.to;

    // A class changes only between kinds it carries.
    for (aiEntityClass cls : AllClasses())
        for (int32_t from = 0; from < aiEntityType_Count; ++from)
            for (int32_t to = 0; to < aiEntityType_Count; ++to)
                if (aiEntityClass_AllowsKindChange(cls, from, to))
                {
                    // This sweep covers every class with every pair of kinds, but it proves one
                    // direction: an allowed change has both ends carried. The reverse does not
                    // hold, as SimpleVehicle to ComplexVehicle is refused although the vehicle
                    // class carries both.
                    EXPECT_TRUE(aiEntityClass_CarriesKind(cls, from));
                    EXPECT_TRUE(aiEntityClass_CarriesKind(cls, to));
                }
}

TEST(EntityClasses, ClassTreeAndLiveClasses)
{
    EXPECT_EQ(aiEntityClass_GetParent(aiEntityClass_Entity), aiEntityClass_None);
    EXPECT_EQ(aiEntityClass_GetParent(aiEntityClass_PlayerAircraft), aiEntityClass_Aircraft);
    EXPECT_EQ(aiEntityClass_GetParent(aiEntityClass_TrainLocomotive), aiEntityClass_TrainCarriage);
    // None is its own parent, so a walk up the tree that has passed the root stays at None.
    EXPECT_EQ(aiEntityClass_GetParent(aiEntityClass_None), aiEntityClass_None);
    EXPECT_TRUE(aiEntityClass_DerivesFrom(aiEntityClass_TrainLocomotive, aiEntityClass_Entity));
    // The question has a direction: a locomotive is a carriage, but a carriage is not a
    // locomotive. None does not count as an ancestor of anything, although the root's parent is
    // None.
    EXPECT_FALSE(aiEntityClass_DerivesFrom(aiEntityClass_TrainCarriage, aiEntityClass_TrainLocomotive));
    EXPECT_FALSE(aiEntityClass_DerivesFrom(aiEntityClass_Ship, aiEntityClass_None));
    EXPECT_STREQ(aiEntityClass_GetName(aiEntityClass_LittlePeopleGroup), "aiLittlePeopleGroupEntity");
    // An id outside the classes still gives a printable name, which the failure messages in these
    // tests rely on.
    EXPECT_STREQ(aiEntityClass_GetName(aiEntityClass_Count), "none");

    for (aiEntityClass cls : AllClasses())
    {
        std::unique_ptr<aiEntity> entity = MakeEntity(cls);
        // Must be fatal, since the lines below dereference the entity.
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(aiEntity_GetClass(*entity), cls);
        // The parent recorded in the table is the C++ base class.
        const aiEntityClass parent = aiEntityClass_GetParent(cls);
        // The root is the one class without a parent; a new class whose parent was left at None
        // fails here.
        EXPECT_EQ(parent != aiEntityClass_None, cls != aiEntityClass_Entity);
        // The cast succeeds for the class itself as well as for its subclasses, so DerivesFrom has
        // to answer true when both arguments are the same class.
        EXPECT_EQ(dynamic_cast<aiAircraftEntity*>(entity.get()) != nullptr,
                  aiEntityClass_DerivesFrom(cls, aiEntityClass_Aircraft));
        EXPECT_EQ(dynamic_cast<aiTrainCarriageEntity*>(entity.get()) != nullptr,
                  aiEntityClass_DerivesFrom(cls, aiEntityClass_TrainCarriage));
    }
}

TEST(EntityClasses, UnitTypesPerClass)
{
    struct Case
    {
        aiEntityClass cls;
        int32_t unitType;
    };
    // aiEntityClass_PlaneUnitType is a marker and not an answer: it says that the unit type
    // depends on the single aircraft and has to be asked of the object.
    const Case cases[] = {
        {aiEntityClass_Entity, aiUnitType_Unknown},
        {aiEntityClass_Building, aiUnitType_Building},
        {aiEntityClass_LandMark, aiUnitType_LandMark},
        {aiEntityClass_Vehicle, aiUnitType_Car},
        {aiEntityClass_TrainCarriage, aiUnitType_Train},
        {aiEntityClass_TrainLocomotive, aiUnitType_Train},
        {aiEntityClass_FlakGun, aiUnitType_FlakGun},
        {aiEntityClass_Spotlight, aiUnitType_Spotlight},
        {aiEntityClass_Ship, aiUnitType_Ship},
        {aiEntityClass_LittlePeopleGroup, aiUnitType_LittlePeople},
        {aiEntityClass_Anchor, aiUnitType_Unknown},
        {aiEntityClass_Aircraft, aiEntityClass_PlaneUnitType},
        {aiEntityClass_PlayerAircraft, aiEntityClass_PlaneUnitType},
        {aiEntityClass_None, aiUnitType_Unknown},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(aiEntityClass_GetUnitType(c.cls), c.unitType) << aiEntityClass_GetName(c.cls);
        // There is no object to build for None, so just its table entry is checked.
        if (c.cls == aiEntityClass_None)
            continue;
        const std::unique_ptr<aiEntity> entity = MakeEntity(c.cls);
        // Aircraft are left out here because a bare one answers Unknown, not the marker; they are
        // checked at the end of the test.
        if (c.unitType != aiEntityClass_PlaneUnitType)
        {
            EXPECT_EQ(entity->GetUnitType(), c.unitType) << aiEntityClass_GetName(c.cls);
        }
    }
    // No class answers AATurret.
    for (aiEntityClass cls : AllClasses())
        EXPECT_NE(aiEntityClass_GetUnitType(cls), aiUnitType_AATurret);

    // Aircraft answer their plane type's unit type, Unknown until components exist.
    for (aiEntityClass cls : {aiEntityClass_Aircraft, aiEntityClass_PlayerAircraft})
    {
        std::unique_ptr<aiEntity> entity = MakeEntity(cls);
        // Valid for both classes in the list, because the player aircraft derives from the
        // aircraft class.
        auto& aircraft = static_cast<aiAircraftEntity&>(*entity);
        EXPECT_EQ(entity->GetUnitType(), aiUnitType_Unknown);
        for (aiUnitType unitType : {aiUnitType_Fighter, aiUnitType_Bomber, aiUnitType_NightFighter})
        {
            // Changing the member changes the answer at once, so the unit type is read at each
            // call and not fixed when the entity is made.
            aircraft.m_unitType = unitType;
            EXPECT_EQ(entity->GetUnitType(), unitType);
        }
    }
}

namespace
{
// A plain entity that answers a given unit type.
class UnitTypeEntity : public aiEntity
{
public:
    // IsOnGround asks this virtual method, so one object can run the base rule for each unit type
    // without building the class that belongs to it.
    aiUnitType GetUnitType() const override { return m_unit; }
    aiUnitType m_unit = aiUnitType_Unknown;
};
} // namespace

TEST(EntityClasses, OnGroundByUnitType)
{
    // The unit types that stand on the ground whatever the entity's state.
    UnitTypeEntity entity;
    // Bit n stands for unit type n, which packs the answers into one number to compare. The unit
    // types have to fit in 32 bits for the shift to be valid.
    uint32_t mask = 0;
    for (int32_t unitType = 0; unitType < aiUnitType_Count; ++unitType)
    {
        entity.m_unit = aiUnitType(unitType);
        if (entity.IsOnGround())
            mask |= 1u << unitType;
    }
    // The set bits are 5, 7, 9, 10, 11 and 13, so six unit types answer true. Inserting a unit
    // type in the middle of the enum moves the bits above it and this value with them.
    EXPECT_EQ(mask, 0x2ea0u);

    struct Case
    {
        aiEntityClass cls;
        bool onGround;
    };
    // The same rule seen through real classes. Ships, landmarks and both train classes answer
    // false although they do not fly, so a caller must not take false to mean airborne.
    const Case cases[] = {
        {aiEntityClass_Entity, false},       {aiEntityClass_Building, true},
        {aiEntityClass_Vehicle, true},       {aiEntityClass_FlakGun, true},
        {aiEntityClass_Spotlight, true},     {aiEntityClass_LittlePeopleGroup, true},
        {aiEntityClass_LandMark, false},     {aiEntityClass_Ship, false},
        {aiEntityClass_TrainCarriage, false}, {aiEntityClass_TrainLocomotive, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeEntity(c.cls)->IsOnGround(), c.onGround) << aiEntityClass_GetName(c.cls);
}

TEST(EntityClasses, AircraftOnGroundFollowsTheFlightFlagUntilDying)
{
    struct Case
    {
        aiEntityClass cls;
        aiEntityType kind;
        uint16_t flightFlags;
        bool onGround;
    };
    // The single flag decides: 0x6 added to it changes nothing, and 0xfffe, which has each bit but
    // the lowest, still gives false. The two dying rows set the flag and expect false, so the kind
    // has to win over the flag.
    const Case cases[] = {
        {aiEntityClass_Aircraft, aiEntityType_SimpleAIAircraft, aiFlightFlag_OnGround, true},
        {aiEntityClass_Aircraft, aiEntityType_SimpleAIAircraft, 0, false},
        {aiEntityClass_Aircraft, aiEntityType_ComplexAIAircraft, aiFlightFlag_OnGround | 0x6, true},
        {aiEntityClass_Aircraft, aiEntityType_ComplexAIAircraft, 0xfffe, false},
        {aiEntityClass_PlayerAircraft, aiEntityType_PlayerAircraft, aiFlightFlag_OnGround, true},
        {aiEntityClass_PlayerAircraft, aiEntityType_PlayerAircraft, 0, false},
        // Once dying an aircraft is never on the ground, whatever its physics says.
        {aiEntityClass_Aircraft, aiEntityType_DyingAircraft, aiFlightFlag_OnGround, false},
        {aiEntityClass_PlayerAircraft, aiEntityType_DyingAircraft, aiFlightFlag_OnGround, false},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<aiEntity> entity = MakeEntity(c.cls);
        // Bomber or not, the unit type does not decide.
        static_cast<aiAircraftEntity&>(*entity).m_unitType = aiUnitType_Bomber;
        // Setting type is enough for the dying rows to differ from the others; currentType keeps
        // its starting value.
        entity->type = c.kind;
        aiFlightPhysics physics = {};
        physics.m_flightFlags = c.flightFlags;
        // Both the cache pointer and its mask bit are set, so the physics record is found on the
        // entity itself and no entity manager is needed.
        entity->m_componentCache[aiEntityComponentType_Physics] = &physics;
        entity->m_componentCacheMask = 1u << aiEntityComponentType_Physics;
        EXPECT_EQ(entity->IsOnGround(), c.onGround)
            << aiEntityClass_GetName(c.cls) << " kind " << c.kind << " flags " << c.flightFlags;
    }

    // Without a physics record (no components yet) an aircraft is airborne.
    aiAircraftEntity aircraft;
    // Any kind but a dying one will do here, so that false comes from the absent record and not
    // from the dying rule.
    aircraft.type = aiEntityType_ComplexAIAircraft;
    EXPECT_FALSE(aircraft.IsOnGround());
}

TEST(EntityClasses, PlainEntityAnswersNothing)
{
    // What the plain entity and every class that keeps its behaviour answer.
    for (aiEntityClass cls : {aiEntityClass_Entity, aiEntityClass_Building, aiEntityClass_LandMark,
                              aiEntityClass_Spotlight, aiEntityClass_Vehicle, aiEntityClass_LittlePeopleGroup,
                              aiEntityClass_Aircraft, aiEntityClass_PlayerAircraft})
    {
        const std::unique_ptr<aiEntity> entity = MakeEntity(cls);
        SCOPED_TRACE(aiEntityClass_GetName(cls));
        // A caller may ask any entity about its weapons without testing its class first: counts
        // are 0, groups are null and no point is usable. Classes with weapon answers of their own,
        // such as the flak gun, are not in the list.
        EXPECT_EQ(entity->GetWeaponGroupCount(), 0);
        EXPECT_EQ(entity->GetPrimaryWeaponGroup(), nullptr);
        EXPECT_EQ(entity->GetSelectedWeaponGroup(), nullptr);
        EXPECT_EQ(entity->GetWeaponGroup(0), nullptr);
        EXPECT_EQ(entity->FindWeaponGroupOfKind(1), nullptr);
        EXPECT_EQ(entity->GetWeaponPointCount(0), 0);
        const maMatrix4x4 transform = entity->GetWeaponPointTransform(0, 0);
        // Compares the bytes, so the result has to be the identity matrix exactly; even a negative
        // zero in one element would fail.
        EXPECT_EQ(std::memcmp(&transform, &maMatrix4x4_Identity, sizeof(maMatrix4x4)), 0);
        EXPECT_FALSE(entity->IsWeaponPointUsable(0, 0));
        EXPECT_EQ(entity->GetModelScale(), 1.0f);
    }
    aiEntity plain;
    EXPECT_EQ(plain.GetUnitType(), aiUnitType_Unknown);
}

TEST(EntityClasses, ConstructorsSetTheirMembers)
{
    aiAircraftEntity aircraft;
    EXPECT_EQ(aircraft.m_primaryWeaponGroup, nullptr);
    // A handle of -1 stands next to a null group pointer. Zero would not do as the empty value,
    // since 0 is an ordinary index.
    EXPECT_EQ(aircraft.m_primaryWeaponGroupHandle, -1);
    EXPECT_TRUE(aircraft.m_weaponGroups.empty());
    EXPECT_TRUE(aircraft.m_weaponGroupHandles.empty());
    EXPECT_TRUE(aircraft.m_weaponGroupKinds.empty());
    // The selected group starts at 0 although the group list is still empty, so check the list
    // before using this as an index. The camera group starts at -1 instead.
    EXPECT_EQ(aircraft.m_selectedWeaponGroup, 0);
    EXPECT_EQ(aircraft.m_cameraWeaponGroup, -1);
    EXPECT_EQ(aircraft.m_unitType, aiUnitType_Unknown);
    EXPECT_EQ(aircraft.m_flareWeaponProperties, nullptr);
    EXPECT_EQ(aircraft.m_groundSnapPending, 0);
    EXPECT_EQ(aircraft.m_takeOffWatch, 0);
    EXPECT_FALSE(aircraft.SpawnAsCorpse);
    EXPECT_FALSE(aircraft.HasFlareWeapon);
    EXPECT_FALSE(aircraft.IsTaxiing);

    aiPlayerAircraftEntity player;
    // Repeats two of the aircraft checks on the player, whose constructor must not replace the
    // starting values of its base.
    EXPECT_EQ(player.m_primaryWeaponGroupHandle, -1);
    EXPECT_EQ(player.m_cameraWeaponGroup, -1);
    EXPECT_EQ(player.m_lastFrameStamp, 0u);
    EXPECT_EQ(player.m_respawnStamp, 0u);
    EXPECT_EQ(player.m_objectiveCycling, nullptr);
    EXPECT_EQ(player.m_speedFOVCorrelation, nullptr);
    EXPECT_EQ(player.m_cameraZoom, nullptr);
    EXPECT_EQ(player.m_input, nullptr);
    EXPECT_EQ(player.m_effectsHandler, nullptr);
    EXPECT_EQ(player.m_tokenStatistics, nullptr);
    EXPECT_EQ(player.m_targetSelector, nullptr);
    // A w of 1 belongs to a quaternion that does not rotate; all zeros would not be a rotation at
    // all.
    EXPECT_EQ(player.m_break.orientation.w, 1.0f);
    EXPECT_EQ(player.m_splitS.orientation.w, 1.0f);
    EXPECT_EQ(player.m_warSpeedHeat, 0.0f);
    EXPECT_EQ(player.m_rechargeTarget, 0.0f);
    EXPECT_EQ(player.m_rechargeTimer, 1000.0f);
    EXPECT_EQ(player.m_rechargeSecondTimer, 1000.0f);
    EXPECT_EQ(player.m_rechargeState, aiPlayerRechargeState_Idle);
    EXPECT_EQ(player.m_manoeuvre, aiPlayerManoeuvre_None);
    // The counts form a table of two dimensions, and each cell has to be cleared by the
    // constructor.
    for (const auto& sector : player.m_threatDirections)
        for (int32_t count : sector)
            EXPECT_EQ(count, 0);
    EXPECT_EQ(player.m_forcedFollowId, -1);
    EXPECT_EQ(player.m_forcedFollowStrength, 0.0f);
    EXPECT_EQ(player.m_forcedFollowThreshold, 0.0f);
    // These two timers start at -1, whereas the invulnerability timer below starts at 0, so
    // clearing the whole object to zero would not give the right starting state.
    EXPECT_EQ(player.m_deathCameraTimer, -1.0f);
    EXPECT_EQ(player.m_watchedTimer, -1.0f);
    EXPECT_EQ(player.m_watchedCounter, 7);
    EXPECT_TRUE(player.m_hitLocationMarks.empty());
    EXPECT_EQ(player.m_invulnerabilityTimer, 0.0f);
    EXPECT_EQ(player.m_testPilotWanderSpeed, 1.0f);
    EXPECT_EQ(player.m_testPilotAggression, 2.0f);
    EXPECT_EQ(player.m_testPilotFireBias, 0.0f);
    // The minimum lies above the maximum, so the box begins inside out and holds no point until
    // real bounds are set.
    EXPECT_GT(player.m_missionZoneBounds.min.x, player.m_missionZoneBounds.max.x);

    aiBuildingEntity building;
    EXPECT_TRUE(building.m_managedPlacements.empty());
    EXPECT_FALSE(building.ManagedPlacementArea);
    EXPECT_EQ(building.m_state, 0);
    EXPECT_TRUE(building.m_damageSources.empty());

    aiFlakGunEntity flak;
    EXPECT_EQ(flak.m_weaponGroupHandle, -1);
    EXPECT_EQ(flak.m_weaponGroup, nullptr);
    // The three flags start at 1, so the constructor has to write them; zeroed memory would fail
    // here.
    EXPECT_EQ(flak.m_gunFlags[0], 1);
    EXPECT_EQ(flak.m_gunFlags[1], 1);
    EXPECT_EQ(flak.m_gunFlags[2], 1);

    aiLandMarkEntity landMark;
    EXPECT_EQ(landMark.m_landMark, nullptr);

    aiTrainCarriageEntity carriage;
    EXPECT_EQ(carriage.m_nextCarriage, nullptr);
    EXPECT_EQ(carriage.m_previousCarriage, nullptr);
    // The locomotive gets its links from the carriage class, and both have to start unconnected
    // there too.
    aiTrainLocomotiveEntity locomotive;
    EXPECT_EQ(locomotive.m_nextCarriage, nullptr);
    EXPECT_EQ(locomotive.m_previousCarriage, nullptr);

    aiVehicleEntity vehicle;
    EXPECT_EQ(vehicle.m_vehicleWord, 0u);

    // Every class starts as the plain entity does.
    for (aiEntityClass cls : AllClasses())
    {
        const std::unique_ptr<aiEntity> entity = MakeEntity(cls);
        // Slot -1 means that no place in a component table has been given yet. With the mask at 0
        // the entity has no records of its own either, so a subclass constructor must not set up
        // components.
        EXPECT_EQ(entity->m_componentSlot, -1) << aiEntityClass_GetName(cls);
        EXPECT_EQ(entity->m_stateFlags, 0u) << aiEntityClass_GetName(cls);
        EXPECT_EQ(entity->m_componentCacheMask, 0u) << aiEntityClass_GetName(cls);
    }
}

namespace
{
// Declared without a body on purpose: a class that has no id below stops the build as soon as
// DeclaredIn meets it, instead of giving a wrong answer.
template <class C>
struct ClassIdOf;
// Writes one specialisation that ties a C++ class to its id. The macro is dropped again after the
// list.
#define AI_CLASS_ID(C, id)                                                                                             \
    template <>                                                                                                        \
    struct ClassIdOf<C>                                                                                                \
    {                                                                                                                  \
        static constexpr aiEntityClass value = id;                                                                     \
    };
// The placement class shares the id of the plain entity. A function that aiEntity takes over
// unchanged from aiEntityPlacement has a member pointer of the placement's type, and for the table
// that still counts as the plain entity's version.
AI_CLASS_ID(aiEntityPlacement, aiEntityClass_Entity)
AI_CLASS_ID(aiEntity, aiEntityClass_Entity)
AI_CLASS_ID(aiAircraftEntity, aiEntityClass_Aircraft)
AI_CLASS_ID(aiPlayerAircraftEntity, aiEntityClass_PlayerAircraft)
AI_CLASS_ID(aiBuildingEntity, aiEntityClass_Building)
AI_CLASS_ID(aiFlakGunEntity, aiEntityClass_FlakGun)
AI_CLASS_ID(aiLandMarkEntity, aiEntityClass_LandMark)
AI_CLASS_ID(aiShipEntity, aiEntityClass_Ship)
AI_CLASS_ID(aiSpotlightEntity, aiEntityClass_Spotlight)
AI_CLASS_ID(aiTrainCarriageEntity, aiEntityClass_TrainCarriage)
AI_CLASS_ID(aiTrainLocomotiveEntity, aiEntityClass_TrainLocomotive)
AI_CLASS_ID(aiVehicleEntity, aiEntityClass_Vehicle)
AI_CLASS_ID(aiLittlePeopleGroupEntity, aiEntityClass_LittlePeopleGroup)
AI_CLASS_ID(aiAnchor, aiEntityClass_Anchor)
#undef AI_CLASS_ID

// The class that declares the member function: &Derived::f names the class where f was last
// declared, so this is the class whose version runs.
template <class C, class M>
constexpr aiEntityClass DeclaredIn(M C::*)
{
    // C is deduced from the pointer's type and not from the name written in front of it.
    // &aiPlayerAircraftEntity::GetUnitType gives Aircraft, because the player class does not
    // declare that function again. An overloaded function cannot be passed, since its address
    // alone does not say which overload is meant.
    return ClassIdOf<C>::value;
}

// One operation and, for each class, the id of the class whose version it runs. The array is
// indexed by class id.
struct CodeRow
{
    int32_t operation;
    // In class order, the plain entity first.
    aiEntityClass providers[aiEntityClass_Count];
};

// The order has to match the class enum entry by entry, since nothing here names the index. An
// added class that is not given an entry would leave a zero at the end without a compile error.
#define AI_PROVIDERS(op)                                                                                               \
    {DeclaredIn(&aiEntity::op), DeclaredIn(&aiAircraftEntity::op), DeclaredIn(&aiPlayerAircraftEntity::op),            \
     DeclaredIn(&aiBuildingEntity::op), DeclaredIn(&aiFlakGunEntity::op), DeclaredIn(&aiLandMarkEntity::op),           \
     DeclaredIn(&aiShipEntity::op), DeclaredIn(&aiSpotlightEntity::op), DeclaredIn(&aiTrainCarriageEntity::op),        \
     DeclaredIn(&aiTrainLocomotiveEntity::op), DeclaredIn(&aiVehicleEntity::op),                                       \
     DeclaredIn(&aiLittlePeopleGroupEntity::op), DeclaredIn(&aiAnchor::op)}
// The name is pasted onto the enum prefix, so the method and its operation must be spelled alike.
// A renamed method stops the build here.
#define AI_CODE_ROW(op) {aiEntityOperation_##op, AI_PROVIDERS(op)}
// Operations outside the table.
#define AI_OTHER_ROW(op) {-1, AI_PROVIDERS(op)}
// For operations that exist just on the two aircraft classes. Taking their address on another
// class would not compile, so the other places are written out as None.
#define AI_AIRCRAFT_ROW(op)                                                                                            \
    {aiEntityOperation_##op,                                                                                           \
     {aiEntityClass_None, DeclaredIn(&aiAircraftEntity::op), DeclaredIn(&aiPlayerAircraftEntity::op),                  \
      aiEntityClass_None, aiEntityClass_None, aiEntityClass_None, aiEntityClass_None, aiEntityClass_None,              \
      aiEntityClass_None, aiEntityClass_None, aiEntityClass_None, aiEntityClass_None, aiEntityClass_None}}

// Whose version of each operation the classes run today.
const CodeRow k_codeRows[] = {
    AI_CODE_ROW(GetDamageScale),          AI_CODE_ROW(CreateComponents),       AI_CODE_ROW(DestroyComponents),
    AI_CODE_ROW(GetModelScale),           AI_CODE_ROW(SetPosition),            AI_CODE_ROW(GetInitialHealth),
    AI_CODE_ROW(GetMaxHealth),            AI_CODE_ROW(GetUnitType),            AI_CODE_ROW(GetConedTargetCount),
    AI_CODE_ROW(BindWeaponGroups),        AI_CODE_ROW(GetPrimaryWeaponGroup),  AI_CODE_ROW(GetSelectedWeaponGroup),
    AI_CODE_ROW(GetWeaponGroup),          AI_CODE_ROW(FindWeaponGroupOfKind),  AI_CODE_ROW(GetWeaponGroupCount),
    AI_CODE_ROW(GetWeaponPointCount),     AI_CODE_ROW(GetWeaponPointTransform), AI_CODE_ROW(IsWeaponPointUsable),
    AI_CODE_ROW(TakeDamage),              AI_CODE_ROW(IsInvulnerable),         AI_CODE_ROW(GetLethalDamageScale),
    AI_CODE_ROW(IsOnGround),              AI_CODE_ROW(AllocateModelInstance),  AI_CODE_ROW(DeallocateModelInstance),
    AI_CODE_ROW(GetModelMatrix),          AI_CODE_ROW(OnActivate),             AI_CODE_ROW(OnDeactivate),
    AI_CODE_ROW(CloneFromPrototype),      AI_CODE_ROW(SyncFromCollisionModel), AI_CODE_ROW(OnBeginDying),
    AI_CODE_ROW(OnRespawn),               AI_CODE_ROW(PickDeathType),          AI_CODE_ROW(SerialiseState),
    AI_CODE_ROW(OnCheckpointRestored),    AI_CODE_ROW(IgnoresDamage),          AI_CODE_ROW(OnPositionChanged),
    AI_CODE_ROW(OnDead),                  AI_CODE_ROW(FinaliseRespawn),        AI_AIRCRAFT_ROW(StartSmokeTrail),
    AI_AIRCRAFT_ROW(StopSmokeTrail),
};
// Checks the number of rows but not their order. The tests below also index the rows by operation,
// so each row has to stand at the position of its enum value; two swapped rows would pass this
// line.
static_assert(sizeof(k_codeRows) / sizeof(k_codeRows[0]) == aiEntityOperation_Count);

// Operations no class specialises.
const CodeRow k_unspecialisedRows[] = {
    AI_OTHER_ROW(GetDisplayName),    AI_OTHER_ROW(DistributeHealthToHitLocations), AI_OTHER_ROW(GetForwardVector),
    AI_OTHER_ROW(UpdateWeaponFiring), AI_OTHER_ROW(FindRespawnPoint),              AI_OTHER_ROW(OnPlacementPositionChanged),
    AI_OTHER_ROW(OnPlacementOrientationChanged),
};
#undef AI_CODE_ROW
#undef AI_OTHER_ROW
#undef AI_PROVIDERS
#undef AI_AIRCRAFT_ROW
} // namespace

TEST(EntityClasses, SpecialisationTableHoldsTogether)
{
    for (int32_t op = 0; op < aiEntityOperation_Count; ++op)
    {
        SCOPED_TRACE(aiEntityOperation_GetName(op));
        for (aiEntityClass cls : AllClasses())
        {
            // The two answers have to agree: the first says how the class comes by the operation,
            // the second whose version it is.
            const aiEntitySpecialisation how = aiEntityClass_GetSpecialisation(cls, op);
            const aiEntityClass provider = aiEntityClass_GetProvider(cls, op);
            // Only a subclass takes its parent's replacement, and only one the parent has.
            if (how == aiEntitySpecialisation_Inherited)
            {
                const aiEntityClass parent = aiEntityClass_GetParent(cls);
                // A class directly under the root has no replacement to take over; when it keeps
                // the plain version it counts as Base, not as Inherited. So an inherited operation
                // needs a parent below the root and a provider other than the root.
                EXPECT_NE(parent, aiEntityClass_Entity) << aiEntityClass_GetName(cls);
                EXPECT_EQ(provider, aiEntityClass_GetProvider(parent, op)) << aiEntityClass_GetName(cls);
                EXPECT_NE(provider, aiEntityClass_Entity) << aiEntityClass_GetName(cls);
            }
            // Operations that some class lacks exist only on the aircraft classes.
            EXPECT_EQ(how == aiEntitySpecialisation_Absent, provider == aiEntityClass_None);
            if (how == aiEntitySpecialisation_Absent)
            {
                // Checked in one direction: an absent operation means that the class is not an
                // aircraft. A class outside the aircraft branch still has the common operations.
                EXPECT_FALSE(aiEntityClass_DerivesFrom(cls, aiEntityClass_Aircraft)) << aiEntityClass_GetName(cls);
            }
        }
    }
    // The two answers for the root side by side: it lacks the smoke trail altogether, while it
    // provides the plain TakeDamage itself. An operation number past the end counts as absent for
    // any class.
    EXPECT_EQ(aiEntityClass_GetSpecialisation(aiEntityClass_Entity, aiEntityOperation_StartSmokeTrail),
              aiEntitySpecialisation_Absent);
    EXPECT_EQ(aiEntityClass_GetSpecialisation(aiEntityClass_Entity, aiEntityOperation_TakeDamage),
              aiEntitySpecialisation_Base);
    EXPECT_EQ(aiEntityClass_GetSpecialisation(aiEntityClass_Ship, aiEntityOperation_Count),
              aiEntitySpecialisation_Absent);
    EXPECT_STREQ(aiEntityOperation_GetName(aiEntityOperation_IgnoresDamage), "IgnoresDamage");
    EXPECT_STREQ(aiEntityOperation_GetName(-1), "none");

    // A locomotive shares the carriage's unit type, weapon points, clone and model instances.
    for (int32_t op : {aiEntityOperation_GetUnitType, aiEntityOperation_GetWeaponPointCount,
                       aiEntityOperation_GetWeaponPointTransform, aiEntityOperation_CloneFromPrototype,
                       aiEntityOperation_AllocateModelInstance, aiEntityOperation_DeallocateModelInstance,
                       aiEntityOperation_DestroyComponents})
    {
        // The locomotive has no replacement of its own for these, so the provider is found one
        // step up, at the carriage, and not at the root.
        EXPECT_EQ(aiEntityClass_GetProvider(aiEntityClass_TrainLocomotive, op), aiEntityClass_TrainCarriage)
            << aiEntityOperation_GetName(op);
    }
    // The player aircraft takes the aircraft's on-ground answer.
    EXPECT_EQ(aiEntityClass_GetProvider(aiEntityClass_PlayerAircraft, aiEntityOperation_IsOnGround),
              aiEntityClass_Aircraft);
}

TEST(EntityClasses, CodeFollowsTheSpecialisationTable)
{
    // Each class runs the version the table names, or, while that class's own version is still
    // to come, the version of one of its bases; never a version the table does not allow.
    for (const CodeRow& row : k_codeRows)
    {
        SCOPED_TRACE(aiEntityOperation_GetName(row.operation));
        for (aiEntityClass cls : AllClasses())
        {
            // What the table promises against what the compiler found. They may differ in one way,
            // described at the check below.
            const aiEntityClass wanted = aiEntityClass_GetProvider(cls, row.operation);
            const aiEntityClass running = row.providers[cls];
            // With no provider there must be no function either. The loop goes on from here
            // because the base-class rule below has no meaning for None.
            if (wanted == aiEntityClass_None)
            {
                EXPECT_EQ(running, aiEntityClass_None) << aiEntityClass_GetName(cls);
                continue;
            }
            // Falling back to a base passes: if the table names PlayerAircraft, running Aircraft's
            // version is accepted. The opposite fails, because Aircraft does not derive from
            // PlayerAircraft, and so does a version from an unrelated branch.
            EXPECT_TRUE(running == wanted || (running != aiEntityClass_None && running != wanted &&
                                              aiEntityClass_DerivesFrom(wanted, running)))
                << aiEntityClass_GetName(cls) << " runs " << aiEntityClass_GetName(running) << "'s, the table names "
                << aiEntityClass_GetName(wanted) << "'s";
        }
    }
    // These operations have no number in the table, so they are held to the plain entity directly.
    // A class that begins to override one of them fails here, and the operation then needs an enum
    // value and a row in k_codeRows.
    for (const CodeRow& row : k_unspecialisedRows)
        for (aiEntityClass cls : AllClasses())
            EXPECT_EQ(row.providers[cls], aiEntityClass_Entity) << aiEntityClass_GetName(cls);

    // What the classes already specialise.
    const CodeRow* rows = k_codeRows;
    // The loop above would accept these classes running a base version. These checks pin the exact
    // provider, so an override that is lost by accident, for example through a changed signature,
    // is noticed.
    EXPECT_EQ(rows[aiEntityOperation_GetUnitType].providers[aiEntityClass_TrainLocomotive],
              aiEntityClass_TrainCarriage);
    EXPECT_EQ(rows[aiEntityOperation_GetUnitType].providers[aiEntityClass_PlayerAircraft], aiEntityClass_Aircraft);
    EXPECT_EQ(rows[aiEntityOperation_IsOnGround].providers[aiEntityClass_Aircraft], aiEntityClass_Aircraft);
    EXPECT_EQ(rows[aiEntityOperation_OnDead].providers[aiEntityClass_Spotlight], aiEntityClass_Spotlight);
    EXPECT_EQ(rows[aiEntityOperation_CloneFromPrototype].providers[aiEntityClass_Vehicle], aiEntityClass_Vehicle);
}

TEST(EntityClasses, BuildingFlakGunAndSearchlightDeathsRaiseNoDeadEvent)
{
    // The event manager is shared, so it is created here only if there is none, and destroyed at
    // the end only if this test created it. One that was already there stays alive for its owner.
    const bool ownsEvents = evEventManager::GetInstance() == nullptr;
    if (ownsEvents)
        evEventManager::CreateInstance();
    evEventManager& events = *evEventManager::GetInstance();
    struct Case
    {
        aiEntityClass cls;
        int32_t deadEvents;
    };
    // The classes that expect 0 have to replace the plain entity's OnDead, which raises the event;
    // the vehicle and the ship leave it in force.
    const Case cases[] = {
        {aiEntityClass_Entity, 1},  {aiEntityClass_Vehicle, 1},  {aiEntityClass_Ship, 1},
        {aiEntityClass_Building, 0}, {aiEntityClass_FlakGun, 0}, {aiEntityClass_Spotlight, 0},
    };
    for (const Case& c : cases)
    {
        // Empties the queue before each row, so that the count belongs to this one death.
        events.Reset();
        std::unique_ptr<aiEntity> entity = MakeEntity(c.cls);
        entity->entityID = 3;
        entity->OnDead(3);
        EXPECT_EQ(events.GetEventCount(), c.deadEvents) << aiEntityClass_GetName(c.cls);
    }
    // Leaves no event of this test behind in a manager that others go on using.
    events.Reset();
    if (ownsEvents)
        evEventManager::DestroyInstance();
}

TEST(EntityClasses, VehicleCloneClearsItsWord)
{
    aiVehicleEntity prototype;
    // The prototype and the clone get different ids, so that the check of m_prototype below can
    // tell whose id was stored.
    prototype.entityID = 1;
    prototype.type = aiEntityType_ComplexVehicle;
    prototype.currentHealth = 40.0f;
    prototype.maxHealth = 50.0f;
    aiVehicleEntity clone;
    clone.entityID = 2;
    clone.type = aiEntityType_ComplexVehicle;
    // Set to something other than 0 first; otherwise the check would pass even if cloning left the
    // word alone.
    clone.m_vehicleWord = 0x1234;
    clone.CloneFromPrototype(prototype);
    EXPECT_EQ(clone.m_vehicleWord, 0u);
    // The base's cloning ran too.
    EXPECT_EQ(clone.m_prototype, 1);
    EXPECT_EQ(clone.currentHealth, 40.0f);
    EXPECT_EQ(clone.maxHealth, 50.0f);
}
