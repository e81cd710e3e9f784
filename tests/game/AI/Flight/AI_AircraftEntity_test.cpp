// The aircraft entity: weapon groups from loadouts, plane instances from the type's pool,
// ground and water impacts, the dying kind and back, taxiing, smoke trails and death choices.

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "AI_NetworkTestSupport.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Combat/AI_WeaponGroup.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "../Collision/CN_CollisionTestSupport.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Collision/CN_CollisionSettings.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Collision/Simulation/CN_PlaneChunkManager.h"
#include "Graphics/Collision/Environmental/GFX_WaterPolygon.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Swarms/GFX_PlaneColorAndDecals.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "WeaponSystem/WS_MachineGunWeapon.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "../WeaponSystem/WS_WeaponTestSupport.h"
#include "../../../engine/GraphicsEngine/Source/Effects/SL_EffectTestSupport.h"

namespace
{

// An aircraft that answers invulnerable, as a protected player aircraft does.
class InvulnerableAircraft : public aiAircraftEntity
{
public:
    // Overriding the query is enough to take the protected path in TakeDamage, with no player or
    // game mode to set up.
    bool IsInvulnerable() const override { return true; }
};

// The lookup is registered as a plain function, which cannot reach the fixture, so the current
// prototype is passed through this global. It borrows from m_prototype and stays null in tests
// that use no collision prototype.
cnCollisionModelPrototype* g_prototype = nullptr;
cnCollisionModelPrototype* LookupPrototype(const aiEntity&)
{
    return g_prototype;
}

// Fixture that gives a test one plane type, its instance pool and its weapons. A test adds its
// aircraft, adjusts them, and then calls Start, or Build and the activation separately when
// something has to be changed in between. Whatever decides how an aircraft is built, such as
// load-outs, flags and the collision prototype, must be in place before that. Singletons and
// global lists outlive a test, so SetUp and TearDown both clear them.
class AircraftTest : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        // The base environment comes first; the registry, the weapons and the plane type are then
        // set up on top of it.
        LifeCycleTest::SetUp();
        gfxSwarmPlaneRegistry::CreateInstance();
        // Four instances are enough for the tests here; the one about a full pool swaps in a
        // smaller pool.
        m_pool = std::make_unique<gfxSwarmPlanePool>(4);
        m_type.name = "Spitfire";
        m_type.pool = m_pool.get();
        m_type.scale = 1.5f;
        m_type.flight.unitType = aiUnitType_Fighter;
        m_type.flight.referenceSpeed = 80.0f;
        // PickDeathType depends on this clearance: an aircraft placed at 1.5 counts as near the
        // ground, one at 500 does not.
        m_type.flight.groundClearance = 2.0f;
        // Must name a record that MakeWeapons adds, because building an aircraft with a flare
        // weapon is fatal when the name is not found.
        m_properties.FlareWeapon = "FlareGun";
        m_type.properties = &m_properties;
        MakeWeapons();
        // Aircraft from AddAircraft keep their default model number and so resolve to this type at
        // index 0.
        gfxSwarmPlaneRegistry::GetInstance()->SetPlaneType(0, &m_type);
        aiAircraft_ClearOrders();
        aiNetwork_ClearPlayers();
    }

    void TearDown() override
    {
        // The entities go first; the weapon records before the environment that holds the database.
        m_manager.reset();
        m_weapons.Clear();
        LifeCycleTest::TearDown();
        // The lookup is unhooked and the global cleared before the prototype is freed, so neither
        // can hand out a dangling pointer.
        aiEntity_SetCollisionPrototypeLookup(nullptr);
        g_prototype = nullptr;
        m_prototype.reset();
        cnCollisionManager::DestroyInstance();
        gfxSwarmPlaneRegistry::DestroyInstance();
        aiNetwork_ClearPlayers();
    }

    template <class Class = aiAircraftEntity>
    Class* AddAircraft(aiEntityType type, bool flare = false, float y = 500.0f)
    {
        auto aircraft = std::make_unique<Class>();
        aircraft->type = type;
        // The ids are taken from the list size before the push, so the first aircraft is entity 0
        // with placement 0, the next one 1. Tests rely on this when they name entities by number.
        aircraft->entityID = uint32_t(m_entities.size());
        aircraft->m_placementID = int32_t(m_entities.size());
        aircraft->SetName(("plane" + std::to_string(m_entities.size())).c_str());
        // With 100 health, the 1000 damage that Impact deals by default is lethal unless the
        // aircraft is protected.
        aircraft->currentHealth = aircraft->maxHealth = aircraft->initialHealth = 100.0f;
        aircraft->SetStatus(aiPlacementStatus_Active);
        aircraft->position = maVector3D(0.0f, y, 0.0f);
        aircraft->HasFlareWeapon = flare;
        // The list takes ownership below; the caller gets a borrowed pointer that must not be used
        // once the entities are gone.
        Class* raw = aircraft.get();
        m_entities.push_back(std::move(aircraft));
        return raw;
    }

    // Weapon records, the weapon system and the type's one load-out variant (again after a test
    // cleared the database).
    void MakeWeapons()
    {
        m_weapons.Clear();
        m_weapons.Add("FlareGun", wsWeaponType_Flare);
        m_weapons.Add("PlayerFlareGun", wsWeaponType_Flare);
        const wsWeaponSpecProxy* mg = m_weapons.Add("MG", wsWeaponType_MachineGun);
        const wsWeaponSpecProxy* cannon = m_weapons.Add("Cannon", wsWeaponType_Cannon);
        const wsWeaponSpecProxy* rocket = m_weapons.Add("Rocket", wsWeaponType_Rocket);
        m_weapons.CreateSystem();
        wsWeaponLoadOutSpec variant;
        // The primary group is kept apart from the numbered groups: the secondary ones get the
        // indices 0 (cannon) and 1 (rocket).
        variant.PrimaryWeaponGroup = wsTestGroup({mg});
        variant.SecondaryWeaponGroups.push_back(wsTestGroup({cannon}));
        variant.SecondaryWeaponGroups.push_back(wsTestGroup({rocket}));
        // Without the clear, a second call would leave two variants, and index 1 would no longer
        // be out of range.
        m_properties.WeaponLoadoutAI.clear();
        m_properties.WeaponLoadoutAI.push_back(variant);
    }

    // A collision prototype with deaths "Default", "Octopus1" and "Squid1".
    void UsePrototypeWithDeaths()
    {
        maAlignedBox bounds;
        bounds.min = maVector3D(-1.0f, -1.0f, -1.0f);
        bounds.max = maVector3D(1.0f, 1.0f, 1.0f);
        m_prototype.reset(cnCollisionModelPrototype::CreateFromBounds(bounds, 100.0f, maVector3D(1.0f, 1.0f, 1.0f)));
        // The order gives the death indices: "Default" comes first and is the pick expected when
        // no weight favours another.
        for (const char* name : {"Default", "Octopus1", "Squid1"})
        {
            cnHitLocationDeath death;
            death.Name = name;
            m_prototype->HitLocationDeaths.push_back(death);
        }
        g_prototype = m_prototype.get();
        aiEntity_SetCollisionPrototypeLookup(LookupPrototype);
    }

    // Builds the mission and activates its entities (they take their plane instances).
    void Start()
    {
        // Activation needs the manager and the mission that Build creates. A test that has to
        // change the mission first makes these two calls itself.
        Build();
        m_manager->ActivateInitialEntities();
    }

    static evEvent_DamageEffect Impact(uint32_t flags, float amount = 1000.0f)
    {
        // The event names no attacking entity (-1), so the flags and the amount alone tell the
        // cases apart.
        evEvent_DamageEffect damage(-1, 0, amount);
        damage.m_flags = flags;
        return damage;
    }

    static const aiDyingRecord* Dying(const aiEntity& entity)
    {
        // The kind decides which physics data an entity carries, so the cast below is valid only
        // after this check. Other kinds give null, which callers assert against before reading the
        // record.
        if (entity.currentType != aiEntityType_DyingAircraft)
            return nullptr;
        return &static_cast<const aiFlightPhysicsDying*>(aiEntity_GetPhysicsData(entity))->m_dying;
    }

public:
    // Public because the set-up lambdas of BadLoadoutsAreFatal reach these through an AircraftTest
    // reference, where protected access from a derived test class would not compile.
    wsTestWeapons m_weapons;
    std::unique_ptr<gfxSwarmPlanePool> m_pool;
    std::unique_ptr<cnCollisionModelPrototype> m_prototype;
    gfxSwarmActorPlaneProperties m_properties;
    // Holds bare pointers to the pool and the properties above. Replacing m_pool therefore means
    // setting m_type.pool again.
    gfxPlaneType m_type;
};
} // namespace

// A simple aircraft gets no weapon groups, even with a flare weapon. A complex one gets the two
// secondary groups of its load-out, and the flare group is appended last, so it does not shift the
// indices of the others.
TEST_F(AircraftTest, WeaponGroupsFollowKindAndFlareWeapon)
{
    struct Case
    {
        aiEntityType type;
        bool flare;
        std::vector<int32_t> kinds;
        bool primary;
    };
    const Case cases[] = {
        {aiEntityType_SimpleAIAircraft, false, {}, false},
        {aiEntityType_SimpleAIAircraft, true, {}, false},
        {aiEntityType_ComplexAIAircraft, false, {wsWeaponType_Cannon, wsWeaponType_Rocket}, true},
        {aiEntityType_ComplexAIAircraft, true, {wsWeaponType_Cannon, wsWeaponType_Rocket, aiAircraft_FlareGroupKind}, true},
    };
    std::vector<aiAircraftEntity*> planes;
    for (const Case& c : cases)
        planes.push_back(AddAircraft(c.type, c.flare));
    Start();
    for (size_t i = 0; i < planes.size(); ++i)
    {
        const aiAircraftEntity& plane = *planes[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(plane.m_weaponGroupKinds, cases[i].kinds);
        // The kinds, the handles and the groups run in parallel: one index means the same group in
        // all three.
        EXPECT_EQ(plane.GetWeaponGroupCount(), int32_t(cases[i].kinds.size()));
        EXPECT_EQ(plane.GetPrimaryWeaponGroup() != nullptr, cases[i].primary);
        EXPECT_EQ(plane.GetUnitType(), aiUnitType_Fighter);
        const wsWeaponGroup* flare = plane.FindWeaponGroupOfKind(wsWeaponType_Flare);
        if (cases[i].flare && !cases[i].kinds.empty())
        {
            ASSERT_NE(flare, nullptr);
            // With cannon and rocket at 0 and 1, the flare group is found at index 2, the last of
            // three.
            EXPECT_EQ(flare, plane.GetWeaponGroup(plane.GetWeaponGroupCount() - 1));
            // A handle has meaning only together with its list: the flare group resolves in the
            // general list, the rocket group in the launcher list.
            EXPECT_EQ(flare, wsWeaponSystem::GetInstance()->Resolve(wsWeaponList_General, plane.m_weaponGroupHandles.back()));
        }
        else
            EXPECT_EQ(flare, nullptr);
        if (cases[i].kinds.empty())
        {
            EXPECT_EQ(plane.GetSelectedWeaponGroup(), nullptr);
            // An aircraft without groups has no index 1 to look at, so the checks below do not
            // apply to it.
            continue;
        }
        // The rocket's group lives in the launcher list; a disabled group is not handed out.
        EXPECT_EQ(plane.GetWeaponGroup(1),
                  wsWeaponSystem::GetInstance()->Resolve(wsWeaponList_Launcher, plane.m_weaponGroupHandles[1]));
        ASSERT_NE(plane.GetSelectedWeaponGroup(), nullptr);
        plane.GetSelectedWeaponGroup()->SetEnabled(false);
        EXPECT_EQ(plane.GetSelectedWeaponGroup(), nullptr);
        EXPECT_EQ(plane.GetWeaponGroup(-1), nullptr);
        // An index equal to the count, 2 or 3 here, is already out of range and gives null like -1
        // does.
        EXPECT_EQ(plane.GetWeaponGroup(plane.GetWeaponGroupCount()), nullptr);
    }
}

// Kind 0 asks for the primary group's first weapon, kind 1 for the selected group's (the
// cannon), kind 3 for anything the aircraft fired.
TEST_F(AircraftTest, ActiveProjectilesFollowTheGroupsFirstWeapons)
{
    aiAircraftEntity* plane = AddAircraft(aiEntityType_ComplexAIAircraft);
    // The second aircraft shows that projectiles are matched by shooter as well as by weapon.
    aiAircraftEntity* wingman = AddAircraft(aiEntityType_ComplexAIAircraft);
    Start();
    wsProjectilePool* pool = wsWeaponSystem::GetInstance()->GetProjectilePool();
    const wsWeaponSpec* mg = wsWeaponSystem::FindWeaponSpecProxy("MG")->spec;
    const wsWeaponSpec* cannon = wsWeaponSystem::FindWeaponSpecProxy("Cannon")->spec;
    // A missing spec would turn the comparisons below into null against null.
    ASSERT_NE(mg, nullptr);
    ASSERT_NE(cannon, nullptr);
    EXPECT_FALSE(plane->HasActiveProjectiles(3));
    wsProjectile* bullet = pool->Allocate(plane->GetId(), wsWeaponType_MachineGun);
    ASSERT_NE(bullet, nullptr);
    // The launch names the shooter.
    bullet->sourceEntity = uint16_t(plane->GetId());
    bullet->spec = mg;
    wsProjectile* shell = pool->Allocate(wingman->GetId(), wsWeaponType_Cannon);
    ASSERT_NE(shell, nullptr);
    // The projectile stores its shooter in 16 bits, hence the cast.
    shell->sourceEntity = uint16_t(wingman->GetId());
    shell->spec = cannon;
    // The plane's bullet comes from its primary weapon, so kind 0 finds it and kind 1 does not;
    // for the wingman's cannon shell it is the other way round.
    EXPECT_TRUE(plane->HasActiveProjectiles(0));
    EXPECT_FALSE(plane->HasActiveProjectiles(1));
    EXPECT_TRUE(plane->HasActiveProjectiles(3));
    EXPECT_FALSE(wingman->HasActiveProjectiles(0));
    EXPECT_TRUE(wingman->HasActiveProjectiles(1));
    pool->Free(bullet);
    pool->Free(shell);
    // Freed projectiles stop counting at once, without an update in between.
    EXPECT_FALSE(plane->HasActiveProjectiles(0));
    EXPECT_FALSE(wingman->HasActiveProjectiles(1));
}

// A computer-controlled gunner aims at the hostile target its knowledge holds while it is in
// view, and straight ahead otherwise.
TEST_F(AircraftTest, MachineGunsAimAtTheKnownTargetWhileItIsInView)
{
    aiAircraftEntity* plane = AddAircraft(aiEntityType_ComplexAIAircraft);
    Start();
    gfxSwarmPlaneInstance* instance = plane->GetPlaneInstance();
    ASSERT_NE(instance, nullptr);
    // One weapon point in one group gives the gun a place to fire from. It is set before
    // Initialise, which builds the gun groups.
    instance->weaponPoints = {{gfxSwarmPlaneInstance::WeaponPoint()}};
    // The weapon system builds the registered groups.
    wsWeaponSystem::GetInstance()->Initialise();
    aiMachineGunGroup* group = wsWeaponSystem::GetInstance()->GetMachineGunGroup(0);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetEntityId(), plane->GetId());
    // The cast relies on the complex kind, whose knowledge data is an aiKnowledgeComplex.
    auto* knowledge = static_cast<aiKnowledgeComplex*>(aiEntity_GetKnowledgeData(*plane));
    ASSERT_NE(knowledge, nullptr);
    // A target standing 400 ahead and 20 to the side, inside the auto-aim cone.
    aiPhysicsState target = {};
    // Seen from the plane at (0, 500, 0) the target lies at (20, 0, 400), about 2.9 degrees off
    // the nose. That is well above the tolerance of half a degree, so aiming at it and firing
    // straight ahead cannot be confused.
    target.m_position = maVector3D(20.0f, 500.0f, 400.0f);
    target.m_orientation = maQuaternion_Identity;
    std::memcpy(knowledge->hostileTarget.sample, &target, sizeof(target));
    struct Case
    {
        int32_t targetId;
        float staleness;
        maVector3D expected;
    };
    // A fresh target is aimed at. A staleness of 0.5 means it is out of view now, and -1 means
    // there is no target; both fall back to straight ahead, even though the stored sample still
    // holds the old position.
    const Case cases[] = {
        {1, 0.0f, maVector3D(20.0f, 0.0f, 400.0f)},
        {1, 0.5f, maVector3D(0.0f, 0.0f, 1.0f)},
        {-1, 0.0f, maVector3D(0.0f, 0.0f, 1.0f)},
    };
    group->StartFiring();
    for (const Case& c : cases)
    {
        knowledge->hostileTarget.targetId = c.targetId;
        knowledge->hostileTarget.m_staleness = c.staleness;
        // The aim is worked out again on each update, so the changed knowledge takes effect
        // without restarting the fire.
        group->Update(0.1f, 0.1f);
        // Row 2 of the fire matrix is its forward axis.
        const maMatrix4x4& fire = group->GetWeapons().GetWeapon(0)->GetBase().fireTransform;
        const maVector3D direction(fire.m[2][0], fire.m[2][1], fire.m[2][2]);
        // The expected vectors are not all of unit length, so both lengths are divided out to
        // leave the cosine of the angle.
        const float cosine = maVector3D::Dot(direction, c.expected) /
                             (maVector3D::Length(direction) * maVector3D::Length(c.expected));
        EXPECT_GT(cosine, std::cos(0.5f * 3.14159265f / 180.0f)) << c.targetId << " " << c.staleness;
    }
}

// Both mistakes are caught while the mission is being built, before any aircraft is activated.
TEST_F(AircraftTest, BadLoadoutsAreFatal)
{
    struct Case
    {
        const char* name;
        std::function<void(AircraftTest&, aiAircraftEntity&)> setUp;
        const char* message;
    };
    // The messages are regular expressions, which is why the square brackets are escaped. With a
    // single variant the valid range is 0..0, so asking for index 1 is just past it.
    const Case cases[] = {
        {"variant", [](AircraftTest&, aiAircraftEntity& plane) { plane.weaponLoadOutVariant = 1; },
         "Weapon loadout variant out of range. Entity \\[pid=0\\] is trying to load \\[index=1\\] but only \\[0..0\\] "
         "variants are valid"},
        {"flare",
         [](AircraftTest& t, aiAircraftEntity& plane) {
             // The flag makes the build look for the flare weapon, and the name is one that
             // MakeWeapons does not register.
             plane.HasFlareWeapon = true;
             t.m_properties.FlareWeapon = "Sparkler";
         },
         "Failed to find 'Sparkler' in the weapon system, it should be in the database at /global/weapons/Sparkler"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process, so the aircraft it adds does not stay in the
        // parent's list and the next case starts again with placement 0.
        EXPECT_DEATH(
            {
                aiAircraftEntity* plane = AddAircraft(aiEntityType_ComplexAIAircraft);
                c.setUp(*this, *plane);
                Build();
            },
            c.message);
    }
}

TEST_F(AircraftTest, GroundImpactOfInvulnerableAircraftKeepsItAliveAndItsHitClock)
{
    aiAircraftEntity* shielded = AddAircraft<InvulnerableAircraft>(aiEntityType_ComplexAIAircraft);
    aiAircraftEntity* plain = AddAircraft(aiEntityType_ComplexAIAircraft);
    Start();
    for (aiAircraftEntity* plane : {shielded, plain})
    {
        ASSERT_NE(plane->GetPlaneInstance(), nullptr);
        // A value other than zero shows whether the hit reset the clock.
        plane->GetPlaneInstance()->hitClock = 5.0f;
        plane->TakeDamage(Impact(evDamageFlags_GroundImpact));
    }
    // Protection stops the whole reaction: no damage, no change of kind and no reset of the clock,
    // although the impact is ten times the aircraft's health.
    EXPECT_FALSE(shielded->IsDeadOrDying());
    EXPECT_EQ(shielded->GetPlaneInstance()->hitClock, 5.0f);
    EXPECT_EQ(shielded->currentHealth, 100.0f);

    EXPECT_TRUE(plain->IsDying());
    // The same object changes its kind in place, so pointers to the aircraft stay valid through
    // its death.
    EXPECT_EQ(plain->type, aiEntityType_DyingAircraft);
    EXPECT_EQ(plain->GetPlaneInstance()->hitClock, 0.0f);
    ASSERT_NE(Dying(*plain), nullptr);
    // An impact above water starts a running death with a 3 second timer and takes the crew out.
    // The test under water below gets another death type that is finished at once.
    EXPECT_EQ(Dying(*plain)->m_deathType, 8);
    EXPECT_EQ(Dying(*plain)->m_dyingState, aiDyingState_Running);
    EXPECT_FLOAT_EQ(Dying(*plain)->m_dyingTimer, 3.0f);
    EXPECT_FALSE(plain->GetPlaneInstance()->IsCrewEnabled());
}

TEST_F(AircraftTest, LethalGroundImpactUnderWaterEndsWithoutEffects)
{
    cnTestDatabase database;
    database.Create<cnCollisionSettings>("cnCollisionSettings", "CollisionSettings", "global/ai");
    // The new database takes the place of the one that held the weapon records from SetUp, so they
    // are made again before the aircraft are built.
    MakeWeapons();
    cnCollisionManager::CreateInstance();
    gfxLevelWater water;
    // The sea level of 1000 is above the aircraft's height of 500, which puts it under water.
    water.SetSea(true, 1000.0f);
    cnCollisionManager::GetInstance()->SetupWater(&water);
    aiAircraftEntity* plane = AddAircraft(aiEntityType_ComplexAIAircraft);
    Start();
    // Created before the hit, so that a crash effect would be counted here.
    gfxPlaneEffectsHandler* effects = gfxPlaneEffectsListener::GetInstance()->CreateHandler(plane->GetId());
    plane->TakeDamage(Impact(evDamageFlags_GroundImpact));
    ASSERT_TRUE(plane->IsDying());
    ASSERT_NE(Dying(*plane), nullptr);
    EXPECT_EQ(Dying(*plane)->m_deathType, 1);
    EXPECT_EQ(Dying(*plane)->m_dyingState, aiDyingState_Finished);
    EXPECT_EQ(effects->GetGroundCrashCount(), 0);
    // No break-up: the crew stays aboard.
    EXPECT_TRUE(plane->GetPlaneInstance()->IsCrewEnabled());
}

TEST_F(AircraftTest, DyingKindAndBackOnRespawn)
{
    aiAircraftEntity* complex = AddAircraft(aiEntityType_ComplexAIAircraft);
    Start();
    // A kill without a damage event leaves the aircraft falling, unlike the ground impact, whose
    // death goes straight to running.
    complex->Kill(nullptr);
    EXPECT_EQ(complex->type, aiEntityType_DyingAircraft);
    // Compares just the end of the last trace line, so that whatever the trace puts in front of
    // the message does not matter.
    EXPECT_STREQ(ngTrace_GetLastLine() + std::strlen(ngTrace_GetLastLine()) -
                     std::strlen("Entity (0) is now a DyingAircraft.\n"),
                 "Entity (0) is now a DyingAircraft.\n");
    ASSERT_NE(Dying(*complex), nullptr);
    EXPECT_EQ(Dying(*complex)->m_dyingState, aiDyingState_Falling);

    evEvent_EntityRespawn respawn;
    respawn.entityId = complex->GetId();
    // Respawning restores the kind the aircraft had before it died, switches its engines back on
    // and clears the dying mark on its instance.
    complex->OnRespawn(respawn);
    EXPECT_EQ(complex->type, aiEntityType_ComplexAIAircraft);
    EXPECT_FALSE(complex->IsDeadOrDying());
    EXPECT_NE(complex->m_stateFlags & aiEntityFlag_EnginesEnabled, 0u);
    ASSERT_NE(complex->GetPlaneInstance(), nullptr);
    EXPECT_FALSE(complex->GetPlaneInstance()->dying);
}

TEST_F(AircraftTest, EnginesAndCrewSwitchedOffStayOffOnANewInstance)
{
    aiAircraftEntity* plane = AddAircraft(aiEntityType_ComplexAIAircraft);
    Start();
    ASSERT_NE(plane->GetPlaneInstance(), nullptr);
    // A running value makes it visible that switching the engines off sets it to zero.
    plane->GetPlaneInstance()->engineValues[0] = 0.7f;
    plane->SetEnginesEnabled(false);
    EXPECT_EQ(plane->GetPlaneInstance()->engineValues[0], 0.0f);
    plane->SetCrewEnabled(false);
    // The instance goes back to the pool and with it the state it held. The aircraft has to
    // remember both switches itself and apply them to the instance it gets next.
    plane->DeallocateModelInstance();
    EXPECT_FALSE(plane->HasModelInstance());
    plane->AllocateModelInstance();
    ASSERT_NE(plane->GetPlaneInstance(), nullptr);
    EXPECT_EQ(plane->GetPlaneInstance()->enginesRunning, 0);
    EXPECT_FALSE(plane->GetPlaneInstance()->IsCrewEnabled());
    EXPECT_EQ(plane->GetPlaneInstance()->entityId, plane->GetId());
    // The scale is that of the plane type, 1.5, and not the 1.0 returned without an instance.
    EXPECT_FLOAT_EQ(plane->GetModelScale(), 1.5f);
}

// The instance draws its type's model, so a crash has parts to throw: every part of a taxiing
// aircraft comes off, each a flying chunk, and some of them burn or smoke as they fall.
TEST_F(AircraftTest, InstanceTakesItsTypesModelAndACrashThrowsItsParts)
{
    // The pool needs its actor and parts before Start, because the instance takes its model when
    // it is allocated.
    m_pool->StartRenderActor("testplane");
    gfxSwarmActorPlane* actor = m_pool->GetRenderActor();
    ASSERT_NE(actor, nullptr);
    constexpr int32_t kParts = 40;
    for (int32_t i = 0; i < kParts; ++i)
    {
        gfxPlaneModelPart part;
        part.nodeName = "part" + std::to_string(i);
        // The boxes are unit cubes side by side along x: part 7 reaches from 7 to 8.
        part.boxMin = maVector3D(float(i), -0.5f, -0.5f);
        part.boxMax = maVector3D(float(i) + 1.0f, 0.5f, 0.5f);
        part.hasBox = true;
        actor->AccessModelParts(0)->push_back(part);
    }
    aiAircraftEntity* plane = AddAircraft(aiEntityType_ComplexAIAircraft);
    plane->IsTaxiing = true;
    Start();
    gfxSwarmPlaneInstance* instance = plane->GetPlaneInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetActor(), actor);
    EXPECT_EQ(instance->GetLodSet(), 0);
    ASSERT_EQ(instance->GetModelParts(0), actor->GetModelParts(0));
    // The parts are named in lower case, so finding "PART7" at index 7 shows that the search
    // ignores case.
    EXPECT_EQ(instance->FindPart(0, "PART7"), 7);

    const auto fire = slTest_MakePrototype("fire", {{30.0f, 0.0f, 30.0f, 0}});
    const auto ground = slTest_MakePrototype("burning", {{30.0f, 0.0f, 30.0f, 0}});
    const auto smoke = slTest_MakePrototype("smoke", {{30.0f, 0.0f, 30.0f, 0}});
    // Declared after the prototypes and so destroyed before them, which keeps them alive as long
    // as the system may refer to them.
    slEffectSystem system{slEffectSystemSettings{1u << 20, 4, 600, 600}};
    cnPlaneChunkManager* chunks = cnPlaneChunkManager::CreateInstance();
    chunks->SetEffectSystem(&system);
    chunks->SetEffects(cnChunkEffects{fire.get(), ground.get(), smoke.get(), nullptr});
    plane->TakeDamage(Impact(evDamageFlags_GroundImpact));
    ASSERT_TRUE(plane->IsDying());
    EXPECT_TRUE(instance->IsBroken());
    // One chunk for each of the 40 parts.
    EXPECT_EQ(chunks->GetActiveBasicChunkCount(), kParts);
    int32_t detached = 0, trails = 0;
    for (int32_t i = 0; i < kParts; ++i)
        detached += instance->GetPartState(0, i) == gfxPlanePart_Detached ? 1 : 0;
    for (const cnBasicModelChunk* chunk : chunks->GetActiveBasicChunks())
        trails += chunk->m_trail.IsRunning() ? 1 : 0;
    EXPECT_EQ(detached, kParts);
    // How many chunks burn or smoke is not fixed, so the test asks for at least one and then
    // checks that the effect system runs exactly as many instances as there are trails.
    EXPECT_GE(trails, 1);
    EXPECT_EQ(system.GetInstanceCount(), uint32_t(trails));
    // The chunk manager points at the local effect system and must go before it. The reference
    // count of 0 then shows that the chunks gave back their effects.
    cnPlaneChunkManager::DestroyInstance();
    EXPECT_EQ(system.GetReferenceCount(), 0u);

    // A new instance of the type starts whole, drawing the same model.
    plane->DeallocateModelInstance();
    plane->AllocateModelInstance();
    // The old instance pointer is not used after the deallocation; the aircraft is asked again.
    ASSERT_NE(plane->GetPlaneInstance(), nullptr);
    EXPECT_EQ(plane->GetPlaneInstance()->GetActor(), actor);
    EXPECT_FALSE(plane->GetPlaneInstance()->IsBroken());
    EXPECT_EQ(plane->GetPlaneInstance()->GetPartState(0, 0), gfxPlanePart_Attached);
}

TEST_F(AircraftTest, FullPoolLeavesTheAircraftWithoutInstance)
{
    // The assignment frees the old pool, so the type must be pointed at the new one before
    // anything is allocated from it.
    m_pool = std::make_unique<gfxSwarmPlanePool>(1);
    m_type.pool = m_pool.get();
    aiAircraftEntity* first = AddAircraft(aiEntityType_ComplexAIAircraft);
    aiAircraftEntity* second = AddAircraft(aiEntityType_ComplexAIAircraft);
    // Opened before Start, since the message is logged during activation.
    twLogCapture log;
    Start();
    // Instances are handed out in activation order: the first aircraft takes the only one, and the
    // second stays in the mission without any.
    EXPECT_TRUE(first->HasModelInstance());
    EXPECT_FALSE(second->HasModelInstance());
    EXPECT_EQ(m_manager->GetSwarmInstance(second->GetId()), -1);
    EXPECT_NE(log.Text().find("Not enough instances (gfxSwarmPlaneInstance)!\n"), std::string::npos);
    // Every instance query answers "none".
    EXPECT_EQ(second->GetModelScale(), 1.0f);
    EXPECT_EQ(second->GetWeaponPointCount(0), 0);
    EXPECT_FALSE(second->IsWeaponPointUsable(0, 0));
    // A type without registry still forgets the instance.
    gfxSwarmPlaneRegistry::GetInstance()->SetPlaneType(0, nullptr);
    first->DeallocateModelInstance();
    EXPECT_FALSE(first->HasModelInstance());
    EXPECT_NE(log.Text().find("there is no registered plane for modelID"), std::string::npos);
}

TEST_F(AircraftTest, TaxiingWaitsForTerrain)
{
    aiAircraftEntity* plane = AddAircraft(aiEntityType_ComplexAIAircraft);
    plane->IsTaxiing = true;
    Start();
    // No terrain is set up here, so the snap to the ground cannot be done and stays pending. The
    // aircraft counts as on the ground all the same, although it was placed at a height of 500.
    EXPECT_EQ(plane->m_groundSnapPending, 1);
    EXPECT_TRUE(plane->IsOnGround());
    // Several updates show that a failed try neither clears the request nor ends the taxiing.
    for (int32_t frame = 0; frame < 3; ++frame)
        plane->UpdateTaxiing();
    EXPECT_EQ(plane->m_groundSnapPending, 1);
    EXPECT_TRUE(plane->IsTaxiing);
}

TEST_F(AircraftTest, SmokeTrailKinds)
{
    struct Case
    {
        int32_t kind;
        const char* trail;
        bool warned;
    };
    // Red starts a trail. White and black are known kinds that start nothing and log a warning,
    // while the unknown kind 7 is ignored silently.
    const Case cases[] = {{SmokeTrailType_Red, "smoketrail_red", false},
                          {SmokeTrailType_White, "", true},
                          {SmokeTrailType_Black, "", true},
                          {7, "", false}};
    aiAircraftEntity* plane = AddAircraft(aiEntityType_ComplexAIAircraft);
    Start();
    // Without a handler nothing happens.
    plane->StartSmokeTrail(SmokeTrailType_Red);
    gfxPlaneEffectsHandler* effects = gfxPlaneEffectsListener::GetInstance()->CreateHandler(plane->GetId());
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the warning of an earlier kind out of the search.
        twLogCapture log;
        // Clears the trail of the case before; otherwise the red one would still be there when
        // white is checked.
        effects->StopSmokeTrail();
        plane->StartSmokeTrail(c.kind);
        EXPECT_EQ(effects->GetSmokeTrail(), c.trail) << c.kind;
        const std::string warning =
            "aiAircraftEntity::StartSmokeTrail no longer supports smoke type " + std::to_string(c.kind);
        // Checks both ways: the warning must be there for white and black and must be missing for
        // the others.
        EXPECT_EQ(log.Text().find(warning) != std::string::npos, c.warned) << c.kind;
    }
    plane->StartSmokeTrail(SmokeTrailType_Red);
    plane->StopSmokeTrail();
    EXPECT_EQ(effects->GetSmokeTrail(), "");
}

TEST_F(AircraftTest, PickDeathType)
{
    // Comes before Start, so that the aircraft get collision models with these deaths.
    UsePrototypeWithDeaths();
    aiAircraftEntity* computer = AddAircraft(aiEntityType_ComplexAIAircraft);
    // 1.5 is below the type's ground clearance of 2.0.
    aiAircraftEntity* low = AddAircraft(aiEntityType_ComplexAIAircraft, false, 1.5f);
    aiAircraftEntity* player = AddAircraft(aiEntityType_PlayerAircraft);
    Start();
    struct Case
    {
        aiAircraftEntity* plane;
        uint32_t flags;
        int32_t expected;
    };
    // Negative results are special deaths outside the prototype's list. The low aircraft gives -3
    // without flags but -1 with the ground impact flags, so the impact is decided before the
    // height.
    const Case cases[] = {
        {computer, evDamageFlags_GroundImpact, -1},
        {computer, evDamageFlag_Collision | evDamageFlag_Water, -2},
        {low, 0, -3},
        {low, evDamageFlags_GroundImpact, -1},
        // Death weights all 0: the prototype's pick is its first death.
        {computer, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.plane->PickDeathType(Impact(c.flags)), c.expected) << c.flags;

    // The player outside network games: the octopus or the squid, both in time.
    const int32_t octopus = m_prototype->FindDeathIndex("Octopus1");
    const int32_t squid = m_prototype->FindDeathIndex("Squid1");
    // With equal indices, a single death would satisfy both halves of the check below.
    ASSERT_NE(octopus, squid);
    bool seenOctopus = false;
    bool seenSquid = false;
    // If both deaths are equally likely, the chance that 64 draws miss one of them is 2 to the
    // power of -63. Picking a death does not start one, so the same aircraft can be asked again
    // and again.
    for (int32_t draw = 0; draw < 64; ++draw)
    {
        const int32_t death = player->PickDeathType(Impact(0));
        ASSERT_TRUE(death == octopus || death == squid) << death;
        (death == octopus ? seenOctopus : seenSquid) = true;
    }
    EXPECT_TRUE(seenOctopus && seenSquid);
    // In a network game the player gets the ordinary pick, index 0, like the computer aircraft.
    // The game state is shared by all tests, so it is switched back afterwards.
    meGameState::GetInstance()->SetNetworkGame(true);
    EXPECT_EQ(player->PickDeathType(Impact(0)), 0);
    meGameState::GetInstance()->SetNetworkGame(false);
}

TEST_F(AircraftTest, WeaponPointsLookOnlyAtTheModelsOwnHitLocations)
{
    UsePrototypeWithDeaths();
    aiAircraftEntity* plane = AddAircraft(aiEntityType_ComplexAIAircraft);
    Start();
    gfxSwarmPlaneInstance* instance = plane->GetPlaneInstance();
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(plane->GetCollisionModel(), nullptr);
    gfxSwarmPlaneInstance::WeaponPoint withNode;
    // The first point is tied to a hit location node, the second keeps the default and has none.
    // Both count as points, but just the first is usable.
    withNode.hitLocationNode = 3;
    maMatrix4x4_MakeTranslation(&withNode.transform, maVector3D(1.0f, 0.0f, 0.0f));
    instance->weaponPoints = {{withNode, gfxSwarmPlaneInstance::WeaponPoint()}};
    EXPECT_EQ(plane->GetWeaponPointCount(0), 2);
    // A group that does not exist has no points; asking for it is allowed.
    EXPECT_EQ(plane->GetWeaponPointCount(1), 0);
    EXPECT_TRUE(plane->IsWeaponPointUsable(0, 0));
    EXPECT_FALSE(plane->IsWeaponPointUsable(0, 1));
    // The group has the points 0 and 1, so 2 is the first index past the end.
    EXPECT_FALSE(plane->IsWeaponPointUsable(0, 2));
    EXPECT_FALSE(plane->IsWeaponPointUsable(0, -1));
    maVector3D point;
    maMatrix4x4_GetTranslation(&point, plane->GetWeaponPointTransform(0, 0));
    // The point's own offset (1, 0, 0) is placed by the instance matrix at height 500. x stays 1
    // and does not become 1.5, so the type's scale does not enter here.
    EXPECT_FLOAT_EQ(point.x, 1.0f);
    EXPECT_FLOAT_EQ(point.y, 500.0f);
    // The points follow the instance as the plane batch moves it (its state matrix).
    maMatrix4x4_MakeTranslation(&instance->State().matrix, maVector3D(0.0f, 700.0f, 40.0f));
    maMatrix4x4_GetTranslation(&point, plane->GetWeaponPointTransform(0, 0));
    EXPECT_FLOAT_EQ(point.x, 1.0f);
    EXPECT_FLOAT_EQ(point.y, 700.0f);
    EXPECT_FLOAT_EQ(point.z, 40.0f);
    // The matrix also comes from the instance: it gives 700 although the entity's own position was
    // not touched.
    maMatrix4x4_GetTranslation(&point, plane->GetModelMatrix());
    EXPECT_FLOAT_EQ(point.y, 700.0f);
}

TEST_F(AircraftTest, PlayerCustomisationChecksDecalIndicesAndCrewOverridesCheckIndices)
{
    twNetworkSlots slots;
    // Three decal textures in the game's list; the model has three decals, one per node.
    gfxPlaneDecalTextures* list = new gfxPlaneDecalTextures();
    list->SetName("decalTextures");
    for (const char* name : {"Roundel", "Stripes", "Numbers"})
    {
        gfxPlaneDecalTexture entry;
        entry.TextureName = name;
        entry.Size_Texel = maVector2D(128.0f, 128.0f);
        list->DecalTextures.push_back(entry);
    }
    dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/swarms/planes")->AddObject(list, false);
    // Runs once the list is in the database, so that texture indices 0 to 2 can be resolved.
    gfxPlaneColorAndDecals_Startup(0);
    gfxPlaneDecals decals;
    for (const char* part : {"Nose", "Body", "Tail"})
    {
        gfxPlaneDecal decal;
        gfxPlaneDecalLocation location;
        location.PartName = part;
        location.Size_Texel = maVector2D(512.0f, 512.0f);
        decal.Locations.push_back(location);
        decals.Decals.push_back(decal);
    }
    gfxPlaneDecalSet set;
    set.Init(5, &decals, 3);
    // The node names are the part names with the level prefix L0_; their match ties each decal to
    // its node.
    set.ResolveNodes(0, {"L0_Nose", "L0_Body", "L0_Tail"}, "Spitfire", nullptr);
    // The schemes point at the local set, so they are taken off again at the end, before the set
    // goes out of scope while the pool lives on.
    for (int32_t i = 0; i < 4; ++i)
        m_pool->GetInstance(i)->MakeColorScheme(&set);

    // Two pilots make 0 and 1 the valid crew indices for the overrides below.
    m_type.pilotCount = 2;
    aiAircraftEntity* plane = AddAircraft(aiEntityType_ComplexAIAircraft);
    // The player properties are those of the slot's network player.
    ngPropertyManager properties;
    for (const char* name : {"isCustomized", "Color0", "Color1", "Color2", "DecalIndex0", "DecalIndex1", "DecalIndex2",
                             "DecalIndex3"})
        properties.AddPlayerProperty(ngPropertyDefinition(name, ngPropertyKind_Integer));
    ngPlayerManager players;
    players.AddPlayer(0, 1, 0, "first");
    slots.Set(0, uint32_t(1));
    // Written before slot 1 has a player, so there is nothing to hold the value and the read below
    // fails. It is written again once the second player has joined.
    aiNetwork_SetPlayerProperty(1, "isCustomized", 1);
    uint32_t value = 0;
    EXPECT_FALSE(aiNetwork_GetPlayerProperty(1, "isCustomized", &value)) << "no player in the slot yet";
    players.AddPlayer(0, 2, 0, "second");
    EXPECT_FALSE(aiNetwork_GetPlayerProperty(1, "Colour9", &value)) << "not a registered property";
    aiNetwork_SetPlayerProperty(1, "isCustomized", 1);
    // The colour is read from the top byte down: FF gives red 1.0, 80 gives green 128/255 and 00
    // gives blue 0.
    aiNetwork_SetPlayerProperty(1, "Color0", 0xFF800000u);
    aiNetwork_SetPlayerProperty(1, "DecalIndex0", 2);
    aiNetwork_SetPlayerProperty(1, "DecalIndex1", 99);
    // As a signed index this is -1.
    aiNetwork_SetPlayerProperty(1, "DecalIndex2", 0xFFFFFFFFu);
    aiNetwork_SetPlayerProperty(1, "DecalIndex3", 1);
    // What an earlier entity of the instance chose does not stay.
    m_pool->GetInstance(0)->SetCustomDecal(1, 0);
    m_pool->GetInstance(0)->SetCustomColour(1, maVector3D(1.0f, 1.0f, 1.0f));
    Build();
    ASSERT_NE(aiMission::GetInstance(), nullptr);
    // Entries give the entity, the crew index and the variant. For entity 0, the indices -1 and 2
    // are outside its two pilots and are skipped, so variant 7 for pilot 0 is the one that
    // applies. The last entry is for entity 1 and must not reach this aircraft.
    aiMission::GetInstance()->pilotOverrides = {{0, -1, 5}, {0, 0, 7}, {0, 2, 9}, {1, 1, 4}};
    m_manager->ActivateInitialEntities();
    const gfxSwarmPlaneInstance* instance = plane->GetPlaneInstance();
    ASSERT_NE(instance, nullptr);
    const gfxPlaneColorScheme* scheme = instance->GetColorScheme();
    ASSERT_NE(scheme, nullptr);
    EXPECT_FLOAT_EQ(scheme->GetColor(0).x, 1.0f);
    EXPECT_NEAR(scheme->GetColor(0).y, 128.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(scheme->GetColor(0).z, 0.0f);
    // Color1 is registered but was not set, so it reads as 0 and replaces the white left on the
    // instance.
    EXPECT_FLOAT_EQ(scheme->GetColor(1).x, 0.0f);
    // Decal 0 (the nose) shows texture 2; index 99 and -1 name no decal; the game has no fourth.
    EXPECT_EQ(scheme->GetSlot(0, 0).entries[0].diffuse, gfxPlaneColorAndDecals_GetDecalTexture(2)->diffuseTexture);
    // Rules out that the comparison above passed with both textures null.
    EXPECT_NE(scheme->GetSlot(0, 0).entries[0].diffuse, nullptr);
    EXPECT_EQ(scheme->GetSlot(0, 1).entries[0].diffuse, nullptr);
    EXPECT_EQ(scheme->GetSlot(0, 2).entries[0].diffuse, nullptr);
    EXPECT_EQ(instance->GetDecalSlotCount(), 3);
    EXPECT_EQ(instance->GetPilotVariant(0), 7);
    EXPECT_EQ(instance->GetPilotVariant(1), -1);
    EXPECT_EQ(instance->GetPilotVariant(2), -1);
    // The entities give up their instances first, then the schemes are removed, and the decal
    // textures they showed are shut down last.
    m_manager.reset();
    for (int32_t i = 0; i < 4; ++i)
        m_pool->GetInstance(i)->MakeColorScheme(nullptr);
    gfxPlaneColorAndDecals_Shutdown();
}
