/*
 * Checks the entity class functions, which map kinds, parents, names and unit types, against each
 * other and against live C++ objects. MakeEntity turns a class value into an object and AllClasses
 * lists the values to sweep, so most tests pair a table of expected answers with a loop over the
 * classes. The later tests leave the class functions and ask fresh entities directly: whether they
 * are on the ground, what they say about weapons and what their constructors set. No entity
 * manager is involved, so state such as the physics record is planted by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "AI/AI_AircraftEntity.h"
#include "AI/AI_BuildingEntity.h"
#include "AI/AI_EntityClasses.h"
#include "AI/AI_FlakGunEntity.h"
#include "AI/AI_LandMarkEntity.h"
#include "AI/AI_LittlePeopleGroupEntity.h"
#include "AI/AI_PhysicsRecord.h"
#include "AI/AI_PlayerAircraftEntity.h"
#include "AI/AI_ShipEntity.h"
#include "AI/AI_SpotlightEntity.h"
#include "AI/AI_TrainEntities.h"
#include "AI/AI_VehicleEntity.h"

namespace
{
// A new entity of the class.
std::unique_ptr<aiEntity> MakeEntity(aiEntityClass cls)
{
    // A new class needs its own case here. Without one the default returns null, which
    // ClassTreeAndLiveClasses reports with a fatal check, while the other callers dereference the
    // result straight away.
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
    default:
        return nullptr;
    }
}

std::vector<aiEntityClass> AllClasses()
{
    // Relies on the class values running from 0 to aiEntityClass_Count - 1 without gaps.
    // aiEntityClass_None has to lie outside that range, because MakeEntity has no object for it.
    std::vector<aiEntityClass> classes;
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
    // The last two rows are numbers outside the kinds, one below and one above; they have to give
    // None, just like Anchor, instead of reading past a table.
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
        {aiEntityType_Anchor, aiEntityClass_None},
        {aiEntityType_None, aiEntityClass_None},
        {-1, aiEntityClass_None},
        {1000, aiEntityClass_None},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(aiEntityClass_ForKind(c.kind), c.cls) << "kind " << c.kind;
        // Kinds that map to None have no carrier to ask about.
        if (c.cls != aiEntityClass_None)
        {
            EXPECT_TRUE(aiEntityClass_CarriesKind(c.cls, c.kind)) << "kind " << c.kind;
        }
    }

    // Every kind is carried by exactly one class, but DyingAircraft (both aircraft classes) and
    // Anchor (none of them).
    for (int32_t kind = 0; kind < aiEntityType_Count; ++kind)
    {
        // The two functions are compared in opposite directions: the set of classes that claim the
        // kind must be the one class the kind maps to. Sets are used so that a surplus carrier
        // fails as well as a lacking one.
        std::set<int32_t> carriers;
        for (aiEntityClass cls : AllClasses())
            if (aiEntityClass_CarriesKind(cls, kind))
                carriers.insert(cls);
        // For Anchor this first holds None, which the sweep over real classes can't produce, so
        // the set is emptied below. For DyingAircraft it holds the plain aircraft class alone and
        // is replaced by both.
        std::set<int32_t> expected = {aiEntityClass_ForKind(kind)};
        if (kind == aiEntityType_DyingAircraft)
            expected = {aiEntityClass_Aircraft, aiEntityClass_PlayerAircraft};
        else if (kind == aiEntityType_Anchor)
            expected.clear();
        EXPECT_EQ(carriers, expected) << "kind " << kind;
    }
    // Carrying a kind is not passed along the class tree in either direction: the aircraft class
    // refuses the player kind of its subclass, and the carriage class refuses the locomotive kind.
    // The last two lines cover no class at all and the first number past the kinds.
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
    // A change is allowed only for the exact class, old kind and new kind together. DyingAircraft
    // shows why the class matters: the same dying kind goes back to an AI kind for the aircraft
    // class and to the player kind for the player class, never across. A vehicle asked about Ship
    // to DyingShip is refused because it carries neither kind.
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
                    // This holds in one direction only: an allowed change implies that both kinds
                    // are carried. Carrying both is not enough, as SimpleAIAircraft to
                    // ComplexAIAircraft in the table shows.
                    EXPECT_TRUE(aiEntityClass_CarriesKind(cls, from));
                    EXPECT_TRUE(aiEntityClass_CarriesKind(cls, to));
                }
}

TEST(EntityClasses, ClassTreeAndLiveClasses)
{
    // None ends the chain of parents and is its own parent, so a walk upwards has to stop there
    // instead of looking for a change.
    EXPECT_EQ(aiEntityClass_GetParent(aiEntityClass_Entity), aiEntityClass_None);
    EXPECT_EQ(aiEntityClass_GetParent(aiEntityClass_PlayerAircraft), aiEntityClass_Aircraft);
    EXPECT_EQ(aiEntityClass_GetParent(aiEntityClass_TrainLocomotive), aiEntityClass_TrainCarriage);
    EXPECT_EQ(aiEntityClass_GetParent(aiEntityClass_None), aiEntityClass_None);
    EXPECT_TRUE(aiEntityClass_DerivesFrom(aiEntityClass_TrainLocomotive, aiEntityClass_Entity));
    EXPECT_FALSE(aiEntityClass_DerivesFrom(aiEntityClass_TrainCarriage, aiEntityClass_TrainLocomotive));
    // Although the root's parent is None, None does not count as an ancestor.
    EXPECT_FALSE(aiEntityClass_DerivesFrom(aiEntityClass_Ship, aiEntityClass_None));
    EXPECT_STREQ(aiEntityClass_GetName(aiEntityClass_LittlePeopleGroup), "aiLittlePeopleGroupEntity");
    // The count is no class, so its name falls back to a fixed text and not to a null pointer.
    EXPECT_STREQ(aiEntityClass_GetName(aiEntityClass_Count), "none");

    for (aiEntityClass cls : AllClasses())
    {
        std::unique_ptr<aiEntity> entity = MakeEntity(cls);
        // Fatal, because the next line dereferences the entity.
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(aiEntity_GetClass(*entity), cls);
        // The parent recorded in the table is the C++ base class.
        const aiEntityClass parent = aiEntityClass_GetParent(cls);
        // Compares two truth values: the plain entity is the one class without a parent, and all
        // others must have one.
        EXPECT_EQ(parent != aiEntityClass_None, cls != aiEntityClass_Entity);
        // The cast succeeds for the class itself and for its subclasses, so
        // aiEntityClass_DerivesFrom must also answer true when both arguments are the same class.
        // Aircraft and PlayerAircraft give true here, the rest false. The carriage check below
        // works the same way for TrainCarriage and TrainLocomotive.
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
    // aiEntityClass_PlaneUnitType marks the classes whose unit type can't be read from the class,
    // because it differs from one aircraft to the next.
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
        {aiEntityClass_Aircraft, aiEntityClass_PlaneUnitType},
        {aiEntityClass_PlayerAircraft, aiEntityClass_PlaneUnitType},
        {aiEntityClass_None, aiUnitType_Unknown},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(aiEntityClass_GetUnitType(c.cls), c.unitType) << aiEntityClass_GetName(c.cls);
        // None has no object, so the loop has to leave before the entity is made and used.
        if (c.cls == aiEntityClass_None)
            continue;
        const std::unique_ptr<aiEntity> entity = MakeEntity(c.cls);
        // The marker is not a unit type an entity would return, so aircraft are compared on their
        // own further down.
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
        // The cast holds for both classes in the list, since the player aircraft derives from
        // aiAircraftEntity. It gives access to m_unitType, which the base class doesn't have.
        auto& aircraft = static_cast<aiAircraftEntity&>(*entity);
        EXPECT_EQ(entity->GetUnitType(), aiUnitType_Unknown);
        for (aiUnitType unitType : {aiUnitType_Fighter, aiUnitType_Bomber, aiUnitType_NightFighter})
        {
            // Set by hand, as there are no components here to supply it. Changing it on one and
            // the same entity shows that GetUnitType reads the member at each call.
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
    // The answer comes from a public member, so one object can be taken through all unit types
    // while IsOnGround stays that of the plain entity.
    aiUnitType GetUnitType() const override { return m_unit; }
    aiUnitType m_unit = aiUnitType_Unknown;
};
} // namespace

TEST(EntityClasses, OnGroundByUnitType)
{
    // The unit types that stand on the ground whatever the entity's state.
    UnitTypeEntity entity;
    // One bit per unit type, bit n standing for the value n. The shift needs aiUnitType_Count to
    // be at most 32.
    uint32_t mask = 0;
    for (int32_t unitType = 0; unitType < aiUnitType_Count; ++unitType)
    {
        entity.m_unit = aiUnitType(unitType);
        if (entity.IsOnGround())
            mask |= 1u << unitType;
    }
    // 0x2ea0 has bits 5, 7, 9, 10, 11 and 13 set, so exactly six unit types count as standing on
    // the ground. Since the bits are the numeric values, renumbering aiUnitType breaks this check
    // even if the behaviour stays the same.
    EXPECT_EQ(mask, 0x2ea0u);

    struct Case
    {
        aiEntityClass cls;
        bool onGround;
    };
    // The same question for real classes. Ships, trains and landmarks answer false although they
    // don't fly, so a false answer must not be read as airborne. The aircraft classes are missing
    // because their answer depends on more than the unit type; the next test covers them.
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
    // The rows with extra bits show that the flag is tested by mask and not by comparing the whole
    // word. 0xfffe sets all sixteen bits but the lowest, so that row also depends on
    // aiFlightFlag_OnGround being the lowest bit.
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
        // The kind decides whether the flag counts at all: the last two rows have the flag set and
        // still expect false.
        entity->type = c.kind;
        // Zeroed first, so the flight flags are the one thing that differs between rows. The
        // entity only points at this local record.
        aiFlightPhysics physics = {};
        physics.m_flightFlags = c.flightFlags;
        entity->m_componentCache[aiEntityComponentType_Physics] = &physics;
        // The mask bit has the same number as the cache index. Both are filled in together, as
        // they would describe a physics component that is present.
        entity->m_componentCacheMask = 1u << aiEntityComponentType_Physics;
        EXPECT_EQ(entity->IsOnGround(), c.onGround)
            << aiEntityClass_GetName(c.cls) << " kind " << c.kind << " flags " << c.flightFlags;
    }

    // Without a physics record (no components yet) an aircraft is airborne.
    aiAircraftEntity aircraft;
    // A living kind is set so that the false answer comes from the absent record and not from the
    // rule for dying aircraft.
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
        // The weapon questions use group 0 and point 0, which don't exist on these entities. They
        // have to answer with zero, null, false or the identity matrix, so callers may ask without
        // counting the groups first. Flak guns, ships and the two train classes are not in the
        // list, so changes to their answers don't show up here.
        EXPECT_EQ(entity->GetWeaponGroupCount(), 0);
        EXPECT_EQ(entity->GetPrimaryWeaponGroup(), nullptr);
        EXPECT_EQ(entity->GetSelectedWeaponGroup(), nullptr);
        EXPECT_EQ(entity->GetWeaponGroup(0), nullptr);
        EXPECT_EQ(entity->FindWeaponGroupOfKind(1), nullptr);
        EXPECT_EQ(entity->GetWeaponPointCount(0), 0);
        const maMatrix4x4 transform = entity->GetWeaponPointTransform(0, 0);
        // A comparison byte by byte is stricter than one by value: a negative zero in the matrix
        // would fail it.
        EXPECT_EQ(std::memcmp(&transform, &maMatrix4x4_Identity, sizeof(maMatrix4x4)), 0);
        EXPECT_FALSE(entity->IsWeaponPointUsable(0, 0));
        EXPECT_EQ(entity->GetModelScale(), 1.0f);
    }
    aiEntity plain;
    EXPECT_EQ(plain.GetUnitType(), aiUnitType_Unknown);
}

TEST(EntityClasses, ConstructorsSetTheirMembers)
{
    // The objects are built directly and nothing is run on them, so the values below are those of
    // the constructors and member initialisers alone. Handles and group numbers that mean none
    // start at -1, because 0 is a valid index; m_selectedWeaponGroup is the exception and starts
    // at 0 even while the group list is empty.
    aiAircraftEntity aircraft;
    EXPECT_EQ(aircraft.m_primaryWeaponGroup, nullptr);
    EXPECT_EQ(aircraft.m_primaryWeaponGroupHandle, -1);
    EXPECT_TRUE(aircraft.m_weaponGroups.empty());
    EXPECT_TRUE(aircraft.m_weaponGroupHandles.empty());
    EXPECT_TRUE(aircraft.m_weaponGroupKinds.empty());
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
    // These two members come from the aircraft base class and are checked again to show that the
    // player constructor leaves them as they were.
    EXPECT_EQ(player.m_primaryWeaponGroupHandle, -1);
    EXPECT_EQ(player.m_cameraWeaponGroup, -1);
    EXPECT_EQ(player.m_lastFrameStamp, 0u);
    EXPECT_EQ(player.m_respawnStamp, 0u);
    EXPECT_EQ(player.m_objectiveCycling, nullptr);
    EXPECT_EQ(player.m_speedFOVCorrelation, nullptr);
    EXPECT_EQ(player.m_cameraZoom, nullptr);
    EXPECT_EQ(player.m_inputState, nullptr);
    EXPECT_EQ(player.m_effectsHandler, nullptr);
    EXPECT_EQ(player.m_tokenStatistics, nullptr);
    EXPECT_EQ(player.m_targetTracker, nullptr);
    EXPECT_EQ(player.m_break.orientation.w, 1.0f);
    EXPECT_EQ(player.m_splitS.orientation.w, 1.0f);
    EXPECT_EQ(player.m_warSpeedHeat, 0.0f);
    EXPECT_EQ(player.m_rechargeTarget, 0.0f);
    // The two recharge timers start at 1000 while the recharge target is 0 and the state is idle,
    // so a timer that is not zero doesn't mean a recharge is running.
    EXPECT_EQ(player.m_rechargeTimer, 1000.0f);
    EXPECT_EQ(player.m_rechargeSecondTimer, 1000.0f);
    EXPECT_EQ(player.m_rechargeState, aiPlayerRechargeState_Idle);
    EXPECT_EQ(player.m_manoeuvre, aiPlayerManoeuvre_None);
    // Goes through whatever number of sectors and counts the array has, so resizing it needs no
    // change here.
    for (const auto& sector : player.m_threatDirections)
        for (int32_t count : sector)
            EXPECT_EQ(count, 0);
    EXPECT_EQ(player.m_forcedFollowId, -1);
    EXPECT_EQ(player.m_forcedFollowStrength, 0.0f);
    EXPECT_EQ(player.m_forcedFollowThreshold, 0.0f);
    // These two timers start below zero, unlike the invulnerability timer, which starts at exactly
    // 0; code that resets them has to keep the two conventions apart.
    EXPECT_EQ(player.m_deathCameraTimer, -1.0f);
    EXPECT_EQ(player.m_watchedTimer, -1.0f);
    EXPECT_EQ(player.m_watchedCounter, 7);
    EXPECT_TRUE(player.m_hitLocationMarks.empty());
    EXPECT_EQ(player.m_invulnerabilityTimer, 0.0f);
    EXPECT_EQ(player.m_testPilotWanderSpeed, 1.0f);
    EXPECT_EQ(player.m_testPilotAggression, 2.0f);
    EXPECT_EQ(player.m_testPilotFireBias, 0.0f);
    // The box starts inside out, with min.x above max.x. No x can lie between them, so the box
    // contains no point until real bounds are stored.
    EXPECT_GT(player.m_missionZoneBounds.min.x, player.m_missionZoneBounds.max.x);

    aiBuildingEntity building;
    EXPECT_TRUE(building.m_managedPlacements.empty());
    EXPECT_FALSE(building.ManagedPlacementArea);
    EXPECT_EQ(building.m_state, 0);
    EXPECT_TRUE(building.m_damageSources.empty());

    aiFlakGunEntity flak;
    EXPECT_EQ(flak.m_weaponGroupHandle, -1);
    EXPECT_EQ(flak.m_weaponGroup, nullptr);
    // The three flags start at 1, so clearing the object to zero would not give the constructed
    // state.
    EXPECT_EQ(flak.m_gunFlags[0], 1);
    EXPECT_EQ(flak.m_gunFlags[1], 1);
    EXPECT_EQ(flak.m_gunFlags[2], 1);

    aiLandMarkEntity landMark;
    EXPECT_EQ(landMark.m_landMark, nullptr);

    // Both links are null in a new carriage, which is therefore a train of one. The locomotive has
    // the same links through its base class and must not set them differently.
    aiTrainCarriageEntity carriage;
    EXPECT_EQ(carriage.m_nextCarriage, nullptr);
    EXPECT_EQ(carriage.m_previousCarriage, nullptr);
    aiTrainLocomotiveEntity locomotive;
    EXPECT_EQ(locomotive.m_nextCarriage, nullptr);
    EXPECT_EQ(locomotive.m_previousCarriage, nullptr);

    aiVehicleEntity vehicle;
    EXPECT_EQ(vehicle.m_vehicleWord, 0u);

    // Every class starts as the plain entity does.
    for (aiEntityClass cls : AllClasses())
    {
        const std::unique_ptr<aiEntity> entity = MakeEntity(cls);
        // The slot starts at -1 and not 0, which would look like a real slot. An empty cache mask
        // marks no component as present.
        EXPECT_EQ(entity->m_componentSlot, -1) << aiEntityClass_GetName(cls);
        EXPECT_EQ(entity->m_stateFlags, 0u) << aiEntityClass_GetName(cls);
        EXPECT_EQ(entity->m_componentCacheMask, 0u) << aiEntityClass_GetName(cls);
    }
}
