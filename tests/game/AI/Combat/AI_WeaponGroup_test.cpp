// Weapon groups: the machine-gun group's firing and blocking with their events, the auto-aim
// cone and fire transforms, and the fire-point check.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AI/World/AI_Entity.h"
#include "AI/Combat/AI_WeaponGroup.h"
#include "AI/Events/EV_EventQueue.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Maths/MA_Scalar.h"
#include "TW_TestSupport.h"
#include "WeaponSystem/WS_MachineGunWeapon.h"
#include "../WeaponSystem/WS_WeaponTestSupport.h"

namespace
{
// The listeners are plain functions with no fixture to write to, so the events are collected at
// file level. SetUp empties both lists, or one test would count another's events.
std::vector<evEvent_FiringStarted> g_started;
std::vector<evEvent_FiringStopped> g_stopped;

// The payload is copied, so tests can look at the event after the dispatch is over.
void OnStarted(const void* payload)
{
    g_started.push_back(*static_cast<const evEvent_FiringStarted*>(payload));
}

void OnStopped(const void* payload)
{
    g_stopped.push_back(*static_cast<const evEvent_FiringStopped*>(payload));
}

// A carrier at the origin, looking along +Z, with four gun fire points along its forward axis.
class GunCarrier : public aiEntity
{
public:
    // Other categories have no points, so the four gun points are the whole valid range, 0 to 3.
    int32_t GetWeaponPointCount(int32_t category) const override
    {
        return category == aiWeaponPointCategory_Gun ? 4 : 0;
    }
    maMatrix4x4 GetWeaponPointTransform(int32_t, int32_t index) const override
    {
        maMatrix4x4 m = maMatrix4x4_Identity;
        // Row 3 is the position: indices 0 to 3 give x = -1.5, -0.5, 0.5 and 1.5. The rest stays
        // identity, so the points look along +Z.
        m.m[3][0] = float(index) - 1.5f;
        return m;
    }
};

// Rounding can push the quotient just past 1, where acos returns NaN, so it is clamped first.
// Neither vector may have zero length. It uses the standard acos and not the table, so the
// measurement does not depend on the code being tested.
float DegreesBetween(const maVector3D& a, const maVector3D& b)
{
    const float d = maVector3D::Dot(a, b) / (maVector3D::Length(a) * maVector3D::Length(b));
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, d))) * 57.29578f;
}

class WeaponGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Start-up fills the arc-cosine table the aim cone reads.
        maFastArcCos_Initialise();
        dbTypeManager* types = dbTypeManager::Instance();
        types->SetObjectManager(dbObjectManager::Instance());
        types->ResolveAll();
        // The event manager has to exist before listeners can be added to it.
        evEventManager::CreateInstance();
        evEventManager::GetInstance()->AddListener(evEventType_FiringStarted, OnStarted);
        evEventManager::GetInstance()->AddListener(evEventType_FiringStopped, OnStopped);
        g_started.clear();
        g_stopped.clear();
        gun = weapons.Add("MG", wsWeaponType_MachineGun);
        // Set before the system is created; the spec lookup test expects this 10 back.
        gun->RateOfFire = 10.0f;
        weapons.CreateSystem();
    }
    void TearDown() override
    {
        weapons.Clear();
        evEventManager::DestroyInstance();
    }

    // Firing events wait in the queue, so a test has to dispatch before it looks at the collected
    // lists.
    void Dispatch() { evEventManager::GetInstance()->DispatchEvents(); }

    wsTestWeapons weapons;
    wsWeaponSpecProxy* gun = nullptr;
};
} // namespace

TEST_F(WeaponGroupTest, BlockedGroupNeitherStartsNorRaisesEvents)
{
    wsWeaponGroupProperties properties = wsTestGroup({gun, gun}, 300.0f);
    wsWeaponSystem* system = wsWeaponSystem::GetInstance();
    // The 7 is the entity id that has to turn up in the events.
    system->AddMachineGunGroup(&properties, 7, 0);
    system->Initialise();
    aiMachineGunGroup* group = system->GetMachineGunGroup(0);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetWeapons().GetCount(), 2);

    group->SetFiringBlocked(true);
    // Whatever the first block may have queued is delivered and thrown away, so the lists below
    // show the refused start alone.
    Dispatch();
    g_stopped.clear();
    group->StartFiring();
    Dispatch();
    EXPECT_FALSE(group->IsFiring());
    EXPECT_FALSE(group->GetWeapons().GetWeapon(0)->IsFiring());
    EXPECT_TRUE(g_started.empty());
    EXPECT_TRUE(g_stopped.empty());

    group->SetFiringBlocked(false);
    // The start refused during the block is not relied on; the group is told to fire again once
    // the block is lifted.
    group->StartFiring();
    Dispatch();
    EXPECT_TRUE(group->IsFiring());
    EXPECT_TRUE(group->GetWeapons().GetWeapon(1)->IsFiring());
    // Both guns fire but the group raises a single event, with -1 as the weapon index because it
    // does not speak for one gun.
    ASSERT_EQ(g_started.size(), 1u);
    EXPECT_EQ(g_started[0].entityId, 7);
    EXPECT_EQ(g_started[0].weaponKind, wsWeaponType_MachineGun);
    EXPECT_EQ(g_started[0].flags, 1);
    EXPECT_EQ(g_started[0].weaponIndex, -1);

    // Blocking a firing group stops it with one event.
    group->SetFiringBlocked(true);
    Dispatch();
    EXPECT_FALSE(group->IsFiring());
    EXPECT_FALSE(group->GetWeapons().GetWeapon(0)->IsFiring());
    ASSERT_EQ(g_stopped.size(), 1u);
    EXPECT_EQ(g_stopped[0].flags, 1);
    // Blocking is a state as well as a stop: the flag is still set after the guns have gone quiet.
    EXPECT_EQ(group->GetFlags() & aiMachineGunGroup_Blocked, aiMachineGunGroup_Blocked);
}

TEST_F(WeaponGroupTest, DefaultGroupAndPointLookups)
{
    // A group built without properties must still answer its getters, so none of these may read
    // through the null pointer.
    const aiMachineGunGroup empty;
    EXPECT_EQ(empty.GetProperties(), nullptr);
    EXPECT_EQ(empty.GetEntityId(), -1);
    EXPECT_EQ(empty.GetRole(), 3);
    EXPECT_FALSE(empty.IsConstructed());
    EXPECT_EQ(empty.GetAmmunition(), 0x7fff);

    // The second weapon is left out on purpose. Its spec is null and its type Unknown, yet the
    // slot keeps its fire point index.
    wsWeaponGroupProperties properties = wsTestGroup({gun, nullptr});
    const aiMachineGunGroup group(&properties, -1, 1);
    EXPECT_EQ(group.GetWeaponSpec(0), gun->spec);
    EXPECT_EQ(group.GetWeaponSpec(1), nullptr);
    EXPECT_EQ(group.GetWeaponType(0), wsWeaponType_MachineGun);
    EXPECT_EQ(group.GetWeaponType(1), wsWeaponType_Unknown);
    EXPECT_EQ(group.GetFirePointIndex(1), 1);
    wsWeaponSpecResult result;
    // The type and rate of fire come from the gun in slot 0; the empty slot 1 does not disturb
    // them.
    aiWeaponGroup::BuildWeaponSpecResult(group, &result);
    EXPECT_EQ(result.weaponType, wsWeaponType_MachineGun);
    EXPECT_EQ(result.rateOfFire, 10.0f);
    EXPECT_EQ(result.ammunition, 0x7fff);
}

TEST_F(WeaponGroupTest, ConeNarrowsWithDistanceAndClampsToItsEdge)
{
    const maVector3D forward(0.0f, 0.0f, 1.0f);
    struct Case
    {
        float distance;
        float offDegrees;
        float expectedDegrees;
    };
    // The cone is 10 degrees from 300 units on, and narrows in proportion below.
    const Case cases[] = {{600.0f, 8.0f, 8.0f}, {600.0f, 30.0f, 10.0f}, {300.0f, 30.0f, 10.0f},
                          {150.0f, 4.0f, 4.0f}, {150.0f, 30.0f, 5.0f},  {150.0f, 179.0f, 5.0f},
                          {30.0f, 30.0f, 1.0f}};
    // Four guns match the carrier's four points, so point 1 passes the fire-point check.
    wsWeaponGroupProperties properties = wsTestGroup({gun, gun, gun, gun});
    const aiMachineGunGroup group(&properties, -1, 0);
    GunCarrier carrier;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.distance << " units, " << c.offDegrees << " degrees");
        // Point 1 sits at x = -0.5; aim from there.
        const float radians = c.offDegrees * 0.017453292f;
        const maVector3D muzzle(-0.5f, 0.0f, 0.0f);
        // The aim point is the forward axis turned towards +X and stretched to the distance,
        // starting at the muzzle. Angle and distance are therefore measured from the fire point
        // and not from the carrier's origin. At 150 units the cone is 10 * 150 / 300 = 5 degrees,
        // so 4 degrees off is kept and 30 is pulled back to 5.
        const maVector3D aim(muzzle.x + std::sin(radians) * c.distance, 0.0f, std::cos(radians) * c.distance);
        maMatrix4x4 transform;
        ASSERT_TRUE(group.ComputeFireTransform(carrier, 1, aim, &transform));
        // Row 2 of the transform is its forward axis, the direction of fire.
        const maVector3D direction(transform.m[2][0], transform.m[2][1], transform.m[2][2]);
        EXPECT_NEAR(DegreesBetween(direction, forward), c.expectedDegrees, 0.05f);
        // Clamping turns the direction and leaves the muzzle where it is.
        EXPECT_NEAR(transform.m[3][0], -0.5f, 1e-5f);
        // Clamped directions stay in the plane of the aim.
        EXPECT_NEAR(direction.y, 0.0f, 1e-4f);
        // The clamped direction has to lean to the same side as the aim, even at 179 degrees,
        // where the aim is almost straight behind.
        EXPECT_GE(direction.x, 0.0f);
    }
    // Without the clamp flag the forward axis itself is returned.
    const maVector3D wide(1.0f, 0.0f, 0.0f);
    // The direction is 90 degrees off, far outside the cone of 10. The result is the axis, neither
    // the cone's edge nor the input.
    const maVector3D kept = aiWeaponGroup_ClampToCone(wide, forward, 10.0f, false);
    EXPECT_EQ(kept.z, 1.0f);
}

TEST_F(WeaponGroupTest, FirePointBeyondTheModelIsReportedAndLeavesTheTransform)
{
    // Five guns on a model with four points: index 4 is a valid weapon but has no fire point.
    wsWeaponGroupProperties properties = wsTestGroup({gun, gun, gun, gun, gun});
    const aiMachineGunGroup group(&properties, -1, 0);
    GunCarrier carrier;
    maMatrix4x4 transform = maMatrix4x4_Identity;
    // A marker value, so that a write to the output shows even though the call fails.
    transform.m[3][1] = 42.0f;
    twLogCapture log;
    EXPECT_FALSE(group.ComputeFireTransform(carrier, 4, maVector3D(0.0f, 0.0f, 500.0f), &transform));
    EXPECT_EQ(transform.m[3][1], 42.0f);
    EXPECT_NE(log.Text().find("The firepoint index is greater than the total number of firepoints."),
              std::string::npos);
}
