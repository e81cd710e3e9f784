// The entity methods called by name: the two tables, argument kinds checked first, and each
// method's effect and messages on live entities.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/World/AI_EntityClasses.h"
#include "AI/World/AI_EntityMethods.h"
#include "AI/World/AI_EntityOperations.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/World/AI_EntityTypes.h"
#include "AI/Flight/AI_ShipEntity.h"
#include "AI/Flight/AI_VehicleEntity.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "Database/DB_MethodType.h"

namespace
{
// One argument of a call: its kind and its value (or none).
struct Argument
{
    // The value fields keep their zero defaults until a builder below fills the one that matches
    // the kind, so an argument carries one meaningful value at most.
    explicit Argument(int32_t k) : kind(k) {}
    int32_t kind;
    bool b = false;
    int32_t i = 0;
    float f = 0.0f;
    crString s;
    // When set, Call still passes the argument's kind but gives a null value pointer, which stands
    // for a right kind with no value behind it.
    bool missing = false;
};
Argument Bool(bool value)
{
    Argument a(dbAttributeKind_Bool);
    a.b = value;
    return a;
}
Argument Int(int32_t value)
{
    Argument a(dbAttributeKind_Int);
    a.i = value;
    return a;
}
Argument Float(float value)
{
    Argument a(dbAttributeKind_Float);
    a.f = value;
    return a;
}
Argument Text(const char* value)
{
    Argument a(dbAttributeKind_CrString);
    a.s = crString(value);
    return a;
}
// Builds an argument that agrees on kind but has no value. The mismatch test uses it to show that
// a matching kind alone is not enough for a call to go through.
Argument Missing(int32_t kind)
{
    Argument a(kind);
    a.missing = true;
    return a;
}

// Calls the method by name through the object's own type, as the live editor and scripts do.
bool Call(dbNamedObject& object, const char* name, std::vector<Argument> arguments = {})
{
    // The lookup goes through the object's own type, so a method registered on a base type is
    // found as well. An unknown name fails the test and returns false here instead of going on to
    // a null method.
    dbMethodType* method = object.GetObjectType()->FindMethod(name);
    EXPECT_NE(method, nullptr) << name;
    if (method == nullptr)
        return false;
    dbMethodArguments list;
    // The loop must take each argument by reference. The list is handed pointers into these
    // elements, and a copy made per pass would be gone before Invoke reads it. The by-value vector
    // parameter keeps the elements alive until Call returns.
    for (Argument& a : arguments)
    {
        // Picks the address of the field that belongs to the kind. A kind other than bool, int or
        // float falls through to the string field.
        void* value = a.kind == dbAttributeKind_Bool    ? static_cast<void*>(&a.b)
                      : a.kind == dbAttributeKind_Int   ? static_cast<void*>(&a.i)
                      : a.kind == dbAttributeKind_Float ? static_cast<void*>(&a.f)
                                                        : static_cast<void*>(&a.s);
        list.Add(a.kind, a.missing ? nullptr : value);
    }
    // The result tells whether the call was accepted, not whether the operation achieved anything.
    // Several tests below expect true together with a report that the operation refused.
    return method->Invoke(&object, list);
}

bool Same(const maVector3D& a, const maVector3D& b)
{
    // Exact comparison, with no tolerance. It suits values that were stored and read back
    // unchanged, not computed directions, for which the tests use EXPECT_NEAR.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool Same(const maQuaternion& a, const maQuaternion& b)
{
    // Compares component by component, so a quaternion and its negation count as different
    // although they describe the same rotation. That is enough for checking that an orientation
    // was left alone.
    return a.w == b.w && a.x == b.x && a.y == b.y && a.z == b.z;
}

// An aircraft that records its smoke-trail calls.
class RecordingAircraft : public aiAircraftEntity
{
public:
    void StartSmokeTrail(int32_t kind) override { calls.push_back(kind); }
    // A stop is logged as -1 in the same list as the started kinds, so one vector comparison
    // checks both the calls and their order.
    void StopSmokeTrail() override { calls.push_back(-1); }
    std::vector<int32_t> calls;
};

// Fixture for tests on live entities. It adds the class installation to the life-cycle set-up,
// because Call depends on the types' registered methods. The table test does not use this fixture
// and installs them itself.
class aiEntityMethodsTest : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        aiEntity_InstallDatabaseClass();
    }
};
} // namespace

// Pins down names, order and parameter kinds of both method tables. Order counts because the
// methods are compared by index, both through the type and through the name functions, so
// inserting or moving a method means changing the list here at the same place.
TEST(aiEntityMethods, TwoTablesInRegistrationOrder)
{
    aiEntity_InstallDatabaseClass();
    // Installing again adds nothing.
    aiEntityMethods_Register();
    // One row of a table: the method name and its parameter kinds from left to right. An empty
    // list means the method takes no arguments.
    struct Expected
    {
        const char* name;
        std::vector<int32_t> kinds;
    };
    const int32_t b = dbAttributeKind_Bool, i = dbAttributeKind_Int, f = dbAttributeKind_Float,
                  t = dbAttributeKind_CrString;
    const Expected entity[] = {
        {"SetSpeed", {f}},
        {"Activate", {}},
        {"Spawn", {}},
        {"Deactivate", {}},
        {"SetInvulnerable", {b}},
        {"DropPayload", {i}},
        {"ForceFirePrimaryWeapon", {b}},
        {"DisablePrimaryWeapon", {b}},
        {"ForceManoeuvre", {i, i, f}},
        {"ForceTaxiFlag", {b}},
        {"EnforceSpeedCap", {b}},
        {"EndForcedBehaviour", {}},
        {"ForceFollowWaypoints", {i, f, b, i, f, f}},
        {"Smoke", {i}},
        {"Kill", {t}},
        {"AceKill", {i, i, i}},
        {"PointAt", {t}},
        {"TurnTurretOnOff", {}},
        {"DealDamage", {i, f}},
        {"PilotPlayAnimationOnceFromTime", {i, t, f}},
        {"GunnerPlayAnimationOnceFromTime", {i, t, f}},
        {"PilotPlayAnimationLoopedFromTime", {i, t, f}},
        {"GunnerPlayAnimationLoopedFromTime", {i, t, f}},
        {"AttachToSpline", {t, f}},
        {"AttachToSplineWithOffset", {t, f, i, i, i, f}},
        {"DetachFromSpline", {}},
        {"SetPosition", {f, f, f}},
    };
    const Expected aircraft[] = {{"StartSmokeTrail", {i}}, {"StopSmokeTrail", {}}};
    // Pairs an object type with its expected rows and with the function that gives a method name
    // by index, so that one loop can check the entity and the aircraft table alike.
    struct Table
    {
        dbObjectType* type;
        const Expected* methods;
        size_t count;
        const char* (*name)(int32_t);
    };
    const Table tables[] = {
        {aiEntityTypes_GetObjectType(aiEntityClass_Entity), entity, std::size(entity),
         &aiEntityMethods_GetEntityMethodName},
        {aiEntityTypes_GetObjectType(aiEntityClass_Aircraft), aircraft, std::size(aircraft),
         &aiEntityMethods_GetAircraftMethodName},
    };
    EXPECT_EQ(std::size(entity), size_t(aiEntityMethods_EntityCount));
    EXPECT_EQ(std::size(aircraft), size_t(aiEntityMethods_AircraftCount));
    for (const Table& table : tables)
    {
        // Must stop the test on a difference, since the loop below indexes up to this count. It
        // also shows that the second registration above added no duplicates, and that a type
        // counts just its own methods: the aircraft type has two, without those it gets from the
        // entity.
        ASSERT_EQ(table.type->GetMethodCount(), table.count);
        for (size_t m = 0; m < table.count; ++m)
        {
            const dbMethodType* method = table.type->GetMethod(m);
            EXPECT_STREQ(method->GetName(), table.methods[m].name);
            EXPECT_STREQ(table.name(int32_t(m)), table.methods[m].name);
            ASSERT_EQ(method->GetParameterCount(), int32_t(table.methods[m].kinds.size())) << method->GetName();
            for (size_t k = 0; k < table.methods[m].kinds.size(); ++k)
                EXPECT_EQ(method->GetParameterType(int32_t(k)), table.methods[m].kinds[k]) << method->GetName();
        }
        // The index equal to the count and the index -1 are the nearest ones outside the table,
        // and both give null instead of a name.
        EXPECT_EQ(table.name(int32_t(table.count)), nullptr);
        EXPECT_EQ(table.name(-1), nullptr);
    }
    // Every entity type reaches the entity's methods; only the aircraft types the smoke trails.
    for (int32_t cls = 0; cls < aiEntityClass_Count; ++cls)
    {
        // FindMethod also searches the base types, unlike the count checked above. That is why
        // SetPosition is found on each class, while StartSmokeTrail is found on the aircraft and
        // on the player aircraft.
        dbObjectType* type = aiEntityTypes_GetObjectType(cls);
        EXPECT_NE(type->FindMethod("SetPosition"), nullptr) << cls;
        EXPECT_EQ(type->FindMethod("StartSmokeTrail") != nullptr,
                  cls == aiEntityClass_Aircraft || cls == aiEntityClass_PlayerAircraft)
            << cls;
    }
}

// Kinds must match exactly, with no conversion: the integer 20 is refused where SetSpeed wants a
// float. A wrong kind, a missing value or too few arguments makes the call return false before the
// operation runs, so neither state nor report may change.
TEST_F(aiEntityMethodsTest, ArgumentKindsAreCheckedFirstAndAMismatchDoesNothing)
{
    aiEntity* first = AddEntity(aiEntityType_ComplexVehicle);
    aiEntity* second = AddEntity(aiEntityType_ComplexVehicle);
    // Gives the DealDamage cases a target that exists. If the call with 50 and the integer 30 went
    // through, this entity's health could drop from 100, and the check in the loop would show it.
    second->m_placementID = 50;
    Build();
    struct Case
    {
        const char* method;
        std::vector<Argument> arguments;
    };
    const Case cases[] = {
        {"SetSpeed", {Int(20)}},
        {"SetInvulnerable", {Int(1)}},
        {"SetInvulnerable", {Missing(dbAttributeKind_Bool)}},
        {"SetInvulnerable", {}},
        {"ForceFirePrimaryWeapon", {Float(1.0f)}},
        {"DealDamage", {Float(50.0f), Float(30.0f)}},
        {"DealDamage", {Int(50), Int(30)}},
        {"DealDamage", {Int(50)}},
        {"DealDamage", {Int(50), Missing(dbAttributeKind_Float)}},
        {"SetPosition", {Float(1.0f), Float(2.0f), Int(3)}},
        {"Kill", {Int(0)}},
        {"PointAt", {Missing(dbAttributeKind_CrString)}},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(Call(*first, c.method, c.arguments)) << c.method;
        // State is checked after each case and not once at the end, so a failure names the method
        // that caused it.
        EXPECT_EQ(first->m_stateFlags, 0u) << c.method;
        EXPECT_EQ(second->currentHealth, 100.0f) << c.method;
        EXPECT_TRUE(Same(first->GetPosition(), maVector3D(0.0f, 0.0f, 0.0f))) << c.method;
    }
    EXPECT_TRUE(Reports().empty());
    // Arguments beyond the method's own are not looked at.
    EXPECT_TRUE(Call(*first, "SetInvulnerable", {Bool(true), Text("extra")}));
    EXPECT_EQ(first->m_stateFlags, aiEntityFlag_Invulnerable);
}

// Flag methods change their own bit and leave the others alone, SetPosition stores the three
// floats in x, y, z order, and Smoke shows that a refused value is reported although the call
// itself succeeds.
TEST_F(aiEntityMethodsTest, FlagsPositionAndSmoke)
{
    aiEntity* entity = AddEntity(aiEntityType_ComplexVehicle);
    Build();
    struct Case
    {
        const char* method;
        bool on;
        uint32_t flagsAfter;
    };
    // The cases build on each other and must stay in this order. After the second both bits are
    // set. The third clears invulnerability and must leave the force-fire bit, which would fail if
    // switching off wrote zero to the whole word.
    const Case cases[] = {
        {"SetInvulnerable", true, aiEntityFlag_Invulnerable},
        {"ForceFirePrimaryWeapon", true, aiEntityFlag_Invulnerable | aiEntityFlag_ForceFirePrimary},
        {"SetInvulnerable", false, aiEntityFlag_ForceFirePrimary},
        {"ForceFirePrimaryWeapon", false, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(Call(*entity, c.method, {Bool(c.on)})) << c.method;
        EXPECT_EQ(entity->m_stateFlags, c.flagsAfter) << c.method << " " << c.on;
    }
    EXPECT_TRUE(Call(*entity, "SetPosition", {Float(10.0f), Float(-2.0f), Float(3.5f)}));
    EXPECT_TRUE(Same(entity->GetPosition(), maVector3D(10.0f, -2.0f, 3.5f)));
    // A kind outside 0-7 is reported by the smoke operation; the call was made.
    EXPECT_TRUE(Call(*entity, "Smoke", {Int(9)}));
    EXPECT_FALSE(Reports().empty());
}

TEST_F(aiEntityMethodsTest, ForceTaxiFlagOnlyForAircraft)
{
    // This object is never added to the entity manager. The method works on the object it is
    // invoked on, so a local one is enough here.
    aiVehicleEntity lorry;
    lorry.type = aiEntityType_ComplexVehicle;
    EXPECT_TRUE(Call(lorry, "ForceTaxiFlag", {Bool(true)}));
    EXPECT_EQ(lorry.m_stateFlags, 0u);
    EXPECT_EQ(lorry.m_vehicleWord, 0u);

    // The kind decides: an aircraft object that is no longer of an aircraft kind does not taxi.
    aiAircraftEntity plane;
    for (int32_t type : {aiEntityType_SimpleAIAircraft, aiEntityType_ComplexAIAircraft, aiEntityType_PlayerAircraft,
                         aiEntityType_DyingAircraft})
    {
        plane.type = aiEntityType(type);
        // Reset for each kind, so that the following true can only come from this pass's call.
        plane.IsTaxiing = false;
        EXPECT_TRUE(Call(plane, "ForceTaxiFlag", {Bool(true)}));
        EXPECT_TRUE(plane.IsTaxiing) << type;
        EXPECT_TRUE(Call(plane, "ForceTaxiFlag", {Bool(false)}));
        EXPECT_FALSE(plane.IsTaxiing) << type;
    }
    // The object's class is still an aircraft; only its type field has changed. The flag is false
    // from the last pass of the loop, so it would turn true here if the method went by class.
    plane.type = aiEntityType_Anchor;
    EXPECT_TRUE(Call(plane, "ForceTaxiFlag", {Bool(true)}));
    EXPECT_FALSE(plane.IsTaxiing);
    EXPECT_TRUE(Reports().empty());
}

// The flight flag works in reverse: bit 0x10 is set when the cap is switched off and cleared when
// it is enforced. Starting from flags of 0, passing false gives 0x10 and passing true gives 0
// again.
TEST_F(aiEntityMethodsTest, EnforceSpeedCapSwitchesTheAircraftBitAndReportsOtherKinds)
{
    aiEntity* plane = AddEntity(aiEntityType_ComplexAIAircraft);
    Build();
    // Reads the flags anew on each use. The cast to flight physics holds because the entity is a
    // complex AI aircraft; it would misread the record of a kind without flight physics.
    auto flightFlags = [&] { return reinterpret_cast<aiFlightPhysics*>(Physics(*plane))->m_flightFlags; };
    ASSERT_NE(Physics(*plane), nullptr);
    // The starting flags are kept rather than assumed, so the checks cover bit 0x10 and also that
    // the other bits stay as they were.
    const uint16_t before = flightFlags();
    EXPECT_TRUE(Call(*plane, "EnforceSpeedCap", {Bool(false)}));
    EXPECT_EQ(flightFlags(), uint16_t(before | 0x10));
    EXPECT_TRUE(Call(*plane, "EnforceSpeedCap", {Bool(true)}));
    EXPECT_EQ(flightFlags(), uint16_t(before & ~0x10));
    EXPECT_TRUE(Reports().empty());

    aiShipEntity ship;
    ship.type = aiEntityType_Ship;
    ship.m_placementID = 12;
    // The call is accepted although the ship cannot obey. The report names the ship by its
    // placement id 12 and prints the true argument as 1, and it comes as two separate messages, as
    // the count below confirms.
    EXPECT_TRUE(Call(ship, "EnforceSpeedCap", {Bool(true)}));
    EXPECT_TRUE(Reported("<script> Entity_EnforceSpeedCap(12, 1) - entity is not an aircraft, this function does not "
                         "support anything else at the moment.\n"));
    EXPECT_TRUE(Reported("<script> Talk to your friendly programmer if this is absolutely required.\n"));
    EXPECT_EQ(Reports().size(), 2u);
}

TEST_F(aiEntityMethodsTest, ActivationWithoutAnIdIsReportedAndStillCounts)
{
    aiEntity* entity = AddEntity(aiEntityType_ComplexVehicle, 100.0f);
    // The placement is made inactive before Build, so the Activate call has something to change.
    m_entities.back()->SetStatus(aiPlacementStatus_Inactive);
    Build();
    EXPECT_TRUE(Call(*entity, "Activate"));
    EXPECT_TRUE(entity->IsActive());
    EXPECT_TRUE(Call(*entity, "Deactivate"));
    EXPECT_FALSE(entity->IsActive());
    EXPECT_TRUE(Call(*entity, "Spawn"));
    EXPECT_TRUE(entity->IsActive());
    EXPECT_TRUE(Reports().empty());

    // A default-constructed entity has no id, which the reports show as -1. Each report carries
    // the name of the method that was called, so Spawn is not reported as Activate.
    aiEntity stray;
    for (const char* method : {"Activate", "Spawn", "Deactivate"})
    {
        EXPECT_TRUE(Call(stray, method)) << method;
        EXPECT_TRUE(Reported(std::string("aiEntity::") + method + "(-1) - Entity not valid\n")) << method;
    }
}

TEST_F(aiEntityMethodsTest, DealDamageFindsTheDealeeByPlacementId)
{
    aiEntity* dealer = AddEntity(aiEntityType_ComplexVehicle);
    aiEntity* placedAsOne = AddEntity(aiEntityType_ComplexVehicle);
    aiEntity* dealee = AddEntity(aiEntityType_ComplexVehicle);
    dealer->m_placementID = 100;
    placedAsOne->m_placementID = 1;
    dealee->m_placementID = 2;
    Build();
    // Placement id 1 is entity 1; entity id 2 would be the dealee.
    EXPECT_TRUE(Call(*dealer, "DealDamage", {Int(2), Float(30.0f)}));
    EXPECT_EQ(dealee->currentHealth, 70.0f);
    EXPECT_EQ(placedAsOne->currentHealth, 100.0f);
    // Has to stop the test if it fails, because the next line reads the first event as a damage
    // effect. It also shows that a single event was sent.
    ASSERT_EQ(DispatchedTypes(), std::vector<int32_t>{0});
    const evEvent_DamageEffect damage = Events()[0].As<evEvent_DamageEffect>();
    EXPECT_EQ(damage.m_source, dealer->GetId());
    EXPECT_EQ(damage.m_target, dealee->GetId());

    // Drops the first hit's event, so that the empty check at the end speaks for the failed call
    // alone.
    ClearEvents();
    EXPECT_TRUE(Call(*dealer, "DealDamage", {Int(77), Float(12.5f)}));
    // The dealer appears by its entity id 0, not by its placement id 100, while the missing dealee
    // appears as the number that was passed. The amount is printed with six decimals.
    EXPECT_TRUE(Reported("<script> Entity_DealDamage(0, 77, 12.500000) - dealee(77) not found\n"));
    EXPECT_EQ(dealee->currentHealth, 70.0f);
    EXPECT_EQ(placedAsOne->currentHealth, 100.0f);
    EXPECT_EQ(dealer->currentHealth, 100.0f);
    EXPECT_TRUE(DispatchedTypes().empty());
}

TEST_F(aiEntityMethodsTest, PointAtTakesThreeNumbersAsText)
{
    aiEntity* entity = AddEntity(aiEntityType_ComplexVehicle);
    entity->m_placementID = 4;
    Build();
    const maQuaternion start = entity->GetOrientation();
    // One case for each way the text can fail: empty, too few numbers, too many, a word in place
    // of a number, a wrong separator, and a number too large for a float. The call still returns
    // true, the orientation stays, and the report repeats the text after the placement id 4.
    for (const char* bad : {"", "10, 0", "10, 0, 5, 3", "ten, 0, 5", "10;0;5", "1e99, 0, 0"})
    {
        EXPECT_TRUE(Call(*entity, "PointAt", {Text(bad)})) << bad;
        EXPECT_TRUE(Same(entity->GetOrientation(), start)) << bad;
        EXPECT_TRUE(Reported(std::string("aiEntity::PointAt(4, ") + bad + ")")) << bad;
    }
    // Blanks around the numbers and commas are allowed. Seen from the origin, the point (10, 0, 0)
    // lies along x, so the forward vector becomes (1, 0, 0) within rounding.
    EXPECT_TRUE(Call(*entity, "PointAt", {Text(" 10 ,0, 0")}));
    const maVector3D forward = entity->GetForwardVector();
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
}

TEST_F(aiEntityMethodsTest, ControlMethodsCallTheirOperations)
{
    aiEntity* fighter = AddEntity(aiEntityType_ComplexAIAircraft);
    aiEntity* target = AddEntity(aiEntityType_Building);
    target->m_placementID = 30;
    Build();
    // The AceKill calls below store their request in this instance, so it must exist before them.
    // It is destroyed at the end of the test so that it does not carry over into others.
    aiAceKillZoneManager::CreateInstance();

    EXPECT_TRUE(Call(*fighter, "SetSpeed", {Float(77.0f)}));
    EXPECT_EQ(Physics(*fighter)->m_trajectory.m_speed, 77.0f);

    EXPECT_TRUE(Call(*fighter, "ForceManoeuvre", {Int(2), Int(0), Float(1.0f)}));
    // Remembered to show that each forced behaviour takes a new id. ForceManoeuvre took this one,
    // EndForcedBehaviour takes none, and ForceFollowWaypoints then gets the next.
    const int32_t id = aiForcedBehaviour_GetLastId();
    int32_t state = 0;
    ASSERT_TRUE(aiEntity_GetForcedState(*fighter, &state));
    EXPECT_EQ(state, aiForcedState_Forced);
    EXPECT_TRUE(Call(*fighter, "EndForcedBehaviour"));
    ASSERT_TRUE(aiEntity_GetForcedState(*fighter, &state));
    EXPECT_EQ(state, aiForcedState_None);
    EXPECT_TRUE(Call(*fighter, "ForceFollowWaypoints", {Int(1), Float(1.0f), Bool(true), Int(0), Float(0.0f), Float(0.0f)}));
    EXPECT_EQ(aiForcedBehaviour_GetLastId(), id + 1);
    ASSERT_TRUE(aiEntity_GetForcedState(*fighter, &state));
    EXPECT_EQ(state, aiForcedState_Forced);

    EXPECT_TRUE(Call(*fighter, "DropPayload", {Int(2)}));
    // DropPayload leaves a pending flag on the entity, and the test checks that mark rather than a
    // dropped payload.
    EXPECT_NE(fighter->m_stateFlags & aiEntityFlag_DropPayloadPending, 0u);
    EXPECT_TRUE(Call(*fighter, "DisablePrimaryWeapon", {Bool(true)}));

    // The first argument is the target's placement id, 30. The stored request holds the entity id
    // it was resolved to.
    EXPECT_TRUE(Call(*fighter, "AceKill", {Int(30), Int(1), Int(2)}));
    ASSERT_EQ(aiAceKillZoneManager::GetInstance()->scriptedAceKills.size(), 1u);
    EXPECT_EQ(aiAceKillZoneManager::GetInstance()->scriptedAceKills[0].targetId, target->GetId());
    // Covers all calls so far, so it must stand before the AceKill with the unknown id 31, which
    // does leave a report.
    EXPECT_TRUE(Reports().empty());
    EXPECT_TRUE(Call(*fighter, "AceKill", {Int(31), Int(1), Int(2)}));
    EXPECT_TRUE(Reported("<script> Entity_AceKill(31) - killer entity not found\n"));

    // A building has no turret component: the turret switch does nothing and reports nothing.
    EXPECT_TRUE(Call(*target, "TurnTurretOnOff"));
    EXPECT_FALSE(Reported("has no turrets"));

    // Crew animations that are not loaded are reported with the entity id.
    EXPECT_TRUE(Call(*fighter, "PilotPlayAnimationLoopedFromTime", {Int(1), Text("wave"), Float(0.0f)}));
    EXPECT_TRUE(Reported("PilotPlayAnimationLooped(0, 1, wave) - Animation not loaded!"));
    EXPECT_TRUE(Call(*fighter, "GunnerPlayAnimationOnceFromTime", {Int(0), Text("wave"), Float(0.0f)}));
    EXPECT_TRUE(Reported("GunnerPlayAnimationOnce(0, 0, wave) - Animation not loaded!"));

    // Rides on a spline the mission does not name start nothing; detaching is always possible.
    EXPECT_TRUE(Call(*fighter, "AttachToSpline", {Text("route"), Float(10.0f)}));
    // The three integers are the offset and arrive as floats, so y becomes 2.0. The offset is
    // stored even though the unknown spline means that no ride starts.
    EXPECT_TRUE(Call(*fighter, "AttachToSplineWithOffset", {Text("route"), Float(10.0f), Int(1), Int(2), Int(3), Float(0.0f)}));
    EXPECT_FALSE(fighter->IsOnSpline());
    EXPECT_EQ(fighter->m_splineOffset.y, 2.0f);
    EXPECT_TRUE(Call(*fighter, "DetachFromSpline"));
    aiAceKillZoneManager::DestroyInstance();
}

// Invoked directly, because Call needs an object to look the method up on. With no object the
// method still accepts the call and reports it with -1 in place of an id, followed by the count 3.
TEST_F(aiEntityMethodsTest, DropPayloadWithoutAnEntityIsReported)
{
    dbMethodType* drop = aiEntity::GetStaticObjectType()->FindMethod("DropPayload");
    ASSERT_NE(drop, nullptr);
    int32_t count = 3;
    dbMethodArguments arguments;
    arguments.Add(dbAttributeKind_Int, &count);
    EXPECT_TRUE(drop->Invoke(nullptr, arguments));
    EXPECT_TRUE(Reported("<script> Entity::DropPayload(-1, 3) - aircraft entity not found\n"));
}

TEST_F(aiEntityMethodsTest, SmokeTrailsReachTheAircraftsOwnOperations)
{
    RecordingAircraft plane;
    plane.type = aiEntityType_ComplexAIAircraft;
    EXPECT_TRUE(Call(plane, "StartSmokeTrail", {Int(SmokeTrailType_White)}));
    EXPECT_TRUE(Call(plane, "StopSmokeTrail"));
    EXPECT_FALSE(Call(plane, "StartSmokeTrail", {Float(0.0f)}));
    // Two entries for three calls: the one with a float argument was refused before it reached the
    // aircraft.
    EXPECT_EQ(plane.calls, (std::vector<int32_t>{SmokeTrailType_White, -1}));

    // The aircraft's methods refuse an object that is no aircraft.
    aiShipEntity ship;
    // Taken from the aircraft type itself, since a lookup by name on the ship's type would not
    // find it. Unlike DropPayload, the aircraft's methods return false for a null object as well
    // as for one of another class.
    dbMethodType* start = aiAircraftEntity::GetStaticObjectType()->FindMethod("StartSmokeTrail");
    ASSERT_NE(start, nullptr);
    int32_t kind = 0;
    dbMethodArguments arguments;
    arguments.Add(dbAttributeKind_Int, &kind);
    EXPECT_FALSE(start->Invoke(&ship, arguments));
    EXPECT_FALSE(start->Invoke(nullptr, arguments));
}
