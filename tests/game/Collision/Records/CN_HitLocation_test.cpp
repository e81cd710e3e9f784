/*
 * Checks how a hit location goes from authored data to a shape that takes damage and shows it.
 * Binding a template combines its fields with an engine node, a hit box, a plane actor and a
 * prototype, and works out the matrix, the query key, the part class, the death and the node
 * tables. A cnHitLocation is then built on the bound template and keeps the changing health and
 * state flags, which it passes on to the plane instance registered for its entity. Since the
 * derived values come from the bind, a test that alters such a field binds again before looking.
 * The instance registry and the ace-kill manager are shared by the whole process, so the fixture
 * clears both after each test.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/World/AI_Entity.h"
#include "AI/Events/EV_DamageEvents.h"
#include "CN_RecordsTestSupport.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Collision/CN_HitLocation.h"
#include "Collision/CN_PlaneChunkSpec.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "PHY_Actor.h"
#include "PHY_CollisionModelPrototype.h"

namespace
{
// Allows 1e-4, since the positions compared here are around 10 and have passed through a matrix
// product.
void HitLocationExpectNear(const maVector3D& a, const maVector3D& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// The offset ends up in row 3 of the matrix, which is why the tests read m[3][0] to m[3][2] for x,
// y and z.
maMatrix4x4 Translation(float x, float y, float z)
{
    maMatrix4x4 m;
    maMatrix4x4_MakeTranslation(&m, maVector3D(x, y, z));
    return m;
}
}  // namespace

// A plane actor with render nodes, a node of the engine prototype with one hit box 2 x 4 x 6
// at (1, 0, 0) in a node at (0, 10, 0), and a prototype with the deaths "Unknown" and "Explode".
class cnHitLocationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        node.name = crString("wing_node");
        node.transform = Translation(0.0f, 10.0f, 0.0f);
        box.name = crString("COL_LeftWingTip");
        box.transform = Translation(1.0f, 0.0f, 0.0f);
        box.localMin = maVector3D(-1.0f, -2.0f, -3.0f);
        box.localMax = maVector3D(1.0f, 2.0f, 3.0f);
        // The filler takes index 0 in every level, so wing_l gets index 1. A table entry left at 0
        // by mistake can then not pass for a found node.
        for (int32_t lod = 0; lod < 4; ++lod)
        {
            actor.AddNode(0, lod, "filler");
            actor.AddNode(0, lod, "wing_l");
        }
        actor.AddNode(0, 0, "aileron_l");  // in level 0 only
        // Takes the next free index of level 0, which is 3 after filler, wing_l and aileron_l. The
        // visual tests below use that number.
        actor.AddAceKillTargetNode(0, 0, "fuel_tank");
        cnHitLocationDeath explode;
        explode.Name = crString("Explode");
        prototype.HitLocationDeaths = {cnHitLocationDeath(), explode};

        hitLocationTemplate.LocationName = crString("COL_LeftWingTip");
        hitLocationTemplate.SetName("LeftWing");
        hitLocationTemplate.MaxHealth = 100.0f;
        // Both thresholds are fractions of full health: with 100 points, panel damage starts at 50
        // and detaching at 25.
        hitLocationTemplate.PanelDamageThreshold = 0.5f;
        hitLocationTemplate.DetachChunkThreshold = 0.25f;
    }
    // The registry holds a pointer to an instance that dies with the fixture, and the manager
    // would keep its enabled types, so either would leak into the next test.
    void TearDown() override
    {
        gfxSwarmInstance_ClearAll();
        aiAceKillZoneManager::DestroyInstance();
    }

    // Binds with the template's current fields and can be called repeatedly. The template keeps
    // pointers to the node and the box, so they have to outlive the binding.
    void Bind() { hitLocationTemplate.Bind(&node, &box, &actor, &prototype, 0); }

    // Members are destroyed in reverse order, so the template, declared last, goes before the
    // node, box, actor and prototype that it was bound to.
    phyCollisionModelNode node;
    phyHitBox box;
    gfxSwarmActorPlane actor{"Spitfire"};
    cnCollisionModelPrototype prototype;
    cnHitLocationTemplate hitLocationTemplate;
};

TEST_F(cnHitLocationTest, BindPlacesTheBoxAndFindsCentreAndRadius)
{
    Bind();
    EXPECT_EQ(hitLocationTemplate.GetNode(), &node);
    EXPECT_EQ(hitLocationTemplate.GetHitBox(), &box);
    maVector3D translation;
    maMatrix4x4_GetTranslation(&translation, hitLocationTemplate.GetLocalMatrix());
    // The box's offset (1, 0, 0) and its node's offset (0, 10, 0) add up, which places the box in
    // the model's frame.
    HitLocationExpectNear(translation, maVector3D(1.0f, 10.0f, 0.0f));
    HitLocationExpectNear(hitLocationTemplate.GetCentre(), maVector3D(1.0f, 10.0f, 0.0f));
    // Half the diagonal of the box, the smallest sphere around its centre that holds every corner:
    // the root of 4 + 16 + 36 is about 7.48, which gives about 3.74.
    EXPECT_NEAR(hitLocationTemplate.GetRadius(), std::sqrt(4.0f + 16.0f + 36.0f) * 0.5f, 1e-5f);
    EXPECT_EQ(hitLocationTemplate.GetTurretIndex(), -1);

    // Rebinding to another node overwrites the matrix.
    node.transform = Translation(0.0f, 0.0f, 5.0f);
    Bind();
    maMatrix4x4_GetTranslation(&translation, hitLocationTemplate.GetLocalMatrix());
    HitLocationExpectNear(translation, maVector3D(1.0f, 0.0f, 5.0f));

    // The hit location is a box with that matrix and the box's side lengths.
    cnHitLocation location(&hitLocationTemplate);
    const phyShapeBox::Descriptor descriptor = location.GetBoxDescriptor();
    // Extents are whole side lengths, so -1 to 1 becomes 2. Code that expects half sizes would get
    // a box twice as large in each direction.
    HitLocationExpectNear(descriptor.extents, maVector3D(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(descriptor.transform.m[3][2], 5.0f);
    EXPECT_EQ(location.GetLocalTransform().m[3][0], 1.0f);
    EXPECT_EQ(location.GetShapeType(), phyShapeType_Box);

    hitLocationTemplate.ReleaseBinding();
    EXPECT_EQ(hitLocationTemplate.GetHitBox(), nullptr);
    EXPECT_EQ(hitLocationTemplate.GetNodeCount(), 0);
    EXPECT_EQ(hitLocationTemplate.GetLocalMatrix().m[3][2], 0.0f);
}

// The key is the UserType, with one exception: UserType 1 without a target type gives key 0. Key 1
// is what marks an ace-kill target, so a box that names no target must not carry it.
TEST_F(cnHitLocationTest, QueryKeyFollowsUserTypeUnlessATargetHasNoType)
{
    struct Case
    {
        uint32_t userType;
        cnAKZTargetType targetType;
        uint32_t key;
    };
    const Case cases[] = {
        {1, cnAKZTargetType_None, 0},    {1, cnAKZTargetType_Cockpit, 1}, {0, cnAKZTargetType_LeftWing, 0},
        {2, cnAKZTargetType_None, 2},    {3, cnAKZTargetType_Engine, 3},
    };
    for (const Case& c : cases)
    {
        // A value that no case expects, so a key of 0 has to be written by the bind and can't be
        // left over from the case before.
        box.queryKey = 99;
        hitLocationTemplate.UserType = c.userType;
        hitLocationTemplate.AKZTargetType = c.targetType;
        Bind();
        EXPECT_EQ(box.queryKey, c.key) << c.userType << " " << c.targetType;
    }
}

// The class is found by looking for parts of the name in a fixed order and taking the first match:
// WingTip gives 0, Rudder or HoriStab 1, WingBase or WingMid 2, Fuselage 4, and anything else 7.
// "RudderWingBase" contains two of these and gets 1, because Rudder is tried first.
TEST_F(cnHitLocationTest, PartClassComesFromTheLocationNameInOrder)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"COL_LeftWingTip", 0}, {"Rudder", 1},         {"COL_HoriStabL", 1}, {"WingBaseR", 2},
        {"WingMid_L", 2},       {"Fuselage_Front", 4}, {"Engine1", 7},       {"", 7},
        // Earlier tests win.
        {"FuselageWingTip", 0}, {"RudderWingBase", 1}, {"WingMidFuselage", 2},
        // Case counts.
        {"wingtip", 7},
    };
    for (const auto& [name, partClass] : cases)
    {
        hitLocationTemplate.LocationName = crString(name);
        Bind();
        EXPECT_EQ(hitLocationTemplate.GetPartClass(), partClass) << name;
        // The free function has to agree with the value stored by the bind, for the same text.
        EXPECT_EQ(cnHitLocation_GetPartClass(name), partClass) << name;
    }
}

TEST_F(cnHitLocationTest, DeathComesFromTheNameWithoutRegardToCase)
{
    hitLocationTemplate.DeathbehaviourName = crString("EXPLODE");
    Bind();
    EXPECT_EQ(hitLocationTemplate.GetDeathIndex(), 1);
    EXPECT_EQ(hitLocationTemplate.GetDeath(), &prototype.HitLocationDeaths[1]);

    // Capturing starts after the successful bind, so the message found below belongs to the name
    // that can't be resolved.
    twLogCapture log;
    hitLocationTemplate.DeathbehaviourName = crString("Fizzle");
    Bind();
    // An unknown name is logged and falls back to the first death, so the location still has a
    // usable record.
    EXPECT_EQ(hitLocationTemplate.GetDeathIndex(), 0);
    EXPECT_EQ(hitLocationTemplate.GetDeath(), &prototype.HitLocationDeaths[0]);
    EXPECT_NE(log.Text().find("Couldn't resolve death behaviour name 'Fizzle' for hit location"), std::string::npos);

    // Without a prototype: death 0 and no death record.
    hitLocationTemplate.Bind(&node, &box, &actor, nullptr, 0);
    // The index is 0 here as well, exactly as after a failed lookup. With no prototype there is no
    // record behind it, so code has to test GetDeath for null and not rely on the index.
    EXPECT_EQ(hitLocationTemplate.GetDeathIndex(), 0);
    EXPECT_EQ(hitLocationTemplate.GetDeath(), nullptr);
}

// Each name gets one node index per level of detail. A node may be absent from the lower-detail
// levels without a message, but its absence from level 0 is logged.
TEST_F(cnHitLocationTest, NodeTablesReportOnlyMissingLevelZeroNodes)
{
    hitLocationTemplate.HitLocationNames = {crString("wing_l"), crString("aileron_l"), crString("flap_l")};
    hitLocationTemplate.AceKillTargetNames = {crString("fuel_tank"), crString("wing_l")};
    twLogCapture log;
    Bind();
    ASSERT_EQ(hitLocationTemplate.GetNodeCount(), 3);
    const cnHitLocationNode* wing = hitLocationTemplate.GetNodeEntry(0);
    EXPECT_STREQ(wing->name.c_str(), "wing_l");
    for (int32_t lod = 0; lod < 4; ++lod)
        EXPECT_EQ(wing->lodNodes[lod], 1u);
    const cnHitLocationNode* aileron = hitLocationTemplate.GetNodeEntry(1);
    EXPECT_EQ(aileron->lodNodes[0], 2u);
    // 0xFFFF marks a level without the node. It has to be tested for before use as an index, and
    // it differs from the -1 that chunk specs use for the same purpose.
    EXPECT_EQ(aileron->lodNodes[1], 0xFFFFu);
    EXPECT_EQ(hitLocationTemplate.GetNodeEntry(2)->lodNodes[0], 0xFFFFu);
    EXPECT_EQ(hitLocationTemplate.GetNodeEntry(3), nullptr);
    // Only flap_l is missing in level 0, and only it is reported.
    const std::string text = log.Text();
    EXPECT_NE(text.find("[Spitfire] Failed to find node [flap_l] for HitLocation [LeftWing] in LOD [0]"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("aileron_l"), std::string::npos);
    // flap_l is missing from all four levels and still gives a single message, because levels 1 to
    // 3 are not reported.
    EXPECT_EQ(twCountOf(text, "Failed to find node"), 1);

    // Ace-kill targets come from the target lookup, silently.
    ASSERT_EQ(hitLocationTemplate.GetAceKillTargetNodeCount(), 2);
    EXPECT_EQ(hitLocationTemplate.GetAceKillTargetNodeEntry(0)->lodNodes[0], 3u);
    // wing_l exists as an ordinary node but was not added as a target, so the two kinds of node
    // are looked up separately.
    EXPECT_EQ(hitLocationTemplate.GetAceKillTargetNodeEntry(1)->lodNodes[0], 0xFFFFu);

    // Without a plane actor every node is missing, reported with the stand-in name.
    log.Take();
    hitLocationTemplate.Bind(&node, &box, nullptr, &prototype, 0);
    EXPECT_EQ(hitLocationTemplate.GetNodeEntry(0)->lodNodes[0], 0xFFFFu);
    EXPECT_NE(log.Text().find("[NOT A gfxSwarmActorPlane!] Failed to find node [wing_l] for HitLocation [LeftWing] "
                              "in LOD [0]"),
              std::string::npos);
}

// Removes one condition after another. The template needs an existing manager, a box with key 1
// and an enabled target type; the location adds that it must not be broken.
TEST_F(cnHitLocationTest, AceKillTargetsNeedTheManagerKeyOneAndAnEnabledType)
{
    hitLocationTemplate.UserType = 1;
    hitLocationTemplate.AKZTargetType = cnAKZTargetType_FuelTank;
    // UserType 1 together with a target type is what gives the box key 1 in this bind.
    Bind();
    cnHitLocation location(&hitLocationTemplate);
    EXPECT_FALSE(hitLocationTemplate.IsAceKillTarget());  // no manager
    aiAceKillZoneManager* manager = aiAceKillZoneManager::CreateInstance();
    EXPECT_FALSE(hitLocationTemplate.IsAceKillTarget());  // type not enabled
    manager->SetTargetTypeEnabled(cnAKZTargetType_FuelTank, true);
    EXPECT_TRUE(hitLocationTemplate.IsAceKillTarget());
    EXPECT_TRUE(location.IsAceKillTarget());
    location.SetStateFlag(cnHitLocationState_Broken);
    EXPECT_FALSE(location.IsAceKillTarget());
    manager->SetTargetTypeEnabled(cnAKZTargetType_FuelTank, false);
    EXPECT_FALSE(hitLocationTemplate.IsAceKillTarget());
    // A box of another key is no target.
    manager->SetAllTargetTypesEnabled(true);
    hitLocationTemplate.UserType = 2;
    Bind();
    EXPECT_FALSE(hitLocationTemplate.IsAceKillTarget());
    // Holds right after all types were enabled: None stands for having no target and can't be
    // switched on.
    EXPECT_FALSE(manager->IsTargetTypeEnabled(cnAKZTargetType_None));
}

// Traces ray starts from the world into the frame in which the zones are defined: the model's
// position is taken off, the scale divided out, and then the location's own offset removed.
TEST_F(cnHitLocationTest, OcclusionZonesHideRayStartsInTheLocationsFrame)
{
    cnAceKillOcclusionZone zone;
    zone.Faces = 2;  // +y of the box
    zone.Angles = maVector4D(30.0f, 30.0f, 30.0f, 30.0f);
    hitLocationTemplate.AceKillOcclusionZones.push_back(zone);
    Bind();  // the zones' planes are built by the bind
    cnHitLocation location(&hitLocationTemplate);
    // The location sits at (1, 10, 0) in the model; the model at (100, 0, 0), scale 2.
    const maMatrix4x4 world = Translation(100.0f, 0.0f, 0.0f);
    // (102, 60, 0) less the model's position is (2, 60, 0), halved (1, 30, 0), and less the
    // location's offset (0, 20, 0). That is straight along +y, inside the zone. Leaving out the
    // scale would give a different point.
    EXPECT_TRUE(location.IsRayStartOccluded(maVector3D(102.0f, 60.0f, 0.0f), world, 2.0f));
    EXPECT_FALSE(location.IsRayStartOccluded(maVector3D(102.0f, -60.0f, 0.0f), world, 2.0f));
    // Comes out as (29, 1, 0) in the location's frame, almost at right angles to +y and far
    // outside the 30-degree opening.
    EXPECT_FALSE(location.IsRayStartOccluded(maVector3D(160.0f, 22.0f, 0.0f), world, 2.0f));
    // Takes a point already in the location's frame. A sideways step of 1 at a depth of 5 is about
    // 11 degrees off the axis, well within 30.
    EXPECT_TRUE(hitLocationTemplate.IsPointOccluded(maVector3D(0.0f, 5.0f, 1.0f)));

    // Without zones nothing is occluded.
    cnHitLocationTemplate bare;
    bare.Bind(&node, &box, &actor, &prototype, 0);
    cnHitLocation open(&bare);
    // The same ray start was occluded above, so the different answer comes from the missing zones
    // and not from the position.
    EXPECT_FALSE(open.IsRayStartOccluded(maVector3D(102.0f, 60.0f, 0.0f), world, 2.0f));
}

// Adds what damage needs: an actor that owns the location, an entity and a plane instance. The id
// 42 links the owner, the damage event and the registered instance, so it has to be the same in
// all three places.
class cnHitLocationDamageTest : public cnHitLocationTest
{
protected:
    // The names and crew lists are filled in before Bind, because the bind turns the names into
    // node tables. The location is created from the bound template after that, and its health is
    // set last.
    void SetUp() override
    {
        cnHitLocationTest::SetUp();
        hitLocationTemplate.HitLocationNames = {crString("wing_l")};
        hitLocationTemplate.AceKillTargetNames = {crString("fuel_tank")};
        hitLocationTemplate.AceKillTargetPilots = {1};
        hitLocationTemplate.AceKillTargetGunners = {0, 2};
        Bind();
        location = std::make_unique<cnHitLocation>(&hitLocationTemplate);
        location->SetEntityHealth(100.0f, 100.0f);
        owner.userId = 42;
        owner.AddShape(location.get(), false);
        entity.type = aiEntityType_ComplexAIAircraft;
        entity.currentType = aiEntityType_ComplexAIAircraft;
        gfxSwarmInstance_SetForEntity(42, &instance);
    }

    // Fills pair 2 of the event and leaves the others as constructed, so the pair index passed to
    // TakeDamage decides whether any damage arrives.
    evEvent_DamageEffect Damage(float amount, uint32_t flags)
    {
        evEvent_DamageEffect damage(7, 42, amount);
        damage.m_hitLocations[2] = 0;
        damage.m_hitLocationDamages[2] = amount;
        damage.m_flags = flags;
        return damage;
    }

    phyActor owner;
    aiEntity entity;
    gfxSwarmPlaneInstance instance;
    std::unique_ptr<cnHitLocation> location;
};

TEST_F(cnHitLocationDamageTest, DamageLowersBothHealthsAndFloorsThemAtZero)
{
    EXPECT_EQ(location->GetTemplateHealth(), 100.0f);
    // The last argument scales the damage: 10 times 1.5 takes off 15 and leaves 85 in both
    // counters.
    location->TakeDamage(&entity, Damage(10.0f, 0), 2, 1.5f);
    EXPECT_EQ(location->GetTemplateHealth(), 85.0f);
    EXPECT_EQ(location->GetHealth(), 85.0f);
    EXPECT_EQ(location->GetMaxHealth(), 100.0f);
    // Another pair carries nothing; a pair out of range is ignored.
    location->TakeDamage(&entity, Damage(10.0f, 0), 3, 1.0f);
    // Pairs 8 and -1 lie outside the event's arrays, so they must be turned away before anything
    // is read from them.
    EXPECT_FALSE(location->TakeDamage(&entity, Damage(10.0f, 0), 8, 1.0f));
    EXPECT_FALSE(location->TakeDamage(&entity, Damage(10.0f, 0), -1, 1.0f));
    EXPECT_EQ(location->GetHealth(), 85.0f);
    location->TakeDamage(&entity, Damage(500.0f, evDamageFlags_GroundImpact), 2, 1.0f);
    EXPECT_EQ(location->GetTemplateHealth(), 0.0f);
    EXPECT_EQ(location->GetHealth(), 0.0f);

    location->Reset();
    EXPECT_EQ(location->GetTemplateHealth(), 100.0f);
    EXPECT_EQ(location->GetState(), 0);
    // The fraction refers to the maximum of 100 and gives 25, whereas SetHealth below takes points
    // directly. Both carry the template health along with them.
    location->SetHealthFraction(0.25f, &entity, false);
    EXPECT_EQ(location->GetTemplateHealth(), 25.0f);
    location->SetHealth(60.0f, &entity);
    EXPECT_EQ(location->GetTemplateHealth(), 60.0f);
}

TEST_F(cnHitLocationDamageTest, PanelDamageSetsAndClearsAtItsThreshold)
{
    // Leaves 51, just above the threshold of 50, so a comparison that triggered too early would
    // show here.
    location->ApplyDamage(&entity, 49.0f, false);
    EXPECT_EQ(location->GetState() & cnHitLocationState_PanelDamage, 0);
    const int32_t calls = instance.GetNodeCallCount();
    location->ApplyDamage(&entity, 1.0f, false);  // 50: at the threshold
    EXPECT_NE(location->GetState() & cnHitLocationState_PanelDamage, 0);
    EXPECT_EQ(location->GetDamageState(), 1);
    // The renderer was told: every level of the location's node shows damage state 1.
    for (int32_t lod = 0; lod < 4; ++lod)
        EXPECT_EQ(instance.GetNodeDamageState(lod, 1), 1);
    EXPECT_GT(instance.GetNodeCallCount(), calls);
    // Further damage changes nothing more.
    const int32_t after = instance.GetNodeCallCount();
    location->ApplyDamage(&entity, 5.0f, false);
    // The flag was already set, so health falling from 50 to 45 makes no further calls to the
    // instance.
    EXPECT_EQ(instance.GetNodeCallCount(), after);

    // Health rising above the threshold clears it.
    location->SetEntityHealth(80.0f, 100.0f);
    // 45 is the health before the change: 100 less 49, 1 and 5. With 80 now set, health has risen
    // through the threshold of 50, which is what clears the flag.
    location->OnHealthChanged(45.0f, &entity, true, false);
    EXPECT_EQ(location->GetState() & cnHitLocationState_PanelDamage, 0);
    EXPECT_EQ(instance.GetNodeDamageState(0, 1), 0);
}

// ApplyDamage answers whether this hit took the health to or below the detach threshold. It is
// true for the hit that crosses and false for later ones, so a caller can act on it once.
TEST_F(cnHitLocationDamageTest, TheDetachTestAndThePlayersAircraft)
{
    // Crossing the detach threshold (25) answers true without chunks to detach.
    EXPECT_FALSE(location->ApplyDamage(&entity, 70.0f, false));  // 30
    EXPECT_TRUE(location->ApplyDamage(&entity, 5.0f, false));    // 25: crossed
    EXPECT_FALSE(location->ApplyDamage(&entity, 5.0f, false));   // already below

    // With chunks to detach the answer is the detach's (none come off here).
    hitLocationTemplate.DetachChunkType = 0x1;
    // Raised to 30 again so that the next hit of 10 crosses 25 once more; without this no later
    // hit could count as a crossing.
    location->SetEntityHealth(30.0f, 100.0f);
    EXPECT_FALSE(location->ApplyDamage(&entity, 10.0f, false));
    // Wingmen and the player's aircraft never detach through this path: the crossing answers.
    entity.m_stateFlags |= aiEntityFlag_Wingman;
    location->SetEntityHealth(30.0f, 100.0f);
    EXPECT_TRUE(location->ApplyDamage(&entity, 10.0f, false));
    entity.m_stateFlags = 0;

    // The player's aircraft stops after the detach test: no panel damage.
    entity.type = aiEntityType_PlayerAircraft;
    entity.currentType = aiEntityType_PlayerAircraft;
    // The earlier hits set the panel flag. It has to be cleared here, or its absence below would
    // say nothing about the player's aircraft.
    location->Reset();
    location->SetEntityHealth(30.0f, 100.0f);
    EXPECT_TRUE(location->ApplyDamage(&entity, 10.0f, false));
    EXPECT_EQ(location->GetState() & cnHitLocationState_PanelDamage, 0);
    // The health itself still drops. At 20 of 100 another aircraft would have panel damage, so the
    // missing flag comes from the aircraft's type.
    EXPECT_EQ(location->GetHealth(), 20.0f);
}

TEST_F(cnHitLocationDamageTest, DamageStatesAndVariantsReachThePlaneInstance)
{
    struct Case
    {
        uint8_t state;
        int32_t damageState;
        int32_t variant;
    };
    // Read from the cases, 0x01 or 0x10 gives damage state 1 and wins over 0x02, which gives 2 on
    // its own. 0x04 selects variant 1 unless 0x08 is set as well. The two results are independent:
    // 0x06 gives state 2 and variant 1.
    const Case cases[] = {
        {0x00, 0, 0}, {0x01, 1, 0}, {0x10, 1, 0}, {0x02, 2, 0}, {0x03, 1, 0},
        {0x04, 0, 1}, {0x0C, 0, 0}, {0x06, 2, 1}, {0x12, 1, 0},
    };
    for (const Case& c : cases)
    {
        location->Reset();
        // Walks the five flags from 0x01 to 0x10 and sets them one per call, so each state is
        // reached in steps, as in play.
        for (uint8_t bit = 1; bit != 0x20; bit = uint8_t(bit << 1))
        {
            if ((c.state & bit) != 0)
                location->SetStateFlag(bit);
        }
        EXPECT_EQ(location->GetState(), c.state);
        EXPECT_EQ(location->GetDamageState(), c.damageState) << int(c.state);
        // Called explicitly because the case without flags sets nothing and would otherwise not
        // refresh the instance after the reset.
        location->UpdateVisuals(42);
        EXPECT_EQ(instance.GetNodeDamageState(3, 1), c.damageState) << int(c.state);
        // The ace-kill target's level-0 node and the listed crew take the variant.
        EXPECT_EQ(instance.GetNodeVariant(0, 3), c.variant) << int(c.state);
        EXPECT_EQ(instance.GetPilotVariant(1), c.variant);
        EXPECT_EQ(instance.GetGunnerVariant(2), c.variant);
        // Pilot 0 isn't in the template's list and keeps -1, the value of something that was not
        // given a variant. A listed crew member gets at least 0.
        EXPECT_EQ(instance.GetPilotVariant(0), -1);
    }
    // Setting a flag it has, or clearing one it lacks, does not refresh.
    location->Reset();
    location->SetStateFlag(cnHitLocationState_Damaged);
    // Counted after the flag is set, so the comparison below covers just the two calls that change
    // nothing.
    const int32_t calls = instance.GetNodeCallCount();
    location->SetStateFlag(cnHitLocationState_Damaged);
    location->ClearStateFlag(cnHitLocationState_HeavilyDamaged);
    EXPECT_EQ(instance.GetNodeCallCount(), calls);
    location->ClearStateFlag(cnHitLocationState_Damaged);
    EXPECT_GT(instance.GetNodeCallCount(), calls);

    // Entities without an instance, and ground entities' plain instances, get what they have.
    location->UpdateVisuals(43);
    gfxSwarmInstance ground;
    gfxSwarmInstance_SetForEntity(43, &ground);
    location->SetStateFlag(cnHitLocationState_Variant);
    location->UpdateVisuals(43);
    EXPECT_EQ(ground.GetNodeDamageState(0, 1), 0);
    // A plain instance doesn't take variants: the flag is set, yet the value stays at -1. Its
    // damage state is 0 because this flag has no part in that.
    EXPECT_EQ(ground.GetNodeVariant(0, 3), -1);
}

// Binding a chunk spec resolves its node names per level of detail, moves each node's matrix to
// the centre of mass and rewrites the axes in place. It needs neither a manager nor a registered
// instance, so there is no fixture.
TEST(cnPlaneChunkSpecTest, BindResolvesNodesAndNormalisesTheAxes)
{
    gfxSwarmActorPlane actor("Bf109");
    maMatrix4x4 matrix = maMatrix4x4_Identity;
    matrix.m[3][0] = 4.0f;
    matrix.m[3][1] = 1.0f;
    // Pushes tail to index 1 in level 0, while in level 1 it is alone at index 0. Each level
    // therefore has to be searched separately.
    actor.AddNode(0, 0, "other");
    actor.AddNode(0, 0, "tail", matrix);
    actor.AddNode(0, 1, "tail");
    cnPlaneChunkSpec spec;
    spec.SetName("TailChunk");
    spec.ChunkNodeNames = {crString("tail"), crString("rudder")};
    spec.CentreOfMass = maVector3D(1.0f, 0.0f, 0.0f);
    spec.DangleAxisOfRotation = maVector3D(0.0f, 3.0f, 4.0f);
    // Far too short to be a meaningful direction, yet it must still come out with unit length and
    // not as zero or an invalid number.
    spec.DangleAxisOfRotationSecondary = maVector3D(1e-8f, 0.0f, 0.0f);
    twLogCapture log;
    spec.Bind(&actor);
    EXPECT_EQ(spec.GetBoundActor(), &actor);
    ASSERT_EQ(spec.GetChunkNodeCount(), 2);
    const cnPlaneChunkNode* tail = spec.GetChunkNode(0);
    EXPECT_EQ(tail->lodNodes[0], 1);
    EXPECT_EQ(tail->lodNodes[1], 0);
    EXPECT_EQ(tail->lodNodes[2], -1);
    // The node sits at x = 4 and the centre of mass at x = 1, so the stored matrix holds the
    // offset of 3 between them; y has nothing taken off and stays 1.
    EXPECT_EQ(tail->matrix.m[3][0], 3.0f);
    EXPECT_EQ(tail->matrix.m[3][1], 1.0f);
    EXPECT_EQ(spec.GetChunkNode(1)->lodNodes[0], -1);
    EXPECT_EQ(spec.GetChunkNode(2), nullptr);
    EXPECT_NE(log.Text().find("[Bf109] Failed to find node [rudder] for ChunkNode [TailChunk] in LOD [0]"),
              std::string::npos);
    // The axis (0, 3, 4) has length 5, which gives 0.6 and 0.8. The authored field itself is
    // overwritten, so its original length is gone after the bind.
    HitLocationExpectNear(spec.DangleAxisOfRotation, maVector3D(0.0f, 0.6f, 0.8f));
    HitLocationExpectNear(spec.DangleAxisOfRotationSecondary, maVector3D(1.0f, 0.0f, 0.0f));

    // Binding again rebuilds the records.
    spec.ChunkNodeNames = {crString("other")};
    spec.Bind(&actor);
    // One record and not three: the records of the earlier bind are replaced, not added to.
    ASSERT_EQ(spec.GetChunkNodeCount(), 1);
    EXPECT_EQ(spec.GetChunkNode(0)->lodNodes[0], 0);
    spec.ChunkNodeNames.clear();
    // A null actor is accepted. With no names left this also empties the table and drops the
    // pointer to the actor.
    spec.Bind(nullptr);
    EXPECT_EQ(spec.GetChunkNodeCount(), 0);
    EXPECT_EQ(spec.GetBoundActor(), nullptr);
}
