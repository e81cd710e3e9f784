// The gun sight's target search over a stand-in world (hit test, zone ray tests, auto-aim,
// cloud cover), the heat mark, and the look of a frame: target markers, colour sets, alphas,
// the ace-kill ring's cases and the wipe's shapes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Graphics/Scene/HUD/GFX_BombIndicators.h"
#include "Graphics/Scene/HUD/GFX_Crosshair.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Scene/HUD/GFX_HUDPlayerView.h"
#include "TW_TestSupport.h"

namespace sightsearch
{
constexpr float kSightDegrees = 0.017453292f;

// Colour i of the test definition: its index in the top byte, alpha 0xFF (Colour 11: alpha 0x80).
constexpr uint32_t Colour(int32_t i) { return (uint32_t(i + 1) << 24) | (i == 11 ? 0x80u : 0xFFu); }

// ---- A stand-in world the search reads.
struct HitTestCall
{
    maVector3D start;
    maVector3D end;
    float flightTime;
    int32_t subjectId;
    int32_t subjectTeam;
};
struct World
{
    bool hit = false;
    gfxCrosshairRayHit answer;
    std::vector<HitTestCall> hitTests;
    // Zone ray tests: entity id -> hit point (absent: miss) and part.
    std::vector<gfxCrosshairRayHit> zoneHits;
    std::vector<int32_t> zoneTested;
    std::vector<gfxCrosshairEntity> entities;
    float cover = 0.0f;
    std::vector<std::pair<int32_t, int32_t>> coverCalls;
};
World* s_world = nullptr;

bool HitTest(const maVector3D& start, const maVector3D& end, float flightTime, int32_t subjectId, int32_t subjectTeam,
             gfxCrosshairRayHit* hit)
{
    s_world->hitTests.push_back({start, end, flightTime, subjectId, subjectTeam});
    if (s_world->hit)
        *hit = s_world->answer;
    return s_world->hit;
}
bool RayTestEntity(int32_t id, const maVector3D&, const maVector3D&, gfxCrosshairRayHit* hit)
{
    s_world->zoneTested.push_back(id);
    for (const gfxCrosshairRayHit& h : s_world->zoneHits)
        if (h.entityId == id)
        {
            *hit = h;
            return true;
        }
    return false;
}
void Visit(void* context, void (*visit)(void*, const gfxCrosshairEntity&))
{
    for (const gfxCrosshairEntity& e : s_world->entities)
        visit(context, e);
}
bool Find(int32_t id, gfxCrosshairEntity* entity)
{
    for (const gfxCrosshairEntity& e : s_world->entities)
        if (e.id == id)
        {
            *entity = e;
            return true;
        }
    return false;
}
float Cover(int32_t from, int32_t to)
{
    s_world->coverCalls.emplace_back(from, to);
    return s_world->cover;
}
// Teams 0 and 1 are friends; 2 is the enemy.
bool Friends(int32_t a, int32_t b) { return (a == 2) == (b == 2); }

gfxCrosshairEntity SeenEntity(int32_t id, int32_t type, int32_t team, const maVector3D& position)
{
    gfxCrosshairEntity e;
    e.id = id;
    e.type = type;
    e.team = team;
    e.position = position;
    return e;
}

class CrosshairSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
        std::string colours;
        for (int32_t i = 0; i < 14; ++i)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "<dbVectorElement value=\"0x%08X\" />", Colour(i));
            colours += text;
        }
        // Floats: 2 object size, 4 and 5 the sight fraction, 8 the hit fade multiplier, 14 the
        // lead's fade distance, 15 heat mark size, 16 heat alpha factor.
        const std::string xml = R"(<dbNamedObject name="Crosshair" type="gfxHUDElementDef">
          <dbAttribute name="ClassName" value="Crosshair" /><dbAttribute name="Type" value="6" />
          <dbVector name="Colors" size="14">)" + colours + R"(</dbVector>
          <dbVector name="Floats" size="17"><dbVectorElement value="0" /><dbVectorElement value="0" />
            <dbVectorElement value="2" /><dbVectorElement value="0" /><dbVectorElement value="0.06" />
            <dbVectorElement value="0.03" /><dbVectorElement value="0.6" /><dbVectorElement value="0.6" />
            <dbVectorElement value="2" /><dbVectorElement value="0.03" /><dbVectorElement value="0.3" />
            <dbVectorElement value="0.9" /><dbVectorElement value="2" /><dbVectorElement value="10" />
            <dbVectorElement value="150" /><dbVectorElement value="24" /><dbVectorElement value="200" /></dbVector>
        </dbNamedObject>)";
        dbFolder* target = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/hud");
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), target, xml.c_str()));
        gfxHUDManager* hud = gfxHUDManager::Create(1);
        m_sight = hud->FindElementOf<gfxCrosshair>("Crosshair");
        ASSERT_NE(m_sight, nullptr);

        s_world = &m_world;
        gfxCrosshairWorld world;
        world.hitTest = &HitTest;
        world.rayTestEntity = &RayTestEntity;
        world.visitEntities = &Visit;
        world.findEntity = &Find;
        world.cloudCover = &Cover;
        world.areFriends = &Friends;
        gfxCrosshair_SetWorld(world);

        // The player (id 7, team 0) at the origin flying along z, the camera 10 behind it,
        // guns aimed 600 ahead; damage range 600 at projectile speed 1000, harmonisation 300.
        gfxHUDPlayerView& view = gfxHUD_EditPlayerView();
        view = gfxHUDPlayerView();
        view.hasPlayer = true;
        view.active = true;
        view.playerId = 7;
        view.playerTeam = 0;
        view.hasPrimary = true;
        view.aimPoint = maVector3D(0.0f, 0.0f, 600.0f);
        view.cameraPosition = maVector3D(0.0f, 0.0f, -10.0f);
        view.damageRange = 600.0f;
        view.projectileSpeedPrimary = 1000.0f;
        view.harmonisationDistance = 300.0f;
    }
    void TearDown() override
    {
        gfxCrosshair_SetWorld(gfxCrosshairWorld());
        s_world = nullptr;
        gfxHUDManager::DestroyInstance();
        gfxHUD_EditPlayerView() = gfxHUDPlayerView();
        dbObjectManager::Instance()->Clear();
    }
    gfxHUDPlayerView& View() { return gfxHUD_EditPlayerView(); }
    void HitAt(int32_t id, const maVector3D& point, int32_t part = -1)
    {
        m_world.hit = true;
        m_world.answer.entityId = id;
        m_world.answer.point = point;
        m_world.answer.part = part;
    }

    twScopedEnvironment m_environment{{"tests", "-serve"}};
    World m_world;
    gfxCrosshair* m_sight = nullptr;
};
} // namespace sightsearch

using namespace sightsearch;

TEST_F(CrosshairSearch, HitTestAsksAlongTheViewRayAndMovesTheAimOnlyPastFifty)
{
    m_world.entities.push_back(SeenEntity(3, 0, 2, maVector3D(0.0f, 0.0f, 40.0f)));
    HitAt(3, maVector3D(0.0f, 0.0f, 40.0f));
    m_sight->Update(1.0f / 30.0f);
    ASSERT_EQ(m_world.hitTests.size(), 1u);
    const HitTestCall& call = m_world.hitTests[0];
    EXPECT_FLOAT_EQ(call.flightTime, 0.6f);
    EXPECT_EQ(call.subjectId, 7);
    EXPECT_EQ(call.subjectTeam, 0);
    EXPECT_FLOAT_EQ(call.start.z, -10.0f);
    // Along the camera's ray through the aim point, past the subject by Float 8 x the range.
    EXPECT_NEAR(call.end.x, 0.0f, 1e-4f);
    EXPECT_NEAR(call.end.z, -10.0f + 10.0f + 1200.0f, 1e-2f);
    EXPECT_EQ(m_sight->GetTargetId(), 3);
    // 40 from the subject: the aim stays at the guns' point, full strength.
    EXPECT_FLOAT_EQ(m_sight->GetAimPoint().z, 600.0f);
    EXPECT_FLOAT_EQ(m_sight->GetHitStrength(), 1.0f);

    HitAt(3, maVector3D(0.0f, 0.0f, 750.0f), 4);
    m_sight->Update(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(m_sight->GetAimPoint().z, 750.0f);
    EXPECT_EQ(m_sight->GetHitPart(), 4);
    // Harmonisation 300 to 2 x 600: half way.
    EXPECT_FLOAT_EQ(m_sight->GetHitStrength(), 0.5f);
    ASSERT_FALSE(m_world.coverCalls.empty());
    EXPECT_EQ(m_world.coverCalls.back(), std::make_pair(7, 3));

    // No hit: no target, and the aim is the guns' point again.
    m_world.hit = false;
    m_sight->Update(1.0f / 30.0f);
    EXPECT_EQ(m_sight->GetTargetId(), -1);
    EXPECT_FLOAT_EQ(m_sight->GetAimPoint().z, 600.0f);
    EXPECT_FLOAT_EQ(m_sight->GetHitStrength(), 0.0f);
}

TEST_F(CrosshairSearch, AutoAimTakesTheBestEntityInsideTwentyFiveDegrees)
{
    // Directions are measured from the subject; the view runs along z.
    const auto at = [](float degrees) {
        return maVector3D(1000.0f * std::sin(degrees * kSightDegrees), 0.0f, 1000.0f * std::cos(degrees * kSightDegrees));
    };
    m_world.entities = {SeenEntity(7, 0, 0, at(0.0f)), SeenEntity(1, 0, 2, at(26.0f)), SeenEntity(2, 0, 2, at(24.0f))};
    m_sight->Update(1.0f / 30.0f);
    EXPECT_EQ(m_sight->GetTargetId(), -1) << "auto-aim is off at construction";

    m_sight->SetAutoAim(true);
    m_sight->Update(1.0f / 30.0f);
    // The subject itself (on the axis) is skipped; 26 degrees lies outside.
    EXPECT_EQ(m_sight->GetTargetId(), 2);
    const float edge = std::cos(25.0f * kSightDegrees);
    EXPECT_NEAR(m_sight->GetAutoAimCloseness(), (1.0f - std::cos(24.0f * kSightDegrees)) / (1.0f - edge), 1e-3f);
    // The reticle's alpha follows the closeness.
    const gfxCrosshairLook look = m_sight->ComputeLook();
    EXPECT_EQ(look.reticleColour & 0xFFu, uint32_t((1.0f - m_sight->GetAutoAimCloseness()) * 255.0f));

    m_world.entities.push_back(SeenEntity(5, 0, 2, at(3.0f)));
    m_sight->Update(1.0f / 30.0f);
    EXPECT_EQ(m_sight->GetTargetId(), 5) << "the largest cosine wins";

    m_world.entities = {SeenEntity(1, 0, 2, at(26.0f))};
    m_sight->Update(1.0f / 30.0f);
    EXPECT_EQ(m_sight->GetTargetId(), -1);
    EXPECT_EQ(m_sight->ComputeLook().reticleColour & 0xFFu, 255u);
}

TEST_F(CrosshairSearch, MarkersAndColourSetsByTeamAndCloud)
{
    m_world.entities = {SeenEntity(3, 1, 2, maVector3D(0.0f, 0.0f, 400.0f)), SeenEntity(4, 1, 1, maVector3D(0.0f, 0.0f, 400.0f))};
    const struct
    {
        int32_t id;
        float cover;
        int32_t marker;
        uint32_t reticle;
        uint32_t ring;
        uint32_t corner;
    } cases[] = {
        {3, 0.0f, gfxCrosshairMarker_Enemy, Colour(0), 0xFFFFFF00u, 0xFFFFFF00u},
        {4, 0.0f, gfxCrosshairMarker_Friendly, Colour(3), Colour(5), Colour(4)},
        // Cloud between: no marker, the plain white set.
        {3, 0.5f, gfxCrosshairMarker_None, 0xFFFFFF00u, 0xFFFFFF00u, 0xFFFFFF00u},
        {4, 1e-8f, gfxCrosshairMarker_Friendly, Colour(3), Colour(5), Colour(4)},
    };
    for (const auto& c : cases)
    {
        HitAt(c.id, maVector3D(0.0f, 0.0f, 400.0f));
        m_world.cover = c.cover;
        m_sight->Update(1.0f / 30.0f);
        const gfxCrosshairLook look = m_sight->ComputeLook();
        ASSERT_TRUE(look.draw);
        EXPECT_EQ(look.marker, c.marker) << c.id << " " << c.cover;
        EXPECT_EQ(look.reticleColour, c.reticle | 0xFFu) << c.id << " " << c.cover;
        EXPECT_EQ(look.ringColour & 0xFFFFFF00u, c.ring & 0xFFFFFF00u) << c.id;
        EXPECT_EQ(look.cornerColour & 0xFFFFFF00u, c.corner & 0xFFFFFF00u) << c.id;
        EXPECT_EQ(look.overlay, c.marker == gfxCrosshairMarker_Enemy);
    }
    // The overlay over an enemy: Colour 11 with its alpha scaled by the hit strength.
    HitAt(3, maVector3D(0.0f, 0.0f, 750.0f));
    m_world.cover = 0.0f;
    m_sight->Update(1.0f / 30.0f);
    const gfxCrosshairLook look = m_sight->ComputeLook();
    EXPECT_EQ(look.overlayColour & 0xFFFFFF00u, Colour(11) & 0xFFFFFF00u);
    EXPECT_NEAR(double(look.overlayColour & 0xFFu), 64.0, 1.0);
}

TEST_F(CrosshairSearch, AceKillZoneRayTestsItsEntities)
{
    View().aceKillState = 2;
    View().aceZoneCount = 3;
    View().aceZoneEntities[0] = 10;
    View().aceZoneEntities[1] = 11;
    View().aceZoneEntities[2] = 12;
    m_world.entities = {SeenEntity(10, 0, 1, maVector3D(0.0f, 0.0f, 900.0f)), SeenEntity(11, 0, 1, maVector3D(0.0f, 0.0f, 500.0f)),
                        SeenEntity(12, 0, 2, maVector3D(50.0f, 0.0f, 500.0f))};
    gfxCrosshairRayHit far;
    far.entityId = 10;
    far.point = maVector3D(0.0f, 0.0f, 890.0f);
    gfxCrosshairRayHit nearPart;
    nearPart.entityId = 11;
    nearPart.point = maVector3D(0.0f, 0.0f, 490.0f);
    nearPart.part = 2;
    m_world.zoneHits = {far, nearPart};
    View().heat = 0.5f;
    m_sight->Update(1.0f / 30.0f);
    EXPECT_EQ(m_world.zoneTested, (std::vector<int32_t>{10, 11, 12}));
    EXPECT_TRUE(m_world.hitTests.empty()) << "no crosshair hit test in the zone";
    // The nearest hit: its entity, part and point.
    EXPECT_EQ(m_sight->GetTargetId(), 11);
    EXPECT_EQ(m_sight->GetHitPart(), 2);
    EXPECT_FLOAT_EQ(m_sight->GetAimPoint().z, 490.0f);
    // The cover is the largest towards all zone entities; the heat mark stays hidden.
    EXPECT_EQ(m_world.coverCalls.size(), 3u);
    EXPECT_FALSE(m_sight->IsHeatMarkShown());
    const gfxCrosshairLook look = m_sight->ComputeLook();
    // In the zone even a friend takes the enemy marker; a lockable part takes the lock set.
    EXPECT_EQ(look.marker, gfxCrosshairMarker_Enemy);
    EXPECT_TRUE(look.aimOnLockablePart);
    EXPECT_EQ(look.reticleColour & 0xFFFFFF00u, Colour(6) & 0xFFFFFF00u);
    EXPECT_EQ(look.ringColour & 0xFFFFFF00u, Colour(8) & 0xFFFFFF00u);
    EXPECT_EQ(look.cornerColour & 0xFFFFFF00u, Colour(7) & 0xFFFFFF00u);
    EXPECT_EQ(look.fourthCorner, 7);

    // Cloud over any zone entity hides the marker.
    m_world.cover = 0.3f;
    m_sight->Update(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(m_sight->GetCloudCover(), 0.3f);
    EXPECT_EQ(m_sight->ComputeLook().marker, gfxCrosshairMarker_None);
}

TEST_F(CrosshairSearch, EnemyKillZoneTestsItsEntityAndHidesTheSight)
{
    View().enemyKillZoneActive = true;
    View().enemyKillZoneState = 4;
    View().enemyKillZoneEntity = 20;
    gfxCrosshairRayHit hit;
    hit.entityId = 20;
    hit.point = maVector3D(0.0f, 0.0f, 300.0f);
    m_world.zoneHits = {hit};
    m_sight->Update(1.0f / 30.0f);
    EXPECT_EQ(m_world.zoneTested, std::vector<int32_t>{20});
    EXPECT_EQ(m_sight->GetTargetId(), 20);
    EXPECT_FALSE(m_sight->ComputeLook().draw);

    // Ace-kill success (4) draws nothing either.
    View().enemyKillZoneActive = false;
    View().aceKillState = 4;
    EXPECT_FALSE(m_sight->ComputeLook().draw);
    // A dead player only while the ace-kill manager keeps the HUD up.
    View().aceKillState = 0;
    View().deadOrDying = true;
    EXPECT_FALSE(m_sight->ComputeLook().draw);
    View().aceKeepsHUD = true;
    EXPECT_TRUE(m_sight->ComputeLook().draw);
}

TEST_F(CrosshairSearch, WithoutWeaponsTheSearchDoesNotRun)
{
    View().hasPrimary = false;
    HitAt(3, maVector3D(0.0f, 0.0f, 400.0f));
    m_sight->Update(1.0f / 30.0f);
    EXPECT_TRUE(m_world.hitTests.empty());
    EXPECT_EQ(m_sight->GetTargetId(), -1);
    EXPECT_FALSE(m_sight->ComputeLook().draw);
    // A limited network mode keeps the sight with a secondary group.
    View().limitedMode = true;
    View().hasSecondary = true;
    m_sight->Update(1.0f / 30.0f);
    EXPECT_EQ(m_world.hitTests.size(), 1u);
    EXPECT_TRUE(m_sight->ComputeLook().draw);
}

TEST_F(CrosshairSearch, HeatMarkOverEnemyAircraft)
{
    m_world.entities = {SeenEntity(3, 1, 2, maVector3D(0.0f, 0.0f, 400.0f)), SeenEntity(8, 5, 2, maVector3D(0.0f, 0.0f, 400.0f))};
    HitAt(3, maVector3D(0.0f, 0.0f, 400.0f));
    View().heat = 0.5f;
    m_sight->Update(1.0f / 30.0f);
    EXPECT_TRUE(m_sight->IsHeatMarkShown());
    // Colour 13 with the alpha byte Float 16 x heat.
    EXPECT_EQ(m_sight->GetHeatColour(), (Colour(13) & 0xFFFFFF00u) | 100u);
    EXPECT_TRUE(m_sight->ComputeLook().heatMark);

    // Not over a ship.
    HitAt(8, maVector3D(0.0f, 0.0f, 400.0f));
    m_sight->Update(1.0f / 30.0f);
    EXPECT_TRUE(m_sight->IsHeatMarkShown());
    EXPECT_FALSE(m_sight->ComputeLook().heatMark);

    // Cold guns, or a dying player: hidden with alpha 0.
    for (const auto& [heat, dying] : {std::pair{0.0f, false}, std::pair{0.5f, true}})
    {
        View().heat = heat;
        View().deadOrDying = dying;
        m_sight->Update(1.0f / 30.0f);
        EXPECT_FALSE(m_sight->IsHeatMarkShown()) << heat;
        EXPECT_EQ(m_sight->GetHeatColour() & 0xFFu, 0u) << heat;
    }
    // An absurd factor saturates the byte instead of wrapping.
    View().deadOrDying = false;
    View().heat = 1.0f;
    m_sight->SetFloat(16, 1.0e6f);
    m_sight->Update(1.0f / 30.0f);
    EXPECT_EQ(m_sight->GetHeatColour() & 0xFFu, 255u);
}

TEST_F(CrosshairSearch, AceKillRingCases)
{
    const struct
    {
        const char* name;
        int32_t zone;
        bool forced;
        bool ready;
        float meter;
        int32_t candidates;
        float distance;
        bool shown;
        float strength;
        bool meterDrives;
        uint32_t ringAlpha;
    } cases[] = {
        {"nothing", 0, false, false, 0.0f, 0, 0.0f, false, 1.0f, false, 255u},
        {"zone entities", 2, false, false, 0.0f, 1, 0.0f, true, 1.0f, false, 255u},
        {"forced", 0, true, false, 0.0f, 0, 0.0f, true, 1.0f, false, 255u},
        {"ready with meter", 0, false, true, 0.5f, 1, 5000.0f, true, 1.0f, false, 255u},
        // Threshold 1000: a candidate 25 beyond it gives half strength.
        {"candidate near", 0, false, false, 0.0f, 1, 1025.0f, true, 0.5f, false, 127u},
        {"candidate far", 0, false, false, 0.0f, 1, 1100.0f, false, 1.0f, false, 255u},
        {"meter drives", 0, false, false, 0.4f, 1, 5000.0f, true, 1.0f, true, 102u},
        {"meter without candidates", 0, false, false, 0.4f, 0, 0.0f, true, 1.0f, true, 102u},
        {"full meter without candidates", 0, false, false, 1.0f, 0, 0.0f, false, 1.0f, true, 255u},
        {"ready without candidates", 0, false, true, 1.0f, 0, 0.0f, false, 1.0f, false, 255u},
    };
    for (const auto& c : cases)
    {
        View().aceZoneCount = c.zone;
        View().aceZoneEntities[0] = 30;
        View().aceZoneEntities[1] = 31;
        View().aceForced = c.forced;
        View().aceReady = c.ready;
        View().aceMeter = c.meter;
        View().aceCandidateCount = c.candidates;
        View().aceCandidateDistance = c.distance;
        View().aceCandidateThreshold = 1000.0f;
        m_sight->Update(1.0f / 30.0f);
        const gfxCrosshairLook look = m_sight->ComputeLook();
        EXPECT_EQ(look.ringShown, c.shown) << c.name;
        EXPECT_FLOAT_EQ(look.ringStrength, c.strength) << c.name;
        EXPECT_EQ(look.meterDrivesRing, c.meterDrives) << c.name;
        EXPECT_EQ(look.ringColour & 0xFFu, c.ringAlpha) << c.name;
        EXPECT_EQ(look.cornerColour & 0xFFu, uint32_t(c.strength * 255.0f)) << c.name;
        EXPECT_EQ(look.brackets, c.ready) << c.name;
    }
}

TEST_F(CrosshairSearch, AceKillColourSets)
{
    // Zone entities with the meter at its threshold: Colours 0, 2 and 1.
    View().aceZoneCount = 1;
    View().aceZoneEntities[0] = 30;
    View().aceMeter = 1.0f;
    View().aceMeterThreshold = 1.0f;
    View().aceCandidateCount = 1;
    m_sight->Update(1.0f / 30.0f);
    gfxCrosshairLook look = m_sight->ComputeLook();
    EXPECT_EQ(look.reticleColour & 0xFFFFFF00u, Colour(0) & 0xFFFFFF00u);
    EXPECT_EQ(look.ringColour & 0xFFFFFF00u, Colour(2) & 0xFFFFFF00u);
    EXPECT_EQ(look.cornerColour & 0xFFFFFF00u, Colour(1) & 0xFFFFFF00u);

    // The lock highlight takes the lock set.
    m_sight->SetLockHighlight(true);
    look = m_sight->ComputeLook();
    EXPECT_EQ(look.reticleColour & 0xFFFFFF00u, Colour(6) & 0xFFFFFF00u);
    EXPECT_EQ(look.overlayColour, Colour(6));
    m_sight->SetLockHighlight(false);

    // Below the threshold, outside state 2: the ring takes Colour 2, the corners Colour 1, or
    // Colour 6 when the manager is ready.
    View().aceMeter = 0.5f;
    look = m_sight->ComputeLook();
    EXPECT_EQ(look.reticleColour & 0xFFFFFF00u, 0xFFFFFF00u);
    EXPECT_EQ(look.ringColour & 0xFFFFFF00u, Colour(2) & 0xFFFFFF00u);
    EXPECT_EQ(look.cornerColour & 0xFFFFFF00u, Colour(1) & 0xFFFFFF00u);
    View().aceZoneCount = 0;
    View().aceReady = true;
    look = m_sight->ComputeLook();
    EXPECT_EQ(look.cornerColour & 0xFFFFFF00u, Colour(6) & 0xFFFFFF00u);

    // Ace-kill tokens: the token overlay in Colour 6.
    View().aceReady = false;
    View().aceMeter = 0.0f;
    View().aceTokens = 1;
    look = m_sight->ComputeLook();
    EXPECT_TRUE(look.overlay);
    EXPECT_EQ(look.overlayColour, Colour(6));
}

TEST_F(CrosshairSearch, RingWipeShapes)
{
    maVector2D corners[4];
    // Nothing before the quarter starts.
    EXPECT_EQ(gfxCrosshair::RingQuarterShape(gfxCrosshair::RingQuarter(0.2f, 1), 1, corners), 0);
    // First half of quarter 0: a triangle along its top edge.
    ASSERT_EQ(gfxCrosshair::RingQuarterShape(gfxCrosshair::RingQuarter(0.0625f, 0), 0, corners), 3);
    EXPECT_FLOAT_EQ(corners[2].x, 0.5f);
    EXPECT_FLOAT_EQ(corners[2].y, 1.0f);
    // Second half: a quad in strip order, its last edge growing down the outer side.
    ASSERT_EQ(gfxCrosshair::RingQuarterShape(gfxCrosshair::RingQuarter(0.1875f, 0), 0, corners), 4);
    EXPECT_FLOAT_EQ(corners[2].x, 1.0f);
    EXPECT_FLOAT_EQ(corners[2].y, 0.5f);
    EXPECT_FLOAT_EQ(corners[3].x, 1.0f);
    EXPECT_FLOAT_EQ(corners[3].y, 1.0f);
    // Odd quarters start on the horizontal axis (x and y swapped).
    ASSERT_EQ(gfxCrosshair::RingQuarterShape(gfxCrosshair::RingQuarter(0.3125f, 1), 1, corners), 3);
    EXPECT_FLOAT_EQ(corners[1].x, 1.0f);
    EXPECT_FLOAT_EQ(corners[1].y, 0.0f);
    EXPECT_FLOAT_EQ(corners[2].x, 1.0f);
    EXPECT_FLOAT_EQ(corners[2].y, 0.5f);
}

TEST_F(CrosshairSearch, LeadFollowsTheOptionAndTheSubject)
{
    View().targetId = 3;
    View().targetType = 0;
    View().targetPosition = maVector3D(0.0f, 0.0f, 500.0f);
    View().targetVelocity = maVector3D(100.0f, 0.0f, 0.0f);
    View().leadOption = 0;
    m_sight->Update(1.0f / 30.0f);
    EXPECT_FALSE(m_sight->IsLeadValid());
    View().leadOption = 1;
    m_sight->Update(1.0f / 30.0f);
    ASSERT_TRUE(m_sight->IsLeadValid());
    EXPECT_GT(m_sight->GetLeadPoint().x, 0.0f);
    // The enemy-kill zone's entity is the subject: the lead is solved from it.
    View().subjectId = 40;
    View().subjectPosition = maVector3D(0.0f, 0.0f, 5000.0f);
    m_sight->Update(1.0f / 30.0f);
    EXPECT_FALSE(m_sight->IsLeadValid()) << "4500 away, beyond range and fade";
    EXPECT_FLOAT_EQ(m_sight->GetAimOffset().z, 600.0f - 5000.0f);
}

TEST_F(CrosshairSearch, BombMarkerFindsItsTargetAlongTheDrop)
{
    gfxBombCrosshair* bomb = gfxHUDManager::GetInstance()->AddElementOf<gfxBombCrosshair>("BombCrosshair");
    const float floats[] = {0.05f, 100.0f, 300.0f, 1.0f, 3.0f, 4.0f, 0.3f, 1.0f};
    for (int32_t i = 0; i < int32_t(std::size(floats)); ++i)
        bomb->SetFloat(i, floats[i]);
    gfxHUDPlayerView& view = View();
    view.position = maVector3D(0.0f, 200.0f, 0.0f);
    view.hasSecondary = true;
    view.secondaryKind = 4;
    view.heightAboveGround = 200.0f;
    view.bombAngleRange[1] = 180.0f;
    view.bombSpeedRange[0] = -1.0f;
    view.bombSpeedRange[1] = 1.0f;
    view.bombHeightRange[0] = 100.0f;
    view.bombHeightRange[1] = 300.0f;
    m_world.entities = {SeenEntity(30, 6, 2, maVector3D(0.0f, 0.0f, 0.0f)), SeenEntity(31, 1, 2, maVector3D(0.0f, 100.0f, 0.0f))};
    const struct
    {
        bool hit;
        int32_t entity;
        int32_t target;
    } cases[] = {{false, -1, -1}, {true, 30, 30}, {true, 31, -1}};
    for (const auto& c : cases)
    {
        m_world.hit = c.hit;
        m_world.answer.entityId = c.entity;
        m_world.hitTests.clear();
        bomb->Update(1.0f);
        ASSERT_GT(bomb->GetAlpha(), 0);
        EXPECT_EQ(bomb->GetTargetId(), c.target) << c.entity;
        ASSERT_EQ(m_world.hitTests.size(), 1u);
        // From the aircraft towards the impact, no team passed over.
        EXPECT_FLOAT_EQ(m_world.hitTests[0].start.y, 200.0f);
        EXPECT_EQ(m_world.hitTests[0].subjectId, 7);
        EXPECT_EQ(m_world.hitTests[0].subjectTeam, -1);
    }
    // Hidden: no test, no target.
    m_world.hit = true;
    m_world.answer.entityId = 30;
    m_world.hitTests.clear();
    view.heightAboveGround = 10.0f;
    bomb->Update(1.0f);
    EXPECT_EQ(bomb->GetTargetId(), -1);
    EXPECT_TRUE(m_world.hitTests.empty());
}

TEST_F(CrosshairSearch, OverrideEntityTakesTheAimOnlyWithAlwaysDraw)
{
    gfxCrosshairEntity other = SeenEntity(50, 0, 1, maVector3D(100.0f, 0.0f, 0.0f));
    other.aimPoint = maVector3D(100.0f, 0.0f, 600.0f);
    m_world.entities = {other};
    m_sight->SetOverrideEntity(50);
    m_sight->Update(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(m_sight->GetAimPoint().x, 0.0f) << "without always-draw the player's aim holds";
    m_sight->SetAlwaysDraw(true);
    m_sight->Update(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(m_sight->GetAimPoint().x, 100.0f);
    EXPECT_FLOAT_EQ(m_sight->GetAimOffset().z, 600.0f);
    EXPECT_FLOAT_EQ(m_sight->GetAimOffset().x, 0.0f);
    // The view point lies on the camera's ray towards that aim.
    EXPECT_GT(m_sight->GetViewPoint().x, 0.0f);
    // An entity that does not exist leaves the player's aim.
    m_sight->SetOverrideEntity(99);
    m_sight->Update(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(m_sight->GetAimPoint().x, 0.0f);
}
