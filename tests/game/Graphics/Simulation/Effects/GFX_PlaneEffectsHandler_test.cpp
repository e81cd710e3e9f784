// The plane effects handlers on live aircraft: the effects they start (by name, through a trace)
// for damage, deaths, scripted damage events, trails, tyre smoke, the timed explosions and the
// player's own effects, and what stopping leaves behind.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AI/Combat/AI_WeaponGroup.h"
#include "AI/Damage/AI_PlaneDamageSettings.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Sequences/DeathCutscenes/AI_DeathCutscenes.h"
#include "StandardGame/CS_SequenceData.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/World/AI_CloudIntersectionCache.h"
#include "Clouds/SL_Clouds.h"
#include "Metagame/State/ME_GameState.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "../../../Collision/CN_CollisionTestSupport.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Collision/CN_CollisionSettings.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Collision/CN_HitLocation.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "AI/Mission/AI_PlacementCounts.h"
#include "PHY_Actor.h"
#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "Graphics/Simulation/Effects/GFX_MuzzleFlare.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"
#include "Graphics/Effects/GFX_TrailManager.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/Collision/Environmental/GFX_WaterPolygon.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "SL_EffectPrototype.h"
#include "TW_TestSupport.h"
#include "WeaponSystem/WS_WeaponTypes.h"

namespace
{
// The level's effects: a prototype per name the level looks up.
std::map<std::string, std::unique_ptr<slEffectPrototype>>& Prototypes()
{
    // Function-local static, so the prototypes outlive each fixture: a later test gets the same
    // objects back, with whatever was added to their schedules. The unique_ptr keeps an object's
    // address fixed while the map grows, because callers hold raw pointers.
    static std::map<std::string, std::unique_ptr<slEffectPrototype>> s_prototypes;
    return s_prototypes;
}

// Has the signature the level's effect loader wants, and makes a prototype the first time a name
// is asked for, so no name comes back as missing. The map keeps ownership; the second argument is
// ignored.
slEffectPrototype* LookupPrototype(const char* name, bool)
{
    auto& prototypes = Prototypes();
    auto found = prototypes.find(name);
    if (found == prototypes.end())
    {
        auto made = std::make_unique<slEffectPrototype>(nullptr);
        made->SetName(name);
        found = prototypes.emplace(name, std::move(made)).first;
    }
    return found->second.get();
}

// The shared trace that tests compare against. Names stay in it from test to test until somebody
// clears it, hence the clears in SetUp, in Start and between table rows.
std::vector<std::string>& Started()
{
    static std::vector<std::string> s_started;
    return s_started;
}

// The callback given to gfxPlaneEffects_SetStartTrace. It drops the number and appends the name,
// so the list keeps the order of starts, and tests compare that order too.
void RecordStart(int32_t, const char* name)
{
    Started().emplace_back(name);
}

// Borrowed from the fixture's m_collision. It has to be cleared before the prototype is freed,
// because the lookup below returns it for whichever entity asks.
cnCollisionModelPrototype* g_collision = nullptr;
cnCollisionModelPrototype* LookupCollision(const aiEntity&)
{
    return g_collision;
}

// A pure translation. The offset goes into row 3 of the matrix, which is why the tests read
// positions back from m[3][0] to m[3][2].
maMatrix4x4 At(float x, float y, float z)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// Fixture that puts real aircraft under real effects handlers. A test sets m_type and the
// collision model, calls AddPlane, then Start, and then drives the handler directly. Settings that
// are read while entities are built have to be in place before Start.
class PlaneEffectsTest : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        gfxSwarmPlaneRegistry::CreateInstance();
        // m_type.pool points into this pool without owning it, so the pool has to live as long as
        // the plane type is registered.
        m_pool = std::make_unique<gfxSwarmPlanePool>(4);
        m_type.name = "Spitfire";
        m_type.pool = m_pool.get();
        m_type.flight.unitType = aiUnitType_Fighter;
        // The registry is given the address of m_type. Tests change its name or unit type after
        // this line and before Start, and the aircraft they then build show the change.
        gfxSwarmPlaneRegistry::GetInstance()->SetPlaneType(0, &m_type);
        // Created inside m_database, which keeps it; m_settings is just a way for a test to set
        // its own damage levels. Tests that leave it alone run on its default values.
        m_settings = m_database.Create<aiPlaneDamageSettings>("aiPlaneDamageSettings", "PlaneDamageSettings",
                                                              "global/ai");
        m_effects = std::make_unique<gfxParticleEffectManager>(gfxParticleEffectManager::kDefaultHeapSize);
        m_effects->CreateEffectSystem();
        // The ammo box's wing comes off a quarter second into the effect.
        slEffectPrototype* ammo = LookupPrototype("plane_ammobox", false);
        // The prototype survives from one test to the next, so without this check each SetUp would
        // add another "wingdetach" event to the same schedule.
        if (ammo->GetSchedule().GetEventCount() == 0)
        {
            slEffectScheduleEvent& event = ammo->GetSchedule().AddEvent();
            event.eventType = 2;
            event.eventString = crString("wingdetach");
            // This time is an input to the wing explosion's delay: 1.0 - 0.25 gives the 0.75
            // seconds expected further down.
            event.time = 0.25f;
        }
        gfxLevelEffectIdsSource source;
        source.lookup = &LookupPrototype;
        source.largeBombers = true;
        gfxEffects_LoadLevelEffectIds(source);
        // Clears what the preceding test left in the static list before the trace is switched on.
        Started().clear();
        gfxPlaneEffects_SetStartTrace(&RecordStart);
    }

    void TearDown() override
    {
        // The trace goes first, so nothing that happens while the handlers are torn down can add
        // names to the list.
        gfxPlaneEffects_SetStartTrace(nullptr);
        // The handlers give their effects back while the effect system is there.
        gfxPlaneEffectsListener::DestroyInstance();
        // The manager goes after the handlers and before the effect system. The level's effect ids
        // are unloaded last of the three, once no handler is left to start an effect by id.
        m_manager.reset();
        m_effects.reset();
        gfxEffects_UnloadLevelEffectIds();
        LifeCycleTest::TearDown();
        // The lookup and the borrowed pointer are cleared before m_collision is freed; in the
        // other order a lookup could hand out a freed prototype.
        aiEntity_SetCollisionPrototypeLookup(nullptr);
        g_collision = nullptr;
        m_collision.reset();
        gfxSwarmPlaneRegistry::DestroyInstance();
        // The flag is global and one test raises it. Left on, it would make bomber exhausts start
        // in later tests.
        gfxEnvironmentHandOver::SetHighAltitudeLevel(false);
    }

    // Adds an active aircraft to the entity list and returns a borrowed pointer, valid until the
    // list is cleared, as Restart does. Call it before Start or Build so that the manager is built
    // with the aircraft in the list.
    aiAircraftEntity* AddPlane(aiEntityType type = aiEntityType_ComplexAIAircraft, float y = 500.0f)
    {
        auto aircraft = std::make_unique<aiAircraftEntity>();
        aircraft->type = type;
        // Entity id and placement id are both the index the aircraft is about to get, taken before
        // push_back: the first plane is 0, the second 1. Tests rely on this when they name an
        // entity by a bare number.
        aircraft->entityID = uint32_t(m_entities.size());
        aircraft->m_placementID = int32_t(m_entities.size());
        aircraft->SetName(("plane" + std::to_string(m_entities.size())).c_str());
        // A full health of 100 lets a test write currentHealth as a percentage: 40 is the fraction
        // 0.4.
        aircraft->currentHealth = aircraft->maxHealth = aircraft->initialHealth = 100.0f;
        aircraft->SetStatus(aiPlacementStatus_Active);
        aircraft->position = maVector3D(0.0f, y, 0.0f);
        // Taken before the move, which leaves the unique_ptr empty.
        aiAircraftEntity* raw = aircraft.get();
        m_entities.push_back(std::move(aircraft));
        return raw;
    }

    // A collision model with an engine and a cockpit hit location and the deaths named.
    void UseCollision(const std::vector<const char*>& deaths, bool cockpit = true)
    {
        // The order of the boxes fixes the hit location numbers: 0 is the engine, centred at (0,
        // 0.5, 3), and 1 the cockpit when there is one. Hits with location 0 in the tests
        // therefore mean the engine.
        std::vector<cnTestBox> boxes = {{"Engine", maVector3D(0.0f, 0.5f, 3.0f), maVector3D(0.5f, 0.5f, 0.5f), 0, 0.0f}};
        if (cockpit)
            boxes.push_back({"Cockpit", maVector3D(0.0f, 1.0f, 0.0f), maVector3D(0.5f, 0.5f, 0.5f), 0, 0.0f});
        // Frees the prototype of an earlier call. A test that calls this in a loop runs Restart
        // first, so that no aircraft still uses the old one.
        m_collision.reset(cnTest_BuildPrototype(boxes, maMatrix4x4_Identity));
        m_collision->GetHitLocationTemplate(0)->AKZTargetType = cnAKZTargetType_Engine;
        if (cockpit)
            m_collision->GetHitLocationTemplate(1)->AKZTargetType = cnAKZTargetType_Cockpit;
        // Records are appended in the order given. Tests find their number with FindDeathIndex
        // instead of counting, so a record added before them does no harm.
        for (const char* name : deaths)
        {
            cnHitLocationDeath death;
            death.Name = name;
            m_collision->HitLocationDeaths.push_back(death);
        }
        g_collision = m_collision.get();
        aiEntity_SetCollisionPrototypeLookup(&LookupCollision);
    }

    // A fresh mission: no handlers, no manager, no entities.
    void Restart()
    {
        // The order matters: the handlers go while their aircraft are still there, then the
        // manager, and the entities last. Pointers from AddPlane and Start are dead after this
        // call.
        gfxPlaneEffectsListener::DestroyInstance();
        gfxPlaneEffectsListener::CreateInstance();
        m_manager.reset();
        m_entities.clear();
    }

    // Builds the manager from the current entity list, activates it and returns a handler of the
    // wanted class for one aircraft. Handler has to be the player's class where a test needs the
    // player's own effects.
    template <class Handler = gfxPlaneEffectsHandler>
    Handler* Start(aiAircraftEntity* plane)
    {
        m_manager.reset();
        Build();
        m_manager->ActivateInitialEntities();
        // The downcast holds because CreateHandlerOf was asked for exactly this class.
        auto* handler = static_cast<Handler*>(
            gfxPlaneEffectsListener::GetInstance()->CreateHandlerOf<Handler>(plane->GetId()));
        // Called by hand so that the handler takes up what depends on the finished entities, such
        // as the type bits from the plane's name.
        handler->OnEntitiesCreated();
        // Start-up effects are dropped, so a test sees just the names its own calls cause.
        Started().clear();
        return handler;
    }

    // An unchecked cast, right for aircraft alone. The result can be null, which Jolted and Unjolt
    // allow for while tests that write flags or speed do not.
    static aiFlightPhysics* Physics(aiEntity* entity) { return static_cast<aiFlightPhysics*>(entity->GetPhysicsData()); }
    // True when any of the three jolt angles is not zero. The angles stay set, so a loop has to
    // call Unjolt before each case or it would see the jolt of the row before.
    static bool Jolted(aiEntity* entity)
    {
        const aiFlightPhysics* physics = Physics(entity);
        return physics != nullptr &&
               (physics->m_joltAngles.x != 0.0f || physics->m_joltAngles.y != 0.0f || physics->m_joltAngles.z != 0.0f);
    }
    static void Unjolt(aiEntity* entity)
    {
        if (aiFlightPhysics* physics = Physics(entity))
            physics->m_joltAngles = maVector3D(0.0f, 0.0f, 0.0f);
    }

    // Passes the two control words of one frame. In these tests the first word starts or holds
    // trails and requests the backfire, and the second word finishes trails.
    static void Update(gfxPlaneEffectsHandler* handler, aiEntity* entity, uint32_t first = 0, uint32_t second = 0)
    {
        const uint32_t controls[2] = {first, second};
        handler->Update(entity, controls);
    }

    // Builds a hit with a fixed impact point. With the default location of -1 it struck no hit
    // location, so no engine explodes; location 0 is the engine of UseCollision.
    static evEvent_DamageEffect Hit(int32_t target, int32_t weapon, uint32_t flags = 0, int32_t location = -1)
    {
        evEvent_DamageEffect damage(-1, target, 1.0f);
        damage.m_weaponType = weapon;
        damage.m_flags = flags;
        damage.m_hitLocations[0] = location;
        damage.m_localSpaceImpactPoint = maVector3D(1.0f, 0.0f, 2.0f);
        return damage;
    }

    cnTestDatabase m_database;
    aiPlaneDamageSettings* m_settings = nullptr;
    std::unique_ptr<gfxParticleEffectManager> m_effects;
    std::unique_ptr<gfxSwarmPlanePool> m_pool;
    // Owns what g_collision points to. TearDown frees it by hand, after the entities and the
    // lookup are done with it.
    std::unique_ptr<cnCollisionModelPrototype> m_collision;
    gfxPlaneType m_type;
};

using Names = std::vector<std::string>;

TEST(PlaneEffectsTypeBits, ThePlaneNameGivesTheTypeBitsIgnoringCase)
{
    // A name has to match as a whole, number included: FLYINGFORTRESS1 and 2 give bits but
    // FLYINGFORTRESS3 gives 0. The mixed spellings cover the case-insensitive match.
    const struct
    {
        const char* name;
        uint32_t bits;
        bool bomberEffects;
    } cases[] = {
        {"HE111", 0x8000, false},          {"dornier1", 0x8000, false},       {"JU881", 0x8000, false},
        {"LANCASTER1", 0xb000, true},      {"FlyingFortress1", 0xe000, true}, {"FLYINGFORTRESS2", 0xe000, true},
        {"FLYINGFORTRESS3", 0x0, false},   {"Spitfire", 0x0, false},          {"", 0x0, false},
    };
    for (const auto& c : cases)
    {
        // Worked through: 0xb000 & 0x5000 is 0x1000 and 0xe000 & 0x5000 is 0x4000, both bomber
        // types, while 0x8000 & 0x5000 is 0, so those planes keep the ordinary effects.
        EXPECT_EQ(gfxPlaneEffects_TypeBits(c.name), c.bits) << c.name;
        // Only the Lancaster and Flying Fortress bits choose the bomber smokes.
        EXPECT_EQ((c.bits & 0x5000u) != 0, c.bomberEffects) << c.name;
    }
    // A plane type without a name counts as one without type bits.
    EXPECT_EQ(gfxPlaneEffects_TypeBits(nullptr), 0u);
}

TEST_F(PlaneEffectsTest, TypeBitsComeWithTheEntitiesAndChooseTheBomberEngineExplosion)
{
    // The name has to be set before Start, since the type bits are taken from it there. The mixed
    // case is deliberate.
    m_type.name = "Lancaster1";
    aiAircraftEntity* plane = AddPlane();
    gfxPlaneEffectsHandler* handler = Start(plane);
    // The mask keeps the four type bits, so whatever the handler stores in the other bits does not
    // matter here.
    EXPECT_EQ(handler->GetBits() & 0xf000u, 0xb000u);
    EXPECT_TRUE(handler->UsesBomberEffects());
    handler->StartEngineExplosion(maVector3D(1.0f, 0.0f, 0.0f), plane);
    EXPECT_EQ(Started(), Names{"bomber_engineexplosion"});
}

TEST_F(PlaneEffectsTest, ANinthLiveStrikeIsDroppedAndCannonsStrikeHeavier)
{
    aiAircraftEntity* plane = AddPlane();
    gfxPlaneEffectsHandler* handler = Start(plane);
    // One more hit than there is room for. The first is a cannon hit, so the list must hold one
    // heavy strike followed by seven bullet strikes, and the ninth hit must appear neither in the
    // count nor in the trace.
    for (int32_t i = 0; i < 9; ++i)
        handler->OnDamageEffect(Hit(plane->GetId(), i == 0 ? wsWeaponType_Cannon : wsWeaponType_MachineGun));
    EXPECT_EQ(handler->CountStrikes(), 8);
    ASSERT_EQ(Started().size(), 8u);
    EXPECT_EQ(Started()[0], "plane_cannonstrike");
    EXPECT_EQ(Started()[7], "Plane_BulletStrike");
    // Rockets strike nothing; a collision does.
    Started().clear();
    // Frees the eight strike slots. Without it the collision below would be dropped for lack of
    // room and the check would say nothing about rockets.
    handler->StopAllEffects(plane);
    handler->OnDamageEffect(Hit(plane->GetId(), wsWeaponType_Rocket));
    handler->OnDamageEffect(Hit(plane->GetId(), wsWeaponType_Rocket, evDamageFlag_Collision));
    // One name from two calls: the plain rocket hit started nothing, and the same weapon with the
    // collision flag struck like a cannon.
    EXPECT_EQ(Started(), Names{"plane_cannonstrike"});
}

TEST_F(PlaneEffectsTest, DetailLevelThinsStrikesAndSmoke)
{
    // Strikes are shown at levels 0 and 1, damage smoke up to level 2, and from level 3 on neither
    // starts.
    const struct
    {
        int32_t lod;
        Names started;
    } cases[] = {
        {0, {"Plane_BulletStrike", "plane_death_heavy"}},
        {1, {"Plane_BulletStrike", "plane_death_heavy"}},
        {2, {"plane_death_heavy"}},
        {3, {}},
        {5, {}},
    };
    aiAircraftEntity* plane = AddPlane();
    gfxPlaneEffectsHandler* handler = Start(plane);
    // With no health left, a hit asks for the heavy smoke in each row, so a row without smoke is
    // due to the detail level alone.
    plane->currentHealth = 0.0f;
    for (const auto& c : cases)
    {
        // A smoke still running from the row before would keep this row's hit from showing a new
        // start.
        handler->StopAllEffects(plane);
        plane->GetPlaneInstance()->currentLod = c.lod;
        Update(handler, plane);
        // Cleared after the Update, so the list holds what the hit started and nothing the frame
        // itself did.
        Started().clear();
        handler->OnDamageEffect(Hit(plane->GetId(), wsWeaponType_MachineGun));
        EXPECT_EQ(Started(), c.started) << "lod " << c.lod;
    }
}

// Clouds of one density wherever they are asked about.
float FlatClouds(const maVector3D&, const maVector3D&, void* user)
{
    // The user pointer leads to the test's own density variable, so assigning to that variable
    // changes the answer without installing the query again.
    return *static_cast<const float*>(user);
}

// The cloud fade: the plane's visibility factor is 1 - the cloud between the player's aircraft and
// it, at the two nearest levels of detail only; read from the cloud cache without storing, so the
// table the simulation's queries find stays as it was.
TEST_F(PlaneEffectsTest, CloudBetweenThePlayerAndThePlaneFadesItAtTheNearLevels)
{
    aiAircraftEntity* player = AddPlane(aiEntityType_PlayerAircraft);
    aiAircraftEntity* plane = AddPlane();
    gfxPlaneEffectsHandler* handler = Start(plane);
    // A second handler, for the player's aircraft, so the same frame can be checked from the side
    // of the viewer.
    gfxPlaneEffectsHandler* own = gfxPlaneEffectsListener::GetInstance()->CreateHandlerOf<gfxPlaneEffectsHandler>(
        player->GetId());
    // Names the aircraft from which the cloud is measured; the rows for the other plane depend on
    // it.
    meGameState::GetInstance()->SetPlayerEntityId(player->GetId());
    aiQueryManager queries(uint32_t(m_entities.size()));
    float density = 0.0f;
    // The hook keeps the address of a local variable, so it has to be taken out before the test
    // returns.
    slClouds_SetOcclusionQuery(&FlatClouds, &density);
    // Visibility is 1 - density, held between 0 and 1: 0.3 gives 0.7, 2.5 gives 0 and -0.5 gives
    // 1. Levels 2 and 4 give 1 whatever the density.
    const struct
    {
        int32_t lod;
        float density;
        float visibility;
    } cases[] = {
        {0, 0.3f, 0.7f}, {1, 0.3f, 0.7f}, {2, 0.3f, 1.0f}, {4, 0.3f, 1.0f},
        {0, 0.0f, 1.0f}, {0, 1.0f, 0.0f}, {1, 2.5f, 0.0f}, {0, -0.5f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("lod " + std::to_string(c.lod) + " density " + std::to_string(c.density));
        density = c.density;
        plane->GetPlaneInstance()->currentLod = c.lod;
        // A value no row expects, so a match proves that this Update wrote the factor and it was
        // not left from the row before.
        plane->GetPlaneInstance()->visibilityFactor = -1.0f;
        Update(handler, plane);
        EXPECT_FLOAT_EQ(plane->GetPlaneInstance()->visibilityFactor, c.visibility);
        // The player's own plane has no cloud before it.
        player->GetPlaneInstance()->currentLod = c.lod;
        Update(own, player);
        EXPECT_FLOAT_EQ(player->GetPlaneInstance()->visibilityFactor, 1.0f);
    }
    const aiCloudIntersectionCache* cache = queries.GetCloudCache();
    ASSERT_NE(cache, nullptr);
    // Storing even one answer would change what the simulation's own queries later find, so each
    // entry has to be unused still and the miss count has to be 0.
    for (const aiCloudIntersectionCache::Entry& entry : cache->GetEntries())
        EXPECT_FALSE(cache->IsLive(entry)) << "the fade stored a cloud query";
    EXPECT_EQ(cache->GetMisses(), 0);

    // Without clouds the plane is clear.
    slClouds_SetOcclusionQuery(nullptr, nullptr);
    plane->GetPlaneInstance()->currentLod = 0;
    Update(handler, plane);
    EXPECT_FLOAT_EQ(plane->GetPlaneInstance()->visibilityFactor, 1.0f);
}

// The forward-gun flare comes with guns or cannon wherever the aircraft holds them: a fighter's
// guns are its primary group (its other groups hold bombs and rockets), a gunship's may be a
// group of their own; the Jazz flare with Jazz guns in a group. Bombs alone give no flare.
TEST_F(PlaneEffectsTest, FlaresComeWithGunsOrCannonInThePrimaryGroupOrAGroupOfTheirOwn)
{
    // Has to exist before a handler asks for its flares, and as the first local it also outlives
    // the weapon groups made in the loop.
    gfxMuzzleFlareManager flares;
    const struct
    {
        const char* name;
        int32_t primary; // -1: no primary group
        std::vector<int32_t> groups;
        bool gunFlare, jazzFlare;
    } cases[] = {
        {"guns in the primary group", wsWeaponType_MachineGun, {}, true, false},
        {"cannon in the primary group", wsWeaponType_Cannon, {wsWeaponType_Unknown}, true, false},
        {"a group of guns", -1, {wsWeaponType_Unknown, wsWeaponType_MachineGun}, true, false},
        {"jazz guns beside the primary", wsWeaponType_MachineGun, {wsWeaponType_Jazz}, true, true},
        {"bombs alone", wsWeaponType_Unknown, {wsWeaponType_Unknown}, false, false},
        {"no weapons", -1, {}, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Restart();
        // The declaration order is the lifetime rule: a group points to its properties and those
        // to a weapon spec, and locals are destroyed in reverse, so the groups go first. Holding
        // unique_ptrs keeps the addresses steady as the vectors grow.
        std::vector<std::unique_ptr<wsWeaponSpecProxy>> proxies;
        std::vector<std::unique_ptr<wsWeaponGroupProperties>> properties;
        std::vector<std::unique_ptr<wsWeaponGroup>> groups;
        aiAircraftEntity* plane = AddPlane();
        // Makes a weapon group with a single weapon point of the given type and returns it
        // borrowed; the three vectors above keep the parts alive until the end of the row.
        auto give = [&](int32_t type) {
            proxies.push_back(std::make_unique<wsWeaponSpecProxy>());
            proxies.back()->Type = uint32_t(type);
            wsWeaponPoint point;
            point.WeaponSpec = proxies.back().get();
            properties.push_back(std::make_unique<wsWeaponGroupProperties>());
            properties.back()->AddWeaponPoint(point);
            groups.push_back(std::make_unique<wsWeaponGroup>(properties.back().get(), plane->GetId(), 0));
            return groups.back().get();
        };
        // The steps of Start are written out here because the weapon groups have to be set between
        // the activation and OnEntitiesCreated, where the handler decides on its flares.
        m_manager.reset();
        Build();
        m_manager->ActivateInitialEntities();
        if (c.primary >= 0)
            plane->m_primaryWeaponGroup = give(c.primary);
        for (const int32_t type : c.groups)
            plane->m_weaponGroups.push_back(give(type));
        gfxPlaneEffectsHandler* handler = gfxPlaneEffectsListener::GetInstance()->CreateHandler(plane->GetId());
        handler->OnEntitiesCreated();
        EXPECT_EQ(handler->GetGunFlare() != nullptr, c.gunFlare);
        EXPECT_EQ(handler->GetJazzFlare() != nullptr, c.jazzFlare);
        // The handlers give their flares back before the groups go.
        gfxPlaneEffectsListener::DestroyInstance();
        // The aircraft lives on until the next Restart, but the groups die at the end of this row,
        // so its pointers to them are removed first.
        plane->m_primaryWeaponGroup = nullptr;
        plane->m_weaponGroups.clear();
    }
}

// Each crew turret gets a flare of its own, by turret number: a gun or cannon turret serves its
// fire points (the turret category, numbered from its first fire point), a turret of another
// weapon none; the turrets' firing events start and stop their own flare only.
TEST_F(PlaneEffectsTest, EachCrewTurretGetsItsFlareOverItsFirePoints)
{
    gfxMuzzleFlareManager flares;
    aiComponentCountHooks hooks;
    // The entity with id 0 gets three turrets and the others none. That is the first aircraft
    // added below, so the order of the AddPlane calls matters.
    hooks.turrets = [](const aiEntityPlacement* placement) { return placement->entityID == 0 ? 3u : 0u; };
    aiComponent_SetCountHooks(hooks);
    wsWeaponSpecProxy gun, cannon, bomb;
    gun.Type = uint32_t(wsWeaponType_MachineGun);
    cannon.Type = uint32_t(wsWeaponType_Cannon);
    bomb.Type = uint32_t(wsWeaponType_Unknown);
    aiTurretLoadout loadout;
    loadout.ModelName = "bomber";
    const struct
    {
        const wsWeaponSpecProxy* spec;
        int32_t first, count;
    } turrets[] = {{&gun, 2, 2}, {&bomb, 0, 1}, {&cannon, 5, 1}};
    // Turret 0 is a gun with fire points 2 and 3, turret 1 holds a weapon that gets no flare
    // points, and turret 2 is a cannon with fire point 5.
    for (const auto& t : turrets)
    {
        aiTurretProperties properties;
        properties.WeaponSpec = t.spec;
        properties.FirePointIndex = t.first;
        properties.FirePointCount = t.count;
        loadout.Turrets.push_back(properties);
    }
    aiTurretPropertiesArchive archive;
    archive.Build({&loadout}, false);
    // A global pointer to a local archive; the end of the test sets it back to null before the
    // archive goes.
    aiTurretPropertiesArchive::SetCurrent(&archive);

    aiAircraftEntity* plane = AddPlane();
    AddPlane();
    m_manager.reset();
    Build();
    m_manager->ActivateInitialEntities();
    ASSERT_EQ(wsTurrets_Count(*plane), 3);
    // Ties turret t to entry t of the loadout, which is how the handler comes to its weapon and
    // its fire points.
    for (int32_t t = 0; t < 3; ++t)
        wsTurrets_Get(*plane, t)->propertiesIndex = t;
    gfxPlaneEffectsHandler* handler = gfxPlaneEffectsListener::GetInstance()->CreateHandler(plane->GetId());
    handler->OnEntitiesCreated();
    // Made once: a second call keeps them.
    handler->OnEntitiesCreated();
    // Three and not six after two calls. The turret with the bomb has an entry as well, without
    // points, so that the position in the list stays equal to the turret number.
    ASSERT_EQ(handler->GetTurretFlares().size(), 3u);
    // The range counts up from the first fire point: first 2 with count 2 gives 2 and 3, first 5
    // with count 1 gives 5.
    const std::vector<std::vector<int32_t>> points = {{2, 3}, {}, {5}};
    for (int32_t t = 0; t < 3; ++t)
    {
        SCOPED_TRACE(t);
        const auto* flare = dynamic_cast<const MuzzleFlareInstanceSimple*>(handler->GetTurretFlares()[size_t(t)]);
        ASSERT_NE(flare, nullptr);
        // The selector is what matches a firing event's weapon index to this flare.
        EXPECT_EQ(flare->GetSelector(), t);
        std::vector<int32_t> indices;
        for (const gfxWeaponPoint& point : flare->GetPoints())
        {
            EXPECT_EQ(point.category, gfxWeaponPoint_Turret);
            indices.push_back(point.index);
        }
        EXPECT_EQ(indices, points[size_t(t)]);
    }
    // The other aircraft has no turrets.
    gfxPlaneEffectsHandler* other = gfxPlaneEffectsListener::GetInstance()->CreateHandler(1);
    other->OnEntitiesCreated();
    EXPECT_TRUE(other->GetTurretFlares().empty());

    evEvent_FiringStarted started;
    started.entityId = plane->GetId();
    started.weaponKind = wsWeaponType_MachineGun;
    started.flags = aiFiringEvent_Turret;
    started.weaponIndex = 2;
    // In this test event number 11 carries a firing start and 12 a firing stop; the pointer must
    // be to the matching event type.
    handler->OnGameEvent(11, &started);
    EXPECT_FALSE(handler->GetTurretFlares()[0]->IsPlaying());
    // The event says machine gun, yet turret 0, a gun, stays quiet and turret 2, a cannon, plays:
    // the turret number chooses the flare, not the weapon kind.
    EXPECT_TRUE(handler->GetTurretFlares()[2]->IsPlaying());
    // A turret number past the flares starts nothing.
    started.weaponIndex = 3;
    handler->OnGameEvent(11, &started);
    evEvent_FiringStopped stopped;
    stopped.entityId = plane->GetId();
    stopped.weaponKind = wsWeaponType_MachineGun;
    stopped.flags = aiFiringEvent_Turret;
    stopped.weaponIndex = 2;
    handler->OnGameEvent(12, &stopped);
    EXPECT_FALSE(handler->GetTurretFlares()[2]->IsPlaying());

    // Clean-up in order of use: the handlers with their flares, then the count hook, then the
    // manager with the turrets, and last the pointer to the local archive.
    gfxPlaneEffectsListener::DestroyInstance();
    aiComponent_SetCountHooks(aiComponentCountHooks());
    m_manager.reset();
    aiTurretPropertiesArchive::SetCurrent(nullptr);
}

TEST_F(PlaneEffectsTest, DamageSmokeFollowsTheDamageLevelsAtTheirEdges)
{
    // Health fractions: heavy at or below 0.1, medium at or below 0.4, light below 0.7.
    m_settings->HeavyDamageLevel = 0.1f;
    m_settings->MediumDamageLevel = 0.4f;
    m_settings->LightDamageLevel = 0.7f;
    // Each pair of rows stands on either side of an edge. At 40 of 100 the fraction equals the
    // medium level and medium is chosen, at 41 it is still light; at exactly 70 there is no smoke
    // yet.
    const struct
    {
        float health; // of 100
        const char* smoke;
    } cases[] = {
        {100.0f, nullptr},
        {70.0f, nullptr}, // exactly the light level: none
        {69.0f, "plane_death_light"},
        {41.0f, "plane_death_light"},
        {40.0f, "plane_death_medium"}, // exactly the medium level
        {11.0f, "plane_death_medium"},
        {10.0f, "plane_death_heavy"},
        {0.0f, "plane_death_heavy"},
    };
    aiAircraftEntity* plane = AddPlane();
    gfxPlaneEffectsHandler* handler = Start(plane);
    for (const auto& c : cases)
    {
        // Removes the smoke of the row before, so that each row has to start its own.
        handler->StopAllEffects(plane);
        plane->currentHealth = c.health;
        // The handler sets this flight flag when it starts smoke. It stays set on the aircraft, so
        // it is cleared here to show whether this row sets it again.
        Physics(plane)->m_flightFlags &= uint16_t(~0x400u);
        Started().clear();
        // A rocket hit leaves no strike effect, so the list shows the smoke alone.
        handler->OnDamageEffect(Hit(plane->GetId(), wsWeaponType_Rocket));
        EXPECT_EQ(Started(), c.smoke != nullptr ? Names{c.smoke} : Names{}) << c.health;
        EXPECT_EQ((Physics(plane)->m_flightFlags & 0x400u) != 0, c.smoke != nullptr) << c.health;
    }
}

TEST_F(PlaneEffectsTest, DamageToANonPlaneUnitTypeIsLoggedAndIgnored)
{
    // Changed before Start, so the aircraft is built with a unit type the damage effects do not
    // accept.
    m_type.flight.unitType = aiUnitType_Ship;
    aiAircraftEntity* plane = AddPlane();
    gfxPlaneEffectsHandler* handler = Start(plane);
    // Captures the log from here on, so it has to be made before the hit is sent.
    twLogCapture log;
    handler->OnDamageEffect(Hit(plane->GetId(), wsWeaponType_MachineGun));
    EXPECT_NE(log.Text().find("gfxPlaneEffectsListener_OnDamageEffect called on an entity that is not a plane"),
              std::string::npos);
    EXPECT_TRUE(Started().empty());
    EXPECT_FALSE(Jolted(plane));
}

TEST_F(PlaneEffectsTest, AnEngineHitExplodesTheEngineAndTheAircraftIsJolted)
{
    UseCollision({"Default"});
    aiAircraftEntity* plane = AddPlane();
    gfxPlaneEffectsHandler* handler = Start(plane);
    // Location 0 is the engine box. The rocket adds no strike of its own, which leaves the engine
    // explosion as the single name.
    handler->OnDamageEffect(Hit(plane->GetId(), wsWeaponType_Rocket, 0, 0));
    EXPECT_EQ(Started(), Names{"plane_engineexplosion"});
    ASSERT_EQ(handler->GetEngineEffects().size(), 1u);
    // The explosion sits at the centre of the engine's box, whose z is 3, and not at the impact
    // point, whose z is 2.
    EXPECT_FLOAT_EQ(handler->GetEngineEffects()[0]->localTransform.m[3][2], 3.0f);
    EXPECT_TRUE(Jolted(plane));
    // The same engine again replaces its explosion; the live count follows.
    handler->OnDamageEffect(Hit(plane->GetId(), wsWeaponType_Rocket, 0, 0));
    EXPECT_EQ(handler->GetEngineEffects().size(), 1u);
    // The replaced explosion has to give its place in the live count back; if it did not, the
    // count would be 2 here.
    EXPECT_EQ(handler->GetLiveCount(), 1);
}

TEST_F(PlaneEffectsTest, ThePlayerIsJoltedOnlyWhileTheAceKillIsIdle)
{
    // The aircraft is jolted without a manager and in states 0 and 1; states 2 and 3 suppress the
    // jolt.
    const struct
    {
        int32_t aceKillState; // -1: no manager
        bool jolted;
    } cases[] = {{-1, true}, {0, true}, {1, true}, {2, false}, {3, false}};
    aiAircraftEntity* plane = AddPlane(aiEntityType_PlayerAircraft);
    gfxPlaneEffectsHandler* handler = Start<gfxPlayerPlaneEffectsHandler>(plane);
    for (const auto& c : cases)
    {
        if (c.aceKillState >= 0)
        {
            aiAceKillZoneManager::CreateInstance();
            aiAceKillZoneManager::GetInstance()->state = c.aceKillState;
        }
        // Without this the angles from an earlier row would still be there and the rows for states
        // 2 and 3 could not show a missing jolt.
        Unjolt(plane);
        handler->OnDamageEffect(Hit(plane->GetId(), wsWeaponType_Rocket));
        EXPECT_EQ(Jolted(plane), c.jolted) << c.aceKillState;
        // Done for each row, so a state set for one row does not reach the next, and a row of -1
        // finds no manager.
        aiAceKillZoneManager::DestroyInstance();
    }
}

TEST_F(PlaneEffectsTest, DyingStartsTheDeathEffectsOfItsDeathRecord)
{
    // "Plane_BulletStrike" comes from the machine-gun hit that killed. Types -1 and -2 start
    // nothing at all, -3 explodes the aircraft, and a type without a record leaves the strike, to
    // which the Lancaster adds its own explosion. Flag 0x1 holds the ordinary death effect back,
    // and 0x101 lets it through again.
    const struct
    {
        const char* plane;
        const char* death; // a death type of its own when the name is not a record's
        int32_t deathType;
        uint32_t flags;
        bool cockpit;
        Names started;
    } cases[] = {
        {"Spitfire", nullptr, -1, 0, true, {}},
        {"Spitfire", nullptr, -2, 0, true, {}},
        {"Spitfire", nullptr, -3, 0, true, {"Plane_BulletStrike", "explosion_aircraft"}},
        {"Spitfire", "Default", 0, 0, true, {"Plane_BulletStrike", "plane_debris_light"}},
        {"Spitfire", "Octopus1", 0, 0, true, {"Plane_BulletStrike"}},
        {"Spitfire", "Squid1", 0, 0, true, {"Plane_BulletStrike"}},
        {"Spitfire", nullptr, 40, 0, true, {"Plane_BulletStrike"}}, // no such death record
        {"LANCASTER1", "Default", 0, 0, true, {"Plane_BulletStrike", "plane_megaexplosion_l"}},
        {"LANCASTER1", nullptr, 40, 0, true, {"Plane_BulletStrike", "plane_megaexplosion_l"}},
        // A pilot-kill shot: only the "pilotkilled" record starts its effect, with a cockpit.
        {"Spitfire", "Default", 0, 0x1, true, {"Plane_BulletStrike"}},
        {"Spitfire", "PilotKilled", 0, 0x1, true, {"Plane_BulletStrike", "acekillpilot"}},
        {"Spitfire", "PilotKilled", 0, 0x1, false, {"Plane_BulletStrike"}},
        {"Spitfire", "Default", 0, 0x101, true, {"Plane_BulletStrike", "plane_debris_light"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.plane) + " death " + (c.death != nullptr ? c.death : std::to_string(c.deathType)) +
                     " flags " + std::to_string(c.flags));
        // Comes before UseCollision, which frees the previous prototype while the aircraft that
        // used it are already gone.
        Restart();
        m_type.name = c.plane;
        UseCollision({"Default", "Octopus1", "Squid1", "PilotKilled"}, c.cockpit);
        // Looks the record up by name in the prototype made just above, so the row does not depend
        // on the order of the records.
        const int32_t deathType = c.death != nullptr ? m_collision->FindDeathIndex(c.death) : c.deathType;
        aiAircraftEntity* plane = AddPlane();
        gfxPlaneEffectsHandler* handler = Start(plane);
        evEvent_DamageEffect fatal = Hit(plane->GetId(), wsWeaponType_MachineGun, c.flags);
        handler->OnEntityDying(evEvent_EntityDying(plane->GetId(), 0, deathType, fatal, -1));
        EXPECT_EQ(Started(), c.started);
        // The handler keeps the fatal hit, which a later scripted damage event reads to find the
        // engine that was struck.
        EXPECT_EQ(handler->GetLastFatalDamage().m_flags, c.flags);
    }
}

// The death sequence of the killing hit location plays to its end: it starts from 0 with the dying
// aircraft as its target, its keyframes pass as its time does (the game's camera stays where it
// is), and it is let go once finished; a death without a loaded sequence plays nothing.
TEST_F(PlaneEffectsTest, TheDeathSequencePlaysToItsEndWithoutTakingTheView)
{
    aiCutsceneManager* cutscenes = aiCutsceneManager::CreateInstance();
    sequenceData explode;
    csSeqKeyframe keyframe;
    // The single keyframe ends at 0.3 and the sequence at 0.5, so the test can tell a keyframe
    // being done from the whole sequence ending.
    keyframe.startTime = 0.2f;
    keyframe.endTime = 0.3f;
    keyframe.oneShot = true;
    explode.Keyframes.push_back(keyframe);
    explode.totalDuration = 0.5f;
    cutscenes->AddSequence(&explode, "Explode");
    // Remembered to show afterwards that playing the death sequence left the camera slot alone.
    const int32_t slot = cutscenes->cameraSlot;

    const struct
    {
        const char* death;
        bool plays;
    } cases[] = {{"Explode", true}, {"SpinOut", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.death);
        Restart();
        UseCollision({"Explode", "SpinOut"});
        // Both deaths get a cutscene number, but a sequence was added under "Explode" alone, so
        // "SpinOut" is the case of a death whose sequence is not loaded.
        for (cnHitLocationDeath& death : m_collision->HitLocationDeaths)
            death.m_cutscene = aiDeathCutscene_Add(death.Name.c_str());
        aiAircraftEntity* plane = AddPlane();
        // The entity id of this aircraft is 0. A placement id of 17 makes the two differ, so
        // finding 17 as the target proves that the placement id is used.
        plane->m_placementID = 17;
        gfxPlaneEffectsHandler* handler = Start(plane);
        EXPECT_EQ(handler->GetDeathSequencePlayer().currentSequence, nullptr);
        const evEvent_DamageEffect fatal = Hit(plane->GetId(), wsWeaponType_MachineGun);
        handler->OnEntityDying(
            evEvent_EntityDying(plane->GetId(), 0, m_collision->FindDeathIndex(c.death), fatal, -1));
        EXPECT_EQ(handler->GetDeathSequenceTarget(), 17);
        const csCutsceneExecutor& player = handler->GetDeathSequencePlayer();
        if (!c.plays)
        {
            EXPECT_EQ(player.currentSequence, nullptr);
            Update(handler, plane);
            continue;
        }
        ASSERT_EQ(player.currentSequence, &explode);
        EXPECT_EQ(player.ownerEntityId, 17);
        const float step = gfxPlaneEffectsHandler::ScaledStepOf(plane);
        ASSERT_GT(step, 0.0f);
        // Keeps the expected time beside the player's own: both start at 0 and grow by one step
        // per Update, and they are compared before each one.
        float played = 0.0f;
        int updates = 0;
        // The bound of 1000 turns a sequence that does not end into a failed check in place of an
        // endless loop.
        while (player.currentSequence != nullptr && updates < 1000)
        {
            EXPECT_FLOAT_EQ(player.sequenceTime, played) << "update " << updates;
            // A keyframe is done once the time has gone past its end, not when it reaches it: with
            // an end of 0.3 it is still open at 0.3 exactly.
            EXPECT_EQ(player.IsDone(0), played > keyframe.endTime) << "at " << played;
            Update(handler, plane);
            played += step;
            ++updates;
        }
        EXPECT_EQ(player.currentSequence, nullptr) << "never finished";
        // Finished once past its length and its last keyframe's end (the update after that one
        // marked it done), not before.
        EXPECT_GT(played, explode.totalDuration);
        // The later of the two ends is 0.5, so the total has to lie above 0.5 and at most two
        // steps beyond it; the small addend covers rounding.
        EXPECT_LE(played - 2.0f * step, std::max(explode.totalDuration, keyframe.endTime) + 1e-4f);
        EXPECT_EQ(cutscenes->cameraSlot, slot);
        EXPECT_FALSE(cutscenes->cameraChangesSuppressed);
    }
    // The handlers' players and the cutscene manager refer to the local sequence, so both go
    // before it does.
    gfxPlaneEffectsListener::DestroyInstance();
    aiCutsceneManager::DestroyInstance();
}

TEST_F(PlaneEffectsTest, TheGroundExplosionEndingStartsTheDeadStateSmoke)
{
    aiAircraftEntity* plane = AddPlane();
    gfxPlaneEffectsHandler* handler = Start(plane);
    handler->StartGroundCrash();
    ASSERT_NE(handler->GetGroundExplosion(), nullptr);
    EXPECT_EQ(handler->GetGroundCrashCount(), 1);
    EXPECT_EQ(handler->GetLiveCount(), 1);
    // The finish is reported by hand instead of waiting for the effect system, so the hand-over to
    // the smoke can be checked on its own.
    handler->OnEffectFinished(handler->GetGroundExplosion());
    EXPECT_EQ(handler->GetGroundExplosion(), nullptr);
    ASSERT_NE(handler->GetDeadStateSmoke(), nullptr);
    EXPECT_EQ(Started(), (Names{"explosion_aircraft", "deadstatesmokesmall"}));
    // One effect ended and one began, so the count stays at 1; it falls to 0 once the smoke
    // finishes as well.
    EXPECT_EQ(handler->GetLiveCount(), 1);
    handler->OnEffectFinished(handler->GetDeadStateSmoke());
    EXPECT_EQ(handler->GetDeadStateSmoke(), nullptr);
    EXPECT_EQ(handler->GetLiveCount(), 0);
}

TEST(PlaneEffectsTrailPoints, WingTipPointsByTheirNumber)
{
    const maVector3D p[4] = {maVector3D(1, 0, 0), maVector3D(2, 0, 0), maVector3D(3, 0, 0), maVector3D(4, 0, 0)};
    // With four points, trails 1 and 2 swap theirs: trail 1 reads point 2 and trail 2 reads point
    // 1, giving 1, 3, 2, 4. With three or none the points are not used and trails 0 and 1 fall
    // back to x 5.5 and -5.5, at y -0.25.
    const struct
    {
        int32_t points;
        float x[4];
        float y0;
    } cases[] = {
        {2, {1, 2, 0, 0}, 0.0f},
        {4, {1, 3, 2, 4}, 0.0f},
        {3, {5.5f, -5.5f, 0, 0}, -0.25f},
        {0, {5.5f, -5.5f, 0, 0}, -0.25f},
    };
    for (const auto& c : cases)
    {
        gfxSwarmPlaneInstance instance;
        for (int32_t i = 0; i < c.points; ++i)
            instance.effectPoints[gfxPlaneEffectPoint_WingTip].push_back(At(p[i].x, p[i].y, p[i].z));
        // With two points just trails 0 and 1 are asked for; the zeros in the rest of that row are
        // filler and are not compared.
        for (int32_t i = 0; i < (c.points == 2 ? 2 : 4); ++i)
            EXPECT_FLOAT_EQ(gfxPlaneEffectsHandler::GetTrailPoint(&instance, i).x, c.x[i]) << c.points << " " << i;
        EXPECT_FLOAT_EQ(gfxPlaneEffectsHandler::GetTrailPoint(&instance, 0).y, c.y0) << c.points;
        if (c.points == 3)
        {
            EXPECT_FLOAT_EQ(gfxPlaneEffectsHandler::GetTrailPoint(&instance, 0).z, 2.0f);
        }
    }
    // Without a plane instance the fallback is used as well; trail 1 is the one on the negative
    // side.
    EXPECT_FLOAT_EQ(gfxPlaneEffectsHandler::GetTrailPoint(nullptr, 1).x, -5.5f);
}

TEST_F(PlaneEffectsTest, ControlBitsStartFinishAndHoldTheWingTipTrails)
{
    // The trail manager has to be running before a trail is laid, and the handlers are destroyed
    // before it is shut down so that they can give their trails back.
    gfxTrailManager_Startup();
    aiAircraftEntity* plane = AddPlane();
    gfxPlaneEffectsHandler* handler = Start(plane);
    for (int32_t i = 0; i < 4; ++i)
        plane->GetPlaneInstance()->effectPoints[gfxPlaneEffectPoint_WingTip].push_back(At(float(i), 0, 0));
    // The rows build on each other. Bit 0 governs trails 0 and 2, bit 1 trails 1 and 3. A finish
    // bit in the second word is overruled while its hold bit is set in the first: 0x200 with 0x1
    // keeps trails 0 and 2, and 0x0 with 0x1 ends them.
    const struct
    {
        uint32_t first, second;
        bool trails[4];
    } steps[] = {
        {0x0, 0x0, {false, false, false, false}},
        {0x1, 0x0, {true, false, true, false}},
        {0x2, 0x0, {true, true, true, true}},
        {0x200, 0x1, {true, true, true, true}},  // held by bit 9
        {0x0, 0x1, {false, true, false, true}},
        {0x400, 0x2, {false, true, false, true}}, // held by bit 10
        {0x0, 0x2, {false, false, false, false}},
        {0x3, 0x3, {false, false, false, false}}, // started and finished in one frame
    };
    int32_t row = 0;
    for (const auto& s : steps)
    {
        Update(handler, plane, s.first, s.second);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(handler->GetTrail(i) != nullptr, s.trails[i]) << "row " << row << " trail " << i;
        ++row;
    }
    // Finished trails have given their places in the live count back.
    EXPECT_EQ(handler->GetLiveCount(), 0);
    gfxPlaneEffectsListener::DestroyInstance();
    gfxTrailManager_Shutdown();
}

TEST_F(PlaneEffectsTest, ThreeWingTipPointsStartTrailsZeroToTwo)
{
    gfxTrailManager_Startup();
    aiAircraftEntity* plane = AddPlane();
    gfxPlaneEffectsHandler* handler = Start(plane);
    // Three is the odd case: the number of points limits how many trails start, so trail 3 is
    // absent, while the positions come from the fallback and not from these points.
    for (int32_t i = 0; i < 3; ++i)
        plane->GetPlaneInstance()->effectPoints[gfxPlaneEffectPoint_WingTip].push_back(At(float(i), 0, 0));
    Update(handler, plane, 0x3, 0x0);
    EXPECT_NE(handler->GetTrail(0), nullptr);
    EXPECT_NE(handler->GetTrail(1), nullptr);
    EXPECT_NE(handler->GetTrail(2), nullptr);
    EXPECT_EQ(handler->GetTrail(3), nullptr);
    // Trail 0 sits at the default right wing tip on the aircraft at (0, 500, 0).
    EXPECT_FLOAT_EQ(handler->GetTrail(0)->headTransform.m[3][0], 5.5f);
    // The aircraft's height of 500 plus the fallback's -0.25.
    EXPECT_FLOAT_EQ(handler->GetTrail(0)->headTransform.m[3][1], 499.75f);
    gfxPlaneEffectsListener::DestroyInstance();
    gfxTrailManager_Shutdown();
}

// The trail pool goes at level tear-down before the monitors: the handlers then forget their
// trails without touching them.
TEST_F(PlaneEffectsTest, TrailsOfAPoolThatWasShutDownAreForgotten)
{
    gfxTrailManager_Startup();
    aiAircraftEntity* plane = AddPlane();
    gfxPlaneEffectsHandler* handler = Start(plane);
    // Two points, so the controls below lay trails 0 and 1 and no others.
    plane->GetPlaneInstance()->effectPoints[gfxPlaneEffectPoint_WingTip] = {At(1, 0, 0), At(-1, 0, 0)};
    Update(handler, plane, 0x3, 0x0);
    ASSERT_NE(handler->GetTrail(0), nullptr);
    gfxTrailManager_Shutdown();
    EXPECT_EQ(handler->GetTrail(0), nullptr);
    EXPECT_EQ(handler->GetTrail(1), nullptr);
    Update(handler, plane, 0x3, 0x0); // no trail manager: nothing laid
    EXPECT_EQ(handler->GetTrail(0), nullptr);
    // Stopping has to cope with trails whose pool is gone; it runs here with no trail manager at
    // all.
    handler->StopAllEffects(plane);
    gfxPlaneEffectsListener::DestroyInstance();
}

TEST_F(PlaneEffectsTest, ScriptedDamageEventsByKind)
{
    UseCollision({"Default"});
    // Kinds 1 and 3 show no name yet, because the wing and fuel tank explosions are only set going
    // here and start their effects in a later Update. Kinds 2, 6 and 0 start the same fuel
    // explosion, but kind 2 alone jolts the aircraft.
    const struct
    {
        int32_t kind;
        Names started;
        bool jolted;
        bool wing;
        bool fuelTank;
    } cases[] = {
        {1, {}, true, true, false},
        {2, {"plane_fuelexplosion"}, true, false, false},
        {3, {}, true, false, true},
        {4, {}, false, false, false},
        {5, {"plane_engineexplosion"}, false, false, false},
        {6, {"plane_fuelexplosion"}, false, false, false},
        {0, {"plane_fuelexplosion"}, false, false, false},
    };
    aiAircraftEntity* plane = AddPlane();
    gfxPlaneEffectsHandler* handler = Start(plane);
    // The last fatal damage names the engine (kind 5).
    handler->OnEntityDying(evEvent_EntityDying(plane->GetId(), 0, -1, Hit(plane->GetId(), 0, 0, 0), -1));
    for (const auto& c : cases)
    {
        // Also ends the wing and fuel tank explosions of earlier rows, which would otherwise still
        // count as active.
        handler->StopAllEffects(plane);
        Unjolt(plane);
        Started().clear();
        handler->PlayDamageEvent(plane, c.kind, maVector3D(2.0f, 0.0f, 0.0f));
        EXPECT_EQ(Started(), c.started) << c.kind;
        EXPECT_EQ(Jolted(plane), c.jolted) << c.kind;
        EXPECT_EQ(handler->GetWingDetachExplosion(0).IsActive(), c.wing) << c.kind;
        EXPECT_EQ(handler->GetFuelTankExplosion().IsActive(), c.fuelTank) << c.kind;
    }
    // Kind 5 marked the engine damaged.
    EXPECT_NE(plane->GetCollisionModel()->GetHitLocation(0)->GetState() & 0x01, 0);
}

// The fuel explosion lifts the aircraft's body at the blast and pushes it away from the blast
// (a wreck's body, once it falls freely); other kinds leave the body alone.
TEST_F(PlaneEffectsTest, TheFuelExplosionPushesThePhysicsBody)
{
    UseCollision({"Default"});
    // A copy and not a reference, so the counts can be put back at the end whatever the test
    // writes into them.
    const aiPlacementCounts counts = aiMissionSpec_GetPlacementCounts();
    aiMissionSpec_GetPlacementCounts().counts[0] = 4;
    // Made before Start so that the aircraft's collision model is given a physics actor; the
    // assertion below depends on it.
    twPhysicsSceneManager::CreateInstance();
    aiAircraftEntity* plane = AddPlane();
    gfxPlaneEffectsHandler* handler = Start(plane);
    phyActor* actor = plane->GetCollisionModel() != nullptr ? plane->GetCollisionModel()->GetActor() : nullptr;
    ASSERT_NE(actor, nullptr);
    // A falling wreck's body is no longer driven by the flight model.
    actor->body.properties.flags &= ~uint32_t(phyActorFlags_Kinematic);
    // Kind 6 is in the list although it starts the same effect as kind 2: the effect alone does
    // not push the body.
    for (const int32_t kind : {1, 3, 4, 6})
    {
        handler->PlayDamageEvent(plane, kind, maVector3D(2.0f, 1.0f, -1.0f));
        EXPECT_EQ(maVector3D::LengthSquared(actor->body.force), 0.0f) << kind;
    }
    // Put to sleep first, so the check after the blast shows that the blast woke it.
    actor->body.awake = false;
    handler->PlayDamageEvent(plane, 2, maVector3D(2.0f, 1.0f, -1.0f));
    EXPECT_TRUE(actor->body.awake);
    // (0, 500, 0) at the point, then (-150 x, 100 - 150 y, -150 z).
    EXPECT_FLOAT_EQ(actor->body.force.x, -300.0f);
    EXPECT_FLOAT_EQ(actor->body.force.y, 450.0f);
    EXPECT_FLOAT_EQ(actor->body.force.z, 150.0f);
    // The lift acts at the blast point and not at the body's centre, so it also turns the body.
    EXPECT_GT(maVector3D::LengthSquared(actor->body.torque), 0.0f);
    handler->StopAllEffects(plane);
    // The aircraft and their actors have to be gone before the physics scene is destroyed.
    Restart();
    twPhysicsSceneManager::DestroyInstance();
    aiMissionSpec_GetPlacementCounts() = counts;
}

TEST_F(PlaneEffectsTest, TheWingDetachExplosionFiresAfterItsDelayAndEndsAfterFiveAndAHalfSeconds)
{
    aiAircraftEntity* plane = AddPlane();
    gfxPlaneEffectsHandler* handler = Start(plane);
    handler->StartWingDetachExplosion(maVector3D(4.0f, 0.0f, 0.0f), plane);
    handler->StartWingDetachExplosion(maVector3D(-4.0f, 0.0f, 0.0f), plane);
    handler->StartWingDetachExplosion(maVector3D(0.0f, 0.0f, 0.0f), plane); // a third is dropped
    // There are two places for wing explosions. Each takes one from the live count at once, before
    // its effect has started.
    EXPECT_EQ(handler->GetLiveCount(), 2);
    // No chunk is breaking off: 1.0 - the "wingdetach" event's 0.25.
    const gfxAmmoBoxExplosion& first = handler->GetWingDetachExplosion(0);
    EXPECT_FLOAT_EQ(first.GetDelay(), 0.75f);
    const float step = gfxPlaneEffectsHandler::ScaledStepOf(plane);
    ASSERT_GT(step, 0.0f);
    float exploded = -1.0f, ended = -1.0f;
    // Runs until the first explosion ends, or for 400 frames at most; if either event did not
    // come, its time would stay at -1 and fail the checks below.
    for (int32_t frame = 0; frame < 400 && ended < 0.0f; ++frame)
    {
        // Read before the Update, so it is the time the explosion had reached when that frame
        // began; the event can then lie up to one step after its nominal time, which is what the
        // bounds allow.
        const float before = first.GetElapsed();
        Update(handler, plane);
        if (exploded < 0.0f && first.HasExploded())
            exploded = before;
        if (!first.IsActive())
            ended = before;
    }
    EXPECT_GE(exploded, 0.75f - 1e-4f);
    EXPECT_LT(exploded, 0.75f + step);
    EXPECT_GE(ended, 5.5f - 1e-4f);
    EXPECT_LT(ended, 5.5f + step);
    // Two names for three requests: the dropped one did not wait for a free place.
    EXPECT_EQ(Started(), (Names{"plane_ammobox", "plane_ammobox"}));
    EXPECT_FALSE(handler->GetWingDetachExplosion(1).IsActive());
}

TEST_F(PlaneEffectsTest, TheExplosionsSmokeOnTheirScheduleEvents)
{
    aiAircraftEntity* plane = AddPlane();
    gfxPlaneEffectsHandler* handler = Start(plane);
    handler->StartWingDetachExplosion(maVector3D(4.0f, 0.0f, 0.0f), plane);
    handler->StartFuelTankExplosion(maVector3D(0.0f, 0.0f, 1.0f), plane);
    Update(handler, plane);
    // The fuel tank's fire starts with the first frame, while the wing explosion is still counting
    // down its delay and adds no name.
    EXPECT_EQ(Started(), Names{"plane_fuelexplosion"});
    EXPECT_NE(handler->GetFuelTankExplosion().GetFire(), nullptr);
    // Events of other types or texts change nothing.
    auto raise = [](slEffectEventHandler& target, int32_t type, const char* text) {
        slEffectScheduleEvent event;
        event.eventType = type;
        event.eventString = crString(text);
        event.userValue = -1;
        event.time = 0.0f;
        target.OnEffectEvent(nullptr, &event);
    };
    // The getters give const references to parts of a handler that is not const itself, so casting
    // the const away to deliver events is well defined.
    auto& wing = const_cast<gfxAmmoBoxExplosion&>(handler->GetWingDetachExplosion(0));
    auto& tank = const_cast<gfxFuelTankExplosion&>(handler->GetFuelTankExplosion());
    // Each explosion listens for one pair of type and text: the wing for 1 with "smoke", the tank
    // for 2 with "effectchange". Here each gets its own text with the other's type and ignores it.
    raise(wing, 2, "smoke");
    raise(tank, 1, "effectchange");
    Update(handler, plane);
    EXPECT_EQ(Started(), Names{"plane_fuelexplosion"});
    raise(wing, 1, "smoke");
    raise(tank, 2, "effectchange");
    Update(handler, plane);
    EXPECT_EQ(Started(), (Names{"plane_fuelexplosion", "plane_death_medium", "plane_death_medium"}));
    EXPECT_NE(wing.GetSmoke(), nullptr);
    EXPECT_NE(tank.GetSmoke(), nullptr);
    // The fuel tank burns on until everything stops.
    for (int32_t frame = 0; frame < 300; ++frame)
        Update(handler, plane);
    EXPECT_FALSE(wing.IsActive());
    EXPECT_TRUE(tank.IsActive());
    handler->StopAllEffects(plane);
    EXPECT_FALSE(tank.IsActive());
    EXPECT_EQ(tank.GetFire(), nullptr);
}

TEST_F(PlaneEffectsTest, StopAllEffectsLeavesNothingThatCallsBack)
{
    gfxTrailManager_Startup();
    UseCollision({"Default"});
    aiAircraftEntity* plane = AddPlane();
    gfxPlaneEffectsHandler* handler = Start(plane);
    plane->GetPlaneInstance()->effectPoints[gfxPlaneEffectPoint_WingTip] = {At(1, 0, 0), At(-1, 0, 0)};
    plane->GetPlaneInstance()->effectPoints[gfxPlaneEffectPoint_SmokeTrail] = {At(0, 0, -2)};
    // Low health makes the cannon hit below start damage smoke besides its strike and the engine
    // explosion.
    plane->currentHealth = 10.0f;
    handler->OnDamageEffect(Hit(plane->GetId(), wsWeaponType_Cannon, 0, 0));
    handler->StartGroundCrash();
    handler->StartWaterCrash();
    handler->PlayDamageEvent(plane, 2, maVector3D(0.0f, 0.0f, 0.0f));
    handler->StartSmokeTrails(gfxLevelEffect_SmokeTrailRed, plane);
    handler->StartWingDetachExplosion(maVector3D(0.0f, 0.0f, 0.0f), plane);
    Update(handler, plane, 0x3, 0x0);
    EXPECT_GE(handler->GetLiveCount(), 9);

    // The pointers are collected before the stop, since the handler lets go of them there. The
    // instances are still read afterwards, to see whom they would call.
    std::vector<slEffectInstance*> held = {handler->GetDamageSmoke(), handler->GetGroundExplosion(),
                                           handler->GetWaterImpact(), handler->GetSmokeTrailEffect(0)};
    for (slEffectInstance* instance : handler->GetEngineEffects())
        held.push_back(instance);
    for (slEffectInstance* instance : handler->GetOneShots())
        held.push_back(instance);
    for (slEffectInstance* instance : held)
        ASSERT_NE(instance, nullptr);
    handler->StopAllEffects(plane);
    EXPECT_EQ(handler->GetLiveCount(), 0);
    // An effect that still had this handler would call it when it finishes, and the live count
    // would drop a second time. The cast compares the address of the handler's event interface,
    // which need not equal that of the handler.
    for (slEffectInstance* instance : held)
        EXPECT_NE(instance->GetHandler(), static_cast<slEffectEventHandler*>(handler));
    EXPECT_EQ(handler->CountStrikes(), 0);
    EXPECT_EQ(handler->GetTrail(0), nullptr);
    EXPECT_FALSE(handler->GetWingDetachExplosion(0).IsActive());
    // The effect system runs on: nothing reaches the handler any more.
    m_effects->UpdateSchedules(10.0f);
    EXPECT_EQ(handler->GetLiveCount(), 0);
    gfxPlaneEffectsListener::DestroyInstance();
    gfxTrailManager_Shutdown();
}

TEST_F(PlaneEffectsTest, TyreSmokeStopsOffTheGroundRestartsOnATouchDownAndIsReleasedAfterThreeSeconds)
{
    aiAircraftEntity* plane = AddPlane();
    gfxPlaneEffectsHandler* handler = Start(plane);
    // Four wheel points, but three smokes are expected from them below.
    plane->GetPlaneInstance()->effectPoints[gfxPlaneEffectPoint_Wheel] = {At(1, -1, 0), At(-1, -1, 0), At(0, -1, -5),
                                                                          At(0, 0, 0)};
    aiFlightPhysics* physics = Physics(plane);
    const float step = gfxPlaneEffectsHandler::ScaledStepOf(plane);
    // Sets the ground flag and the speed straight in the physics data and then runs some frames.
    // The narrowing cast fits the inverted mask to the 16-bit flags.
    auto roll = [&](bool ground, float speed, int32_t frames) {
        if (ground)
            physics->m_flightFlags |= aiFlightFlag_OnGround;
        else
            physics->m_flightFlags &= uint16_t(~aiFlightFlag_OnGround);
        physics->m_common.m_trajectory.m_speed = speed;
        for (int32_t i = 0; i < frames; ++i)
            Update(handler, plane);
    };
    roll(true, 20.0f, 1); // 20 is not above 20
    EXPECT_EQ(handler->GetTyreSmoke(0), nullptr);
    roll(true, 30.0f, 1);
    ASSERT_NE(handler->GetTyreSmoke(0), nullptr);
    EXPECT_NE(handler->GetTyreSmoke(2), nullptr);
    EXPECT_EQ(Started().size(), 3u);
    // Tyre smoke is not in the live count.
    EXPECT_EQ(handler->GetLiveCount(), 0);
    slEffectInstance* first = handler->GetTyreSmoke(0);
    roll(false, 30.0f, 10);
    // Off the ground the smoke is told to stop but is kept, which is what makes a restart of the
    // same instance possible.
    EXPECT_EQ(handler->GetTyreSmoke(0), first);
    EXPECT_NE(first->GetFlags() & slEffectInstanceFlag_Stopping, 0u);
    EXPECT_NEAR(handler->GetTyreSmokeTimer(), 10.0f * step, 1e-4f);
    // A touch-down within 3 s restarts the same smoke.
    roll(true, 30.0f, 1);
    EXPECT_EQ(handler->GetTyreSmoke(0), first);
    EXPECT_NE(first->GetFlags() & slEffectInstanceFlag_RestartRequested, 0u);
    EXPECT_EQ(handler->GetTyreSmokeTimer(), 0.0f);
    // No new name in the trace: the touch-down revived the old smoke and did not start another.
    EXPECT_EQ(Started().size(), 3u);
    // Slow on the ground, then gone after 3 s.
    roll(true, 15.0f, int32_t(3.0f / step));
    EXPECT_NE(handler->GetTyreSmoke(0), nullptr);
    roll(true, 15.0f, 2);
    EXPECT_EQ(handler->GetTyreSmoke(0), nullptr);
    EXPECT_EQ(handler->GetTyreSmoke(2), nullptr);
}

TEST_F(PlaneEffectsTest, SmokeLevelsOfTheEntitySideSelectTheirEffects)
{
    // Levels 1 to 3 follow the plane type, so level 2 gives a Flying Fortress the bomber smoke,
    // but 5 to 7 give the player's smokes to a bomber as well. Level 0 is accepted and means no
    // smoke; -1 and 8 are refused and start nothing.
    const struct
    {
        const char* plane;
        int32_t level;
        const char* smoke;
        bool accepted;
    } cases[] = {
        {"Spitfire", 1, "plane_death_light", true},
        {"Spitfire", 2, "plane_death_medium", true},
        {"Spitfire", 3, "plane_death_heavy", true},
        {"Spitfire", 4, "plane_death_smokeonly", true},
        {"Spitfire", 5, "playerplane_death_light", true},
        {"Spitfire", 7, "playerplane_death_heavy", true},
        {"FlyingFortress1", 2, "bomber_death_medium", true},
        {"FlyingFortress1", 6, "playerplane_death_medium", true},
        {"Spitfire", 0, nullptr, true},
        {"Spitfire", 8, nullptr, false},
        {"Spitfire", -1, nullptr, false},
    };
    for (const auto& c : cases)
    {
        Restart();
        m_type.name = c.plane;
        aiAircraftEntity* plane = AddPlane();
        gfxPlaneEffectsHandler* handler = Start(plane);
        EXPECT_EQ(handler->SetSmoke(c.level), c.accepted) << c.level;
        EXPECT_EQ(Started(), c.smoke != nullptr ? Names{c.smoke} : Names{}) << c.plane << " " << c.level;
        EXPECT_EQ(handler->GetDamageSmoke() != nullptr, c.smoke != nullptr);
        if (c.smoke != nullptr)
        {
            // Level 0 takes a running smoke away, and both ways of asking must then agree that
            // there is none.
            EXPECT_TRUE(handler->SetSmoke(0));
            EXPECT_EQ(handler->GetDamageSmoke(), nullptr);
            EXPECT_FALSE(handler->HasSmoke());
        }
    }
}

TEST_F(PlaneEffectsTest, ScheduleTextsStartTheirEffectOnlyWhenTheyNameOne)
{
    aiAircraftEntity* plane = AddPlane();
    gfxPlaneEffectsHandler* handler = Start(plane);
    handler->StartEngineExplosion(maVector3D(0.0f, 1.0f, 2.0f), plane);
    // The effect passed as the one raising the events; it has to be a live one that belongs to
    // this handler.
    slEffectInstance* raising = handler->GetEngineEffects()[0];
    Started().clear();
    // None of these starts an effect: the command without a name, with a blank and no name, with a
    // letter before it, and another word followed by the name of an effect.
    for (const char* text : {"StartEffect", "StartEffect ", "xStartEffect", "NoEffect plane_spray"})
    {
        slEffectScheduleEvent event;
        event.eventType = 2;
        event.eventString = crString(text);
        event.userValue = -1;
        event.time = 0.0f;
        handler->OnEffectEvent(raising, &event);
    }
    EXPECT_TRUE(Started().empty());
    EXPECT_EQ(handler->GetEngineEffects().size(), 1u);
}

TEST_F(PlaneEffectsTest, BomberExhaustsStartOnceOnHighAltitudeLevelsAndAnEngineHitSwapsOne)
{
    UseCollision({"Default"});
    m_type.name = "FLYINGFORTRESS1";
    aiAircraftEntity* plane = AddPlane();
    gfxPlaneEffectsHandler* handler = Start(plane);
    // Exhaust points beside the engine (0, 0.5, 3) and far from it.
    plane->GetPlaneInstance()->effectPoints[gfxPlaneEffectPoint_Exhaust] = {At(0, 0.5f, 3.5f), At(10, 0, 0)};
    Update(handler, plane);
    EXPECT_TRUE(Started().empty());
    // Until now the same frame started nothing; the flag alone makes the difference. TearDown
    // lowers it again.
    gfxEnvironmentHandOver::SetHighAltitudeLevel(true);
    Update(handler, plane);
    Update(handler, plane);
    // Two names for two exhaust points after two frames: the second frame did not start them
    // again.
    EXPECT_EQ(Started(), (Names{"PM_B17Exhaust", "PM_B17Exhaust"}));
    Started().clear();
    handler->OnDamageEffect(Hit(plane->GetId(), wsWeaponType_Rocket, 0, 0));
    EXPECT_EQ(Started(), (Names{"bomber_engineexplosion", "dead_b17exhaust"}));
    // Two exhausts and the explosion. The dead exhaust takes the place of the live one in the
    // list, so index 0 has changed and index 1 is as before.
    ASSERT_EQ(handler->GetEngineEffects().size(), 3u);
    EXPECT_STREQ(handler->GetEngineEffects()[0]->GetPrototype()->GetName(), "dead_b17exhaust");
    EXPECT_STREQ(handler->GetEngineEffects()[1]->GetPrototype()->GetName(), "PM_B17Exhaust");
}

// ---- The player's handler ----

TEST_F(PlaneEffectsTest, ThePlayersExhaustsStartOnceAtTheEngines)
{
    aiAircraftEntity* plane = AddPlane(aiEntityType_PlayerAircraft);
    auto* handler = Start<gfxPlayerPlaneEffectsHandler>(plane);
    plane->GetPlaneInstance()->effectPoints[gfxPlaneEffectPoint_Engine] = {At(1, 0, 2), At(-1, 0, 2)};
    // Run twice to show that running exhausts are not started again in the next frame.
    Update(handler, plane);
    Update(handler, plane);
    EXPECT_EQ(Started(), (Names{"plane_engineexhaust", "plane_engineexhaust"}));
    ASSERT_NE(handler->GetExhaust(1), nullptr);
    EXPECT_FLOAT_EQ(handler->GetExhaust(1)->localTransform.m[3][0], -1.0f);
    EXPECT_EQ(handler->GetExhaust(2), nullptr);
}

TEST_F(PlaneEffectsTest, TheBackfireTimerWaitsForTheRequestBitThenResets)
{
    aiAircraftEntity* plane = AddPlane(aiEntityType_PlayerAircraft);
    auto* handler = Start<gfxPlayerPlaneEffectsHandler>(plane);
    plane->GetPlaneInstance()->effectPoints[gfxPlaneEffectPoint_Engine] = {At(1, 0, 2)};
    // Uses up the one-time start of the exhaust, so that later frames can show the backfire alone.
    Update(handler, plane); // the exhaust
    Started().clear();
    const float step = gfxPlaneEffectsHandler::ScaledStepOf(plane);
    // A timer at or above 0 counts down by one step and then fires if it has gone below 0 and bit
    // 0x80 is set. Half a step with the request therefore fires within the frame, while 0.5 with
    // the request keeps counting.
    const struct
    {
        float timer;
        uint32_t controls;
        bool backfire;
    } cases[] = {
        {0.0f, 0x00, false},  // below 0 after this frame, but no request
        {-0.5f, 0x00, false}, // waits
        {-0.5f, 0x80, true},
        {0.5f, 0x80, false},  // still counting
        {step * 0.5f, 0x80, true},
    };
    for (const auto& c : cases)
    {
        handler->SetBackfireTimer(c.timer);
        Started().clear();
        Update(handler, plane, c.controls);
        EXPECT_EQ(!Started().empty(), c.backfire) << c.timer;
        if (c.backfire)
        {
            EXPECT_EQ(Started(), Names{"plane_enginebackfire"});
            // After a backfire the timer is set anew to somewhere from 1.25 to 2.25 seconds, so
            // the test checks the range and not one value.
            EXPECT_GE(handler->GetBackfireTimer(), 1.25f);
            EXPECT_LE(handler->GetBackfireTimer(), 2.25f);
        }
        else
        {
            // A timer already below 0 does not run on; it keeps its value until a request comes.
            EXPECT_FLOAT_EQ(handler->GetBackfireTimer(), c.timer >= 0.0f ? c.timer - step : c.timer);
        }
    }
}

TEST_F(PlaneEffectsTest, ThePlayersDamageSmokeStopsWhenHealthReturnsExactlyToALevel)
{
    // What counts is a change of health onto one of the levels. 50 reached from 40 stops the
    // smoke, 50 again does not, and 60 is no level. Going down from 75 to 25 stops it too, so the
    // direction is not looked at.
    const struct
    {
        float health;
        bool stopped;
    } cases[] = {
        {50.0f, true},  // LightDamageLevel 0.5
        {50.0f, false}, // unchanged
        {60.0f, false},
        {75.0f, true},  // VeryLightDamageLevel
        {25.0f, true},  // MediumDamageLevel
        {100.0f, true}, // NoDamageLevel
    };
    aiAircraftEntity* plane = AddPlane(aiEntityType_PlayerAircraft);
    auto* handler = Start<gfxPlayerPlaneEffectsHandler>(plane);
    // One frame at 40 gives the handler a previous health, so the first row counts as a change.
    plane->currentHealth = 40.0f;
    Update(handler, plane);
    for (const auto& c : cases)
    {
        // Rows that stopped the smoke leave none, so it is started again; rows that kept it carry
        // the same smoke over.
        if (handler->GetDamageSmoke() == nullptr)
            handler->SetDamageSmoke(gfxLevelEffect_PlayerPlaneDeathLight, maVector3D(0, 0, 0), plane);
        plane->currentHealth = c.health;
        Update(handler, plane);
        EXPECT_EQ(handler->GetDamageSmoke() == nullptr, c.stopped) << c.health;
    }
}

TEST_F(PlaneEffectsTest, ThePlayersGunsEjectShellsAndTrailUntilOverheated)
{
    aiAircraftEntity* plane = AddPlane(aiEntityType_PlayerAircraft);
    auto* handler = Start<gfxPlayerPlaneEffectsHandler>(plane);
    plane->GetPlaneInstance()->effectPoints[gfxPlaneEffectPoint_ShellEjection] = {At(1, 0, 0), At(-1, 0, 0)};
    evEvent_FiringStarted started;
    started.entityId = plane->GetId();
    started.weaponKind = wsWeaponType_MachineGun;
    handler->OnFiringStarted(started);
    // One ejection effect for each of the two ejection points.
    EXPECT_EQ(Started(), (Names{"Plane_ShellEjection", "Plane_ShellEjection"}));
    // Turret weapons and rockets eject nothing.
    Started().clear();
    // The same weapon kind as before, so it is the turret flag alone that keeps the shells from
    // coming.
    started.flags = aiFiringEvent_Turret;
    handler->OnFiringStarted(started);
    started.flags = 1;
    started.weaponKind = wsWeaponType_Rocket;
    handler->OnFiringStarted(started);
    EXPECT_TRUE(Started().empty());
    evEvent_FiringStopped stopped;
    stopped.entityId = plane->GetId();
    stopped.weaponKind = wsWeaponType_MachineGun;
    handler->OnFiringStopped(stopped);
    EXPECT_EQ(handler->GetShellEjection(0), nullptr);
    // Overheated guns stop them.
    started.weaponKind = wsWeaponType_Cannon;
    // The start event itself says that the guns are overheating, and then no shells are started
    // even though the weapon is one that ejects them.
    started.flags = 1 | aiFiringEvent_Overheating;
    handler->OnFiringStarted(started);
    EXPECT_TRUE(Started().empty());
    // Two effect bits are set at the end, although the last start put out no shells.
    EXPECT_EQ(handler->GetEffectBits(), 0x3u);
}
TEST(PlaneEffectsOverheat, BurstsPickTheFlareAndCategoryByWeaponSet)
{
    constexpr uint32_t guns = gfxPlaneEffectsBit_GunsOverheated, jazz = gfxPlaneEffectsBit_JazzOverheated;
    // Set 0 takes the guns' flare when the guns are hot, with category 1 for cannon and 0 for
    // machine guns and Jazz guns. Set 1 needs hot Jazz guns and then gives category 7 for guns and
    // cannon alike. With both hot the set decides, and rockets get no burst.
    const struct
    {
        uint32_t bits;
        int32_t kind;
        int32_t set;
        gfxOverheatBurstFlare flare;
        int32_t category;
    } cases[] = {
        {guns, wsWeaponType_MachineGun, 0, gfxOverheatBurst_Guns, 0},
        {guns, wsWeaponType_Cannon, 0, gfxOverheatBurst_Guns, 1},
        {guns, wsWeaponType_Jazz, 0, gfxOverheatBurst_Guns, 0},
        {guns, wsWeaponType_MachineGun, 1, gfxOverheatBurst_None, -1}, // set 1 needs hot Jazz guns
        {jazz, wsWeaponType_Jazz, 1, gfxOverheatBurst_Jazz, 7},
        {jazz, wsWeaponType_MachineGun, 1, gfxOverheatBurst_Jazz, 7},
        {jazz, wsWeaponType_Cannon, 0, gfxOverheatBurst_None, -1},
        {guns | jazz, wsWeaponType_Cannon, 1, gfxOverheatBurst_Jazz, 7},
        {guns | jazz, wsWeaponType_Rocket, 0, gfxOverheatBurst_None, -1},
        {0, wsWeaponType_MachineGun, 0, gfxOverheatBurst_None, -1},
        {gfxPlaneEffectsBit_Firing, wsWeaponType_Cannon, 0, gfxOverheatBurst_None, -1},
    };
    for (const auto& c : cases)
    {
        const gfxOverheatBurst burst = gfxPlaneEffects_OverheatBurst(c.bits, c.kind, c.set);
        EXPECT_EQ(burst.flare, c.flare) << c.bits << " " << c.kind << " " << c.set;
        EXPECT_EQ(burst.category, c.category) << c.bits << " " << c.kind << " " << c.set;
    }
}

TEST_F(PlaneEffectsTest, ThePlayerSpraysLowOverWater)
{
    m_database.Create<cnCollisionSettings>("cnCollisionSettings", "CollisionSettings", "global/ai");
    // The water has to be set on the collision manager before the aircraft flies over it. The
    // manager is given a pointer to the local water, so it is destroyed before the test returns.
    cnCollisionManager::CreateInstance();
    gfxLevelWater water;
    water.SetSea(true, 495.0f);
    cnCollisionManager::GetInstance()->SetupWater(&water);
    UseCollision({"Default"});
    aiAircraftEntity* plane = AddPlane(aiEntityType_PlayerAircraft);
    auto* handler = Start<gfxPlayerPlaneEffectsHandler>(plane);
    // The sea lies at 495. Heights 500 and 502 share one spray, 700 is too high and ends it, 496
    // starts a second one, and 490 is below the surface and ends that.
    const struct
    {
        float height;
        bool spray;
    } steps[] = {{500.0f, true}, {502.0f, true}, {700.0f, false}, {496.0f, true}, {490.0f, false}};
    for (const auto& step : steps)
    {
        plane->SetPosition(maVector3D(0.0f, step.height, 0.0f), true);
        Update(handler, plane);
        EXPECT_EQ(handler->GetWaterSpray() != nullptr, step.spray) << step.height;
        // The world height less the local offset has to be 495 at 500, 502 and 496 alike: the
        // spray follows the water and not the aircraft.
        if (step.spray)
        {
            // On the water surface, raised by the model's height plus 5.
            EXPECT_FLOAT_EQ(handler->GetWaterSpray()->worldTransform.m[3][1] -
                                handler->GetWaterSpray()->localTransform.m[3][1],
                            495.0f)
                << step.height;
        }
    }
    // Two starts for three rows with spray, since it ran on from the first row to the second.
    EXPECT_EQ(Started(), (Names{"plane_spray", "plane_spray"}));
    // The handlers go first, then the manager with the aircraft, and the collision manager last,
    // as the others were built on it.
    gfxPlaneEffectsListener::DestroyInstance();
    m_manager.reset();
    cnCollisionManager::DestroyInstance();
}
} // namespace
