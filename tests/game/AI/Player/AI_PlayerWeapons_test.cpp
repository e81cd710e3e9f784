// The player's fire handlers, bombing mode and views, and the manoeuvre buttons: the player's
// aircraft carries a recording secondary group of the kind under test (the weapon system does
// not launch secondary weapons yet; the Logic record's fire flags are what the handlers set).

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerInput.h"
#include "AI/Player/AI_PlayerManoeuvres.h"
#include "AI/Player/AI_PlayerWeapons.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "AI_SlewCameraTestSupport.h"
#include "Database/DB_TypeManager.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Input/CTL_Controller.h"
#include "Input/CTL_Recording.h"
#include "Input/SignalManager/CTL_InputConfig.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "Metagame/Input/ME_ControllerPort.h"
#include "PM_RenderControl.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"

namespace
{
// Holds the log text that RecordLog receives while the fixture's hook is installed. Two tests read
// it: the one for known secondary kinds treats any entry as a failure, the one for unknown kinds
// expects exactly one entry per press.
std::vector<std::string> g_errors;
// Keeps the message only and drops the other three arguments. A null message is stored as an empty
// string, because building a std::string from a null pointer is undefined behaviour, and the entry
// still counts in g_errors.size().
void RecordLog(int32_t, const char* message, const char*, int32_t)
{
    g_errors.emplace_back(message != nullptr ? message : "");
}

// A press carries a change equal to its value, a full step up from zero in this dispatch. The
// handlers tell it from a held input by the change alone, since Held() has the same value.
ctlInputData Press(float value = 1.0f)
{
    ctlInputData data;
    data.value = value;
    data.change = value;
    return data;
}
// The value stays up while the change is zero: the input was already down at the previous
// dispatch.
ctlInputData Held(float value = 1.0f)
{
    ctlInputData data;
    data.value = value;
    data.change = 0.0f;
    return data;
}
// The value is back at zero and the negative change marks the moment of letting go.
ctlInputData Release()
{
    ctlInputData data;
    data.value = 0.0f;
    data.change = -1.0f;
    return data;
}

// Builds one player aircraft, makes it the game state's player and drives an aiPlayerInput by
// calling its handlers directly. A test usually calls Carry() to give the aircraft a weapon,
// dispatches Press(), Held() or Release(), and then reads the flags through Logic(), the input's
// own fields, the last camera blend or the HUD. Time passes for the bombing view only when a test
// calls UpdateBombing().
class PlayerWeaponsTest : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        // Has to exist before the indicator and the messager are added to it further down.
        gfxHUDManager::CreateInstance();
        aiAceKillZoneManager::CreateInstance();
        // Camera, slew and follow-bomb state live outside the fixture, so they are put back to a
        // known start here. Otherwise a blend left by an earlier test could satisfy a check on
        // gfxCamera_GetLastBlend().
        gfxCamera_ResetBlends();
        SetSlewCameraActive(false);
        gfxCamera_SetFollowBombProjectile(-1);
        SetCurrentCamera(gfxCamera_PlayerManipulator);
        meGameState::GetInstance()->SetManoeuvresEnabled(true);
        // The tests expect these two numbers again: 100 appears in the "must be above 100.0m"
        // message and decides between the 60 m and 500 m cases, and 0.75 is the time of the blends
        // into and out of the bombing view.
        m_indicator = gfxHUDManager::GetInstance()->AddElement("BombIndicator");
        m_indicator->SetFloat(aiBombIndicator_MinimumAltitude, 100.0f);
        m_indicator->SetFloat(aiBombIndicator_BlendTime, 0.75f);
        m_messager = gfxHUDManager::GetInstance()->AddElementOf<gfxMessager>("Messager");
        g_errors.clear();
        crLog_SetForwardHook(&RecordLog);

        auto entity = std::make_unique<aiPlayerAircraftEntity>();
        entity->type = aiEntityType_PlayerAircraft;
        // Both ids are the index the entity is about to get in m_entities, so they must be taken
        // before the push_back below.
        entity->entityID = uint32_t(m_entities.size());
        entity->m_placementID = int32_t(m_entities.size());
        entity->SetName("player");
        entity->currentHealth = entity->maxHealth = entity->initialHealth = 100.0f;
        entity->SetStatus(aiPlacementStatus_Active);
        // The raw pointer is taken before the move, which leaves the local unique_ptr empty.
        // m_entities owns the aircraft from then on.
        m_player = entity.get();
        m_entities.push_back(std::move(entity));
        Build();
        meGameState::GetInstance()->SetPlayerEntityId(m_player->GetId());
        SetAltitude(500.0f);
        m_input = std::make_unique<aiPlayerInput>();
        // What building the mission logged is not the handlers' business.
        g_errors.clear();
        // A skip in SetUp keeps the test body from running, but TearDown still runs, so everything
        // TearDown touches has to be set up before this point.
        if (aiPlayerInput::GetPlayer() != m_player)
            GTEST_SKIP() << "the player input does not find the game state's player aircraft";
    }
    void TearDown() override
    {
        // The input goes first, while the player, the HUD and the cameras it works on still exist.
        m_input.reset();
        // Unhooked before the base class tears down, so that nothing logged from there on reaches
        // g_errors.
        crLog_SetForwardHook(nullptr);
        // The list holds a raw pointer to m_group, which belongs to the fixture and not to the
        // aircraft. It is emptied before the base class takes over.
        m_player->m_weaponGroups.clear();
        m_player->m_selectedWeaponGroup = 0;
        meGameState::GetInstance()->SetNetworkGame(false);
        SetSlewCameraActive(false);
        gfxCamera_SetFollowBombProjectile(-1);
        SetCurrentCamera(gfxCamera_NoManipulator);
        // The two managers are destroyed only after the base class has finished, the reverse of
        // the order in SetUp.
        LifeCycleTest::TearDown();
        aiAceKillZoneManager::DestroyInstance();
        gfxHUDManager::DestroyInstance();
    }

    // The aircraft's current secondary group: one weapon point of the kind.
    void Carry(int32_t kind)
    {
        // Spec, point and properties are members, not locals, because they are linked by address:
        // the point refers to m_spec and the group is built from a pointer to m_properties. They
        // must live as long as the group does.
        m_spec.Type = uint32_t(kind);
        m_point.WeaponSpec = &m_spec;
        // Starts from empty properties, so that a test calling Carry() in a loop has one weapon
        // point each time and not one more per call.
        m_properties = wsWeaponGroupProperties();
        m_properties.AddWeaponPoint(m_point);
        // The assignment destroys the group of the previous Carry() while the aircraft's list
        // still points at it. The next line replaces that pointer, so nothing may read the list in
        // between.
        m_group = std::make_unique<wsWeaponGroup>(&m_properties, m_player->GetId(), 3);
        m_player->m_weaponGroups = {m_group.get()};
        m_player->m_selectedWeaponGroup = 0;
    }

    // Height is the y coordinate. The position is written to the entity and to the physics
    // trajectory so that the two agree whichever one a height query reads. An aircraft without
    // physics data gets the entity position only.
    void SetAltitude(float metres)
    {
        m_player->SetPosition(maVector3D(0.0f, metres, 0.0f), false);
        if (auto* physics = static_cast<aiPhysics*>(aiEntity_GetPhysicsData(*m_player)))
            physics->m_trajectory.m_position = maVector3D(0.0f, metres, 0.0f);
    }

    // Changes only the orientation in the physics trajectory, not the entity. Without physics data
    // it does nothing.
    void SetAttitude(const maQuaternion& orientation)
    {
        if (auto* physics = static_cast<aiPhysics*>(aiEntity_GetPhysicsData(*m_player)))
            physics->m_trajectory.m_orientation = orientation;
    }

    // Makes a manipulator current directly, without asking for a blend. FinishBlend() uses it to
    // jump to the target of the last blend, which a test needs before it goes on to something that
    // depends on the camera now in force.
    static void SetCurrentCamera(int32_t slot) { gfxCamera_SetCurrentManipulator(slot); }
    // Lets the last blend asked for finish.
    static void FinishBlend() { SetCurrentCamera(gfxCamera_GetLastBlend().manipulator); }

    // Dereferences the record without a check, so it is only usable on a player that has logic
    // data. TheFixtureReachesThePlayersRecords asserts that for the player input's own lookup.
    aiPlayerLogic& Logic() { return *aiPlayerLogic_OfRecord(aiEntity_GetLogicData(*m_player)); }
    // Reads -1 while the control is not held and 0 right after a press. The type is used directly
    // as the index into m_controls.
    float HoldTime(int32_t type) const { return m_input->m_controls[type].holdTime; }

public:
    // This and m_input are public because the case tables use lambdas that take a
    // PlayerWeaponsTest&. Each TEST_F body belongs to a derived class, and C++ does not let a
    // derived class reach protected members through a reference to its base.
    aiPlayerAircraftEntity* m_player = nullptr;
    std::unique_ptr<aiPlayerInput> m_input;

protected:
    gfxHUDElement* m_indicator = nullptr;
    gfxMessager* m_messager = nullptr;
    wsWeaponSpecProxy m_spec;
    wsWeaponPoint m_point;
    wsWeaponGroupProperties m_properties;
    std::unique_ptr<wsWeaponGroup> m_group;
};

// The other tests build on this: the input finds the logic and physics records, and the 500 m
// given to SetAltitude() comes back as height above terrain.
TEST_F(PlayerWeaponsTest, TheFixtureReachesThePlayersRecords)
{
    ASSERT_NE(aiPlayerInput::GetPlayerLogic(), nullptr);
    ASSERT_NE(aiPlayerInput::GetPlayerPhysics(), nullptr);
    EXPECT_FLOAT_EQ(m_player->GetHeightAboveTerrain(), 500.0f);
}

TEST_F(PlayerWeaponsTest, EachSecondaryKindFiresByItsOwnRule)
{
    // The Logic secondary-fire flag after each dispatch of press, hold, hold, release, press.
    struct Case
    {
        int32_t kind;
        // One expected value per dispatch in the sequence below. For a rocket {1, 0, 0, 0, 1}
        // means the first press sets the flag, both holds and the release leave it at 0, and the
        // second press sets it again.
        int32_t flags[5];
    };
    const Case cases[] = {
        {wsWeaponType_MachineGun, {1, 1, 1, 0, 1}},
        {wsWeaponType_Cannon, {1, 1, 1, 0, 1}},
        {wsWeaponType_Jazz, {1, 1, 1, 0, 1}},
        {wsWeaponType_Rocket, {1, 0, 0, 0, 1}},  // one shot per press
        {wsWeaponType_Flare, {1, 1, 1, 0, 1}},
        {wsWeaponType_Bomb, {1, 1, 1, 0, 1}},    // a fighter drops while held
        {wsWeaponType_Torpedo, {1, 1, 1, 0, 1}},
    };
    const ctlInputData sequence[5] = {Press(), Held(), Held(), Release(), Press()};
    for (const Case& c : cases)
    {
        Carry(c.kind);
        // Each kind starts with the flag down, so a 1 after the first dispatch comes from this
        // kind's own press.
        Logic().fireSecondary = 0;
        for (int32_t i = 0; i < 5; ++i)
        {
            // The fire handler returns false for each of the dispatches, also when it sets the
            // flag.
            EXPECT_FALSE(m_input->OnFireSecondary(sequence[i]));
            EXPECT_EQ(Logic().fireSecondary, c.flags[i]) << "kind " << c.kind << " dispatch " << i;
        }
        // The sequence ends on a press, which starts the hold time at 0, and nothing here advances
        // it. The extra release after it must bring back -1.
        EXPECT_EQ(HoldTime(PlayerInputType_FireSecondary), 0.0f) << c.kind;
        m_input->OnFireSecondary(Release());
        EXPECT_EQ(HoldTime(PlayerInputType_FireSecondary), -1.0f) << c.kind;
    }
    // Turns each logged message into a separate non-fatal failure, so a failing run shows all of
    // them.
    for (const std::string& error : g_errors)
        ADD_FAILURE() << error;
}

TEST_F(PlayerWeaponsTest, UnknownSecondaryKindsAreLoggedAndIgnored)
{
    // Kinds past the weapon table reach the handler as Unknown.
    struct Case
    {
        uint32_t recordType;
        // The number expected in the log text. Flak and BattleCannon are reported as 6 and 8,
        // while wsWeaponType_Count and 1000 both come out as 0, the same as Unknown.
        int32_t reported;
    };
    const Case cases[] = {{wsWeaponType_Unknown, 0}, {wsWeaponType_Flak, 6}, {wsWeaponType_BattleCannon, 8},
                          {wsWeaponType_Count, 0}, {1000, 0}};
    for (const Case& c : cases)
    {
        Carry(int32_t(c.recordType));
        // Cleared for each case, so that the count of one below belongs to this press alone.
        g_errors.clear();
        m_input->OnFireSecondary(Press());
        EXPECT_EQ(Logic().fireSecondary, 0) << c.recordType;
        // Fatal on purpose: the next check reads g_errors[0], which does not exist if nothing was
        // logged.
        ASSERT_EQ(g_errors.size(), 1u) << c.recordType;
        EXPECT_NE(g_errors[0].find("Unknown Weapon Type " + std::to_string(c.reported) + " for player secondary"),
                  std::string::npos)
            << g_errors[0];
        // The press still counts for the hold time.
        EXPECT_EQ(HoldTime(PlayerInputType_FireSecondary), 0.0f);
    }
    // Without a secondary group nothing happens at all.
    m_player->m_weaponGroups.clear();
    // The last press of the loop left the hold time at 0. It is set back to -1 by hand, because
    // otherwise an ignored press and a counted one would both read 0.
    m_input->m_controls[PlayerInputType_FireSecondary].holdTime = -1.0f;
    m_input->OnFireSecondary(Press());
    EXPECT_EQ(HoldTime(PlayerInputType_FireSecondary), -1.0f);
}

// The primary trigger blocks the flare but the refusal is not remembered. Once the primary is
// released, a Held() dispatch is enough to fire, with no new press of the secondary.
TEST_F(PlayerWeaponsTest, NoFlaresWhileThePrimaryTriggerIsHeld)
{
    Carry(wsWeaponType_Flare);
    m_input->OnFirePrimary(Press());
    ASSERT_EQ(Logic().firePrimary, 1);
    m_input->OnFireSecondary(Press());
    EXPECT_EQ(Logic().fireSecondary, 0);
    m_input->OnFirePrimary(Release());
    EXPECT_EQ(Logic().firePrimary, 0);
    m_input->OnFireSecondary(Held());
    EXPECT_EQ(Logic().fireSecondary, 1);
}

TEST_F(PlayerWeaponsTest, TheFireGatesIgnoreBothTriggers)
{
    // A machine gun sets the flag on every press and hold, so a flag that stays at 0 below is down
    // to the gate and not to the weapon's own rule.
    Carry(wsWeaponType_MachineGun);
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the fixture
        // comes in as the argument.
        void (*apply)(PlayerWeaponsTest&);
    };
    const Case cases[] = {
        {"fire not allowed", [](PlayerWeaponsTest& t) { t.m_input->SetFireAllowed(false); }},
        {"entry disabled",
         [](PlayerWeaponsTest& t) {
             t.m_input->m_controls[PlayerInputType_FirePrimary].state = aiPlayerControl_Disabled;
             t.m_input->m_controls[PlayerInputType_FireSecondary].state = aiPlayerControl_Disabled;
         }},
        {"slew camera", [](PlayerWeaponsTest&) { SetSlewCameraActive(true); }},
        {"free look", [](PlayerWeaponsTest& t) { t.m_input->m_viewMode = aiPlayerView_FreeLook; }},
        {"hold fire", [](PlayerWeaponsTest& t) { t.m_player->m_holdFire = 1; }},
    };
    for (const Case& c : cases)
    {
        c.apply(*this);
        m_input->OnFirePrimary(Press());
        m_input->OnFireSecondary(Press());
        EXPECT_EQ(Logic().firePrimary, 0) << c.name;
        EXPECT_EQ(Logic().fireSecondary, 0) << c.name;
        // Back to the open state.
        m_input->SetFireAllowed(true);
        // Enables all the controls, not only the two that the "entry disabled" case turned off, so
        // every case is undone by the same code.
        for (aiPlayerInput::Control& control : m_input->m_controls)
            control.state = aiPlayerControl_Enabled;
        SetSlewCameraActive(false);
        m_input->m_viewMode = aiPlayerView_Normal;
        m_player->m_holdFire = 0;
    }
    // Shows that the gates really opened again. Without this, handlers that never fire would pass
    // the whole loop.
    m_input->OnFirePrimary(Press());
    EXPECT_EQ(Logic().firePrimary, 1);
    // Taking fire away clears what is held.
    m_input->SetFireAllowed(false);
    EXPECT_EQ(Logic().firePrimary, 0);
}

// 60 m is below the indicator's minimum of 100 m. The press queues the message and the two holds
// add nothing; only a release followed by a new press queues the second one.
TEST_F(PlayerWeaponsTest, ABomberBelowTheMinimumAltitudeIsToldOncePerPress)
{
    m_player->m_unitType = aiUnitType_Bomber;
    Carry(wsWeaponType_Bomb);
    SetAltitude(60.0f);
    m_input->OnFireSecondary(Press());
    m_input->OnFireSecondary(Held());
    m_input->OnFireSecondary(Held());
    // Fatal, because the next line takes the first element of the queue.
    ASSERT_EQ(m_messager->GetQueue().size(), 1u);
    // A reference into the queue, so it is only read before the next press adds another message.
    const gfxHUDMessage& message = m_messager->GetQueue()[0];
    EXPECT_STREQ(message.text.c_str(), "must be above 100.0m for bombing mode");
    EXPECT_FLOAT_EQ(message.duration, 1.0f);
    EXPECT_FLOAT_EQ(message.x, 0.5f);
    EXPECT_FLOAT_EQ(message.y, 0.133f);
    EXPECT_FLOAT_EQ(message.maxWidth, 0.6f);
    EXPECT_FALSE(m_input->m_bombingMode);
    EXPECT_FALSE(m_input->m_bombingViewRequested);
    // A bomber that is refused bombing mode does not drop by the secondary trigger either, unlike
    // the fighter case, where the same press sets the flag.
    EXPECT_EQ(Logic().fireSecondary, 0);

    m_input->OnFireSecondary(Release());
    m_input->OnFireSecondary(Press());
    EXPECT_EQ(m_messager->GetQueue().size(), 2u);
}

TEST_F(PlayerWeaponsTest, BombingModeIsEnteredAboveTheMinimumOrAtAnyAltitudeWithTorpedoes)
{
    struct Case
    {
        int32_t kind;
        float altitude;
        bool entered;
    };
    // The minimum altitude binds bombs only: 60 m refuses the bomb but not the torpedo, and even 5
    // m lets the torpedo in.
    const Case cases[] = {{wsWeaponType_Bomb, 500.0f, true},
                          {wsWeaponType_Bomb, 60.0f, false},
                          {wsWeaponType_Torpedo, 60.0f, true},
                          {wsWeaponType_Torpedo, 5.0f, true}};
    m_player->m_unitType = aiUnitType_Bomber;
    for (const Case& c : cases)
    {
        Carry(c.kind);
        SetAltitude(c.altitude);
        // Taken before the press, so the check below measures this case alone: entering adds
        // exactly one recompute, a refusal adds none.
        const uint32_t recomputes = m_indicator->GetRecomputeCount();
        m_input->OnFireSecondary(Press());
        EXPECT_EQ(m_input->m_bombingMode, c.entered) << c.kind << " at " << c.altitude;
        EXPECT_EQ(m_input->m_bombingViewRequested, c.entered) << c.kind << " at " << c.altitude;
        EXPECT_EQ(Logic().attitudeHold, c.entered ? 1 : 0) << c.kind << " at " << c.altitude;
        EXPECT_EQ(m_indicator->GetRecomputeCount(), recomputes + (c.entered ? 1 : 0));
        // Letting go ends the request and the levelling.
        m_input->OnFireSecondary(Release());
        EXPECT_FALSE(m_input->m_bombingViewRequested);
        EXPECT_EQ(Logic().attitudeHold, 0);
        // Cleared by hand so that the next case starts outside bombing mode whatever this one left
        // behind.
        m_input->m_bombingMode = false;
    }
    // Of the four cases only the bomb at 60 m is refused, so one message is in the queue; the low
    // torpedo runs queue none.
    EXPECT_TRUE(m_messager->GetQueue().size() == 1u);
}

TEST_F(PlayerWeaponsTest, AStronglyBankedAircraftNeitherDropsNorEntersBombingMode)
{
    maQuaternion banked;
    // A roll of 1.2 radians about the z axis, close to 69 degrees, which is past the bombing angle
    // limit.
    maQuaternion_FromAxisAngle(&banked, {1.2f, maVector3D(0.0f, 0.0f, 1.0f)});
    SetAttitude(banked);
    EXPECT_FALSE(aiPlayerWeapons_PassesAttitudeTest(banked, aiPlayerWeapons_BombingAngleLimit));
    // First as the fixture's default aircraft, which would drop on this press in level flight;
    // then as a bomber, where the same bank keeps it out of bombing mode.
    Carry(wsWeaponType_Bomb);
    m_input->OnFireSecondary(Press());
    EXPECT_EQ(Logic().fireSecondary, 0);

    m_player->m_unitType = aiUnitType_Bomber;
    m_input->OnFireSecondary(Press());
    EXPECT_FALSE(m_input->m_bombingMode);
    EXPECT_FALSE(m_input->m_bombingViewRequested);
    // It is still told to level out.
    EXPECT_EQ(Logic().attitudeHold, 1);

    // A limit of 0 passes only level flight; none divides by it.
    EXPECT_TRUE(aiPlayerWeapons_PassesAttitudeTest(maQuaternion_Identity, 0.0f));
    EXPECT_FALSE(aiPlayerWeapons_PassesAttitudeTest(banked, 0.0f));
}

TEST_F(PlayerWeaponsTest, InBombingModeThePrimaryTriggerReleasesBombsAndTheViewFollowsTheRequest)
{
    m_player->m_unitType = aiUnitType_Bomber;
    Carry(wsWeaponType_Bomb);
    m_input->OnFireSecondary(Press());
    // The rest of the test needs the request. The handler only records it; the camera and the HUD
    // change in UpdateBombing().
    ASSERT_TRUE(m_input->m_bombingViewRequested);

    // The next update enters the bombing view.
    m_input->UpdateBombing(0.1f);
    EXPECT_TRUE(m_input->m_bombingViewActive);
    EXPECT_EQ(gfxCamera_GetLastBlend().manipulator, gfxCamera_BombingManipulator);
    EXPECT_FLOAT_EQ(gfxCamera_GetLastBlend().time, 0.75f);
    EXPECT_EQ(gfxCamera_GetLastBlend().blendType, aiPlayerCamera_BlendMode);
    EXPECT_TRUE(m_indicator->IsActive());
    // The indicator begins at a fade value of 0 on entry, and on leaving it is given the blend
    // time of 0.75.
    EXPECT_EQ(m_indicator->GetFadeValue(), 0.0f);
    EXPECT_TRUE(m_indicator->IsChanged());
    EXPECT_TRUE(gfxHUDManager::GetInstance()->IsGroupVisible(gfxHUDGroup_Bombing));
    EXPECT_FALSE(gfxHUDManager::GetInstance()->IsGroupVisible(gfxHUDGroup_Flight));
    FinishBlend();

    m_input->OnFirePrimary(Press());
    // In bombing mode the primary trigger sets the secondary flag and leaves its own at 0, so the
    // guns stay silent while bombs are released.
    EXPECT_EQ(Logic().fireSecondary, 1);
    EXPECT_EQ(Logic().firePrimary, 0);
    EXPECT_TRUE(m_input->m_bombReleaseHeld);
    m_input->OnFirePrimary(Release());
    EXPECT_EQ(Logic().fireSecondary, 0);
    EXPECT_FALSE(m_input->m_bombReleaseHeld);

    // Letting go of the secondary ends the request; the next update leaves the view.
    m_input->OnFireSecondary(Release());
    EXPECT_FALSE(m_input->m_bombingMode);
    m_input->UpdateBombing(0.1f);
    EXPECT_FALSE(m_input->m_bombingViewActive);
    // Leaving goes back to the manipulator that SetUp made current, with the same 0.75 blend time
    // as on the way in.
    EXPECT_EQ(gfxCamera_GetLastBlend().manipulator, gfxCamera_PlayerManipulator);
    EXPECT_FLOAT_EQ(gfxCamera_GetLastBlend().time, 0.75f);
    EXPECT_FALSE(m_indicator->IsActive());
    EXPECT_FLOAT_EQ(m_indicator->GetFadeValue(), 0.75f);
    EXPECT_TRUE(gfxHUDManager::GetInstance()->IsGroupVisible(gfxHUDGroup_Flight));
}

// Walks through both changes of camera: from the bombing view to the bomb after the primary
// trigger has been held for 0.5 s, and back when it is let go while the secondary is still down.
TEST_F(PlayerWeaponsTest, TheBombFollowCameraComesAfterHalfASecondHeldAndGoesOnRelease)
{
    m_player->m_unitType = aiUnitType_Bomber;
    Carry(wsWeaponType_Bomb);
    m_input->OnFireSecondary(Press());
    m_input->UpdateBombing(0.1f);
    FinishBlend();
    // Checks that FinishBlend() worked, since the steps below start from a bombing camera that is
    // fully in force.
    ASSERT_EQ(gfxCamera_GetDominantManipulator(), gfxCamera_BombingManipulator);
    // Gives the camera a bomb to follow; SetUp left this at -1, and with -1 the follow camera does
    // not come up.
    gfxCamera_SetFollowBombProjectile(42);

    // Held for less than 0.5 s: never the bomb-follow camera.
    m_input->OnFirePrimary(Press());
    // Four updates of 0.1 s add up to 0.4 s, just short of the half second.
    for (int32_t i = 0; i < 4; ++i)
        m_input->UpdateBombing(0.1f);
    EXPECT_FALSE(m_input->m_bombFollowActive);
    EXPECT_EQ(gfxCamera_GetLastBlend().manipulator, gfxCamera_BombingManipulator);
    // A new press starts the half second again.
    m_input->OnFirePrimary(Release());
    m_input->OnFirePrimary(Press());
    // 0.3 s is not enough and the further 0.2 s makes exactly 0.5 s, which is. Had the release not
    // restarted the count, the earlier 0.4 s plus 0.3 s would already have passed the limit here.
    m_input->UpdateBombing(0.3f);
    EXPECT_FALSE(m_input->m_bombFollowActive);
    m_input->UpdateBombing(0.2f);
    EXPECT_TRUE(m_input->m_bombFollowActive);
    EXPECT_EQ(gfxCamera_GetLastBlend().manipulator, gfxCamera_BombFollowManipulator);
    // A blend time of 0 makes this a cut, unlike the 0.75 used for entering the bombing view.
    EXPECT_EQ(gfxCamera_GetLastBlend().time, 0.0f);
    EXPECT_FALSE(m_input->m_bombingMode);
    EXPECT_FALSE(m_input->m_bombingViewActive);
    // Both HUD groups are hidden while the camera follows the bomb; the bombing group returns with
    // the bombing view.
    EXPECT_FALSE(gfxHUDManager::GetInstance()->IsGroupVisible(gfxHUDGroup_Bombing));
    EXPECT_FALSE(gfxHUDManager::GetInstance()->IsGroupVisible(gfxHUDGroup_Flight));
    FinishBlend();

    // Still held: the camera stays on the bomb.
    m_input->UpdateBombing(0.1f);
    EXPECT_TRUE(m_input->m_bombFollowActive);
    // Let go, with the secondary still held: back to the bombing view at once.
    m_input->OnFirePrimary(Release());
    m_input->UpdateBombing(0.1f);
    EXPECT_FALSE(m_input->m_bombFollowActive);
    EXPECT_EQ(gfxCamera_GetLastBlend().manipulator, gfxCamera_BombingManipulator);
    EXPECT_EQ(gfxCamera_GetLastBlend().time, 0.0f);
    EXPECT_TRUE(m_input->m_bombingViewActive);
    EXPECT_TRUE(gfxHUDManager::GetInstance()->IsGroupVisible(gfxHUDGroup_Bombing));
    // Going back also drops the followed projectile, so a later hold needs a new one.
    EXPECT_FALSE(gfxCamera_HasFollowBombProjectile());
}

TEST_F(PlayerWeaponsTest, NoBombFollowCameraInANetworkGameOrWithoutABomb)
{
    // Each pass takes away one condition and keeps the other: first a network game with a bomb to
    // follow, then a local game with none.
    for (const bool network : {true, false})
    {
        meGameState::GetInstance()->SetNetworkGame(network);
        gfxCamera_SetFollowBombProjectile(network ? 42 : -1);
        // Set directly instead of through a press of the secondary, so the test needs neither a
        // bomber nor a weapon group.
        m_input->m_bombingMode = true;
        m_input->OnFirePrimary(Press());
        // Ten updates of 0.1 s make 1 s, twice the time that otherwise brings up the follow
        // camera.
        for (int32_t i = 0; i < 10; ++i)
            m_input->UpdateBombing(0.1f);
        EXPECT_FALSE(m_input->m_bombFollowActive) << network;
        // Ends the hold so that the second pass starts with a fresh press.
        m_input->OnFirePrimary(Release());
    }
}

// ---------------------------------------------------------------------------
// Through the input chain: a recording replayed as the space key, which the configuration
// turns into "PlayerControl_FireSecondary".

const ctlInputRecording* s_recording = nullptr;
// The factory takes no arguments, so the recording reaches it through s_recording, which must be
// set before the input manager is created.
ctlControllerImplementor* PlayerWeaponsMakeReplay()
{
    return new ctlControllerImplementor_Replay(*s_recording);
}

TEST_F(PlayerWeaponsTest, ReplayedPressesFireOneRocketEach)
{
    // Pressed at step 0, held to step 2, let go at 3, pressed again at 4 and held.
    static const char k_text[] = "TarnwingInputRecording 1\n0 67 1\n3 67 0\n4 67 1\nend 7\n";
    ctlInputRecording recording;
    crString error;
    // The size leaves out the terminating zero of the literal.
    ASSERT_TRUE(recording.Parse(k_text, sizeof(k_text) - 1, &error)) << error.c_str();
    s_recording = &recording;
    ctlSignalName_Clear();
    dbTypeManager::Instance()->ResolveAll();
    // Installed before twInputManager::CreateInstance(), so that the manager's controllers can
    // come from the replay.
    ctl_SetImplementorFactory(&PlayerWeaponsMakeReplay);
    pmRenderControl_SetApplicationActive(true);
    meGameState_SetActiveControllerPort(-1);
    twInputManager::CreateInstance();
    ctlInputSignals signals;
    ctlInputConfigSignal fire("PlayerControl_FireSecondary", InputConfigSignal_Logical, "ctlSingleInput", 0.0f, false);
    fire.AddSource(crString("key_space"));
    signals.Append(fire);
    twInputManager::GetInstance()->ApplyInputSignals(signals);
    // Connected after the signals exist.
    m_input = std::make_unique<aiPlayerInput>();
    // Connects by hand only if the constructor has not already done so, so the handlers are not
    // connected twice.
    if (!m_input->m_connected)
        m_input->ConnectInput();

    Carry(wsWeaponType_Rocket);
    std::vector<int32_t> fired;
    // Seven steps, as many as the recording's "end 7". Each update is followed by a read of the
    // flag, so fired[i] is what step i produced.
    for (int32_t step = 0; step < 7; ++step)
    {
        twInputManager::GetInstance()->Update();
        fired.push_back(Logic().fireSecondary);
        // The weapon takes the shot; a later dispatch sets the flag again or not.
        Logic().fireSecondary = 0;
    }
    // Two presses, two shots; the held steps between and after fire nothing.
    int32_t shots = 0;
    for (size_t i = 0; i < fired.size(); ++i)
    {
        shots += fired[i];
        // No two steps in a row may fire. A result of 1, 0, 0, 0, 1, 0, 0 passes; a rocket that
        // fired again while held would give neighbouring ones and fail here.
        if (i > 0 && fired[i] == 1)
        {
            EXPECT_EQ(fired[i - 1], 0) << i;
        }
    }
    EXPECT_EQ(shots, 2);
    EXPECT_EQ(fired[0], 1);
    // The key is still down at the last step, and holding alone must not fire.
    EXPECT_EQ(fired.back(), 0);

    // The input is connected to the manager's signals, so it goes before the manager does.
    m_input.reset();
    twInputManager::DestroyInstance();
    ctl_SetImplementorFactory(nullptr);
    ctlSignalName_Clear();
    // The recording is a local of this test, so the pointer must not outlive it.
    s_recording = nullptr;
}

// ---------------------------------------------------------------------------
// Manoeuvre buttons

using Handler = bool (aiPlayerInput::*)(const ctlInputData&);
// Ties together the three things a manoeuvre test needs: the index of the control in m_controls,
// the value expected in m_manoeuvre and the handler to call. The two numbers come from different
// enumerations and are not interchangeable.
struct Button
{
    int32_t type;
    int32_t kind;
    Handler handler;
};
const Button k_buttons[] = {
    {PlayerInputType_ManoeuvreBreakLeft, aiPlayerManoeuvre_BreakLeft, &aiPlayerInput::OnManoeuvreBreakLeft},
    {PlayerInputType_ManoeuvreBreakRight, aiPlayerManoeuvre_BreakRight, &aiPlayerInput::OnManoeuvreBreakRight},
    {PlayerInputType_ManoeuvreRollLeft, aiPlayerManoeuvre_RollLeft, &aiPlayerInput::OnManoeuvreRollLeft},
    {PlayerInputType_ManoeuvreRollRight, aiPlayerManoeuvre_RollRight, &aiPlayerInput::OnManoeuvreRollRight},
    {PlayerInputType_ManoeuvreImmelmann, aiPlayerManoeuvre_Immelmann, &aiPlayerInput::OnManoeuvreImmelmann},
    {PlayerInputType_ManoeuvreSplitS, aiPlayerManoeuvre_SplitS, &aiPlayerInput::OnManoeuvreSplitS},
};

TEST_F(PlayerWeaponsTest, EachManoeuvreButtonStartsItsManoeuvreOnAPress)
{
    for (const Button& button : k_buttons)
    {
        // A held input alone starts nothing, so a button that was already down cannot set off a
        // manoeuvre.
        EXPECT_FALSE((m_input.get()->*button.handler)(Held())) << button.kind;
        EXPECT_EQ(m_player->m_manoeuvre, aiPlayerManoeuvre_None);
        // Unlike the fire handlers, a manoeuvre handler returns true when it has started
        // something.
        EXPECT_TRUE((m_input.get()->*button.handler)(Press())) << button.kind;
        EXPECT_EQ(m_player->m_manoeuvre, button.kind);
        EXPECT_EQ(HoldTime(button.type), 0.0f);
        EXPECT_EQ(gfxCamera_GetLastBlend().manipulator, gfxCamera_ManoeuvreManipulator);
        EXPECT_TRUE(gfxHUDManager::GetInstance()->IsLetterboxMode());
        EXPECT_FALSE((m_input.get()->*button.handler)(Release()));
        EXPECT_EQ(HoldTime(button.type), -1.0f);
        // Ended by hand, because a running manoeuvre would make the next button in the table
        // refuse.
        m_player->EndManoeuvre();
        EXPECT_EQ(m_player->m_manoeuvre, aiPlayerManoeuvre_None);
        EXPECT_FALSE(gfxHUDManager::GetInstance()->IsLetterboxMode());
    }
}

TEST_F(PlayerWeaponsTest, ManoeuvreButtonsAreRefusedWhereNoManoeuvreMayStart)
{
    struct Case
    {
        const char* name;
        void (*apply)(PlayerWeaponsTest&);
        // Each case puts back what it changed, so that the next one meets a single obstacle and
        // not several.
        void (*undo)(PlayerWeaponsTest&);
    };
    const Case cases[] = {
        {"on the ground",
         [](PlayerWeaponsTest& t) {
             static_cast<aiFlightPhysics*>(aiEntity_GetPhysicsData(*t.m_player))->m_flightFlags |= aiFlightFlag_OnGround;
         },
         [](PlayerWeaponsTest& t) {
             // The complement is computed as an int, so it is brought back to 16 bits before it
             // masks the flags.
             static_cast<aiFlightPhysics*>(aiEntity_GetPhysicsData(*t.m_player))->m_flightFlags &=
                 uint16_t(~aiFlightFlag_OnGround);
         }},
        {"dying", [](PlayerWeaponsTest& t) { t.m_player->m_stateFlags |= aiEntityFlag_Dying; },
         [](PlayerWeaponsTest& t) { t.m_player->m_stateFlags &= ~aiEntityFlag_Dying; }},
        {"in a bomber", [](PlayerWeaponsTest& t) { t.m_player->m_unitType = aiUnitType_Bomber; },
         [](PlayerWeaponsTest& t) { t.m_player->m_unitType = aiUnitType_Fighter; }},
        {"during another", [](PlayerWeaponsTest& t) { t.m_player->StartManoeuvre(aiPlayerManoeuvre_RollLeft); },
         [](PlayerWeaponsTest& t) { t.m_player->EndManoeuvre(); }},
        {"entry disabled",
         [](PlayerWeaponsTest& t) {
             for (aiPlayerInput::Control& control : t.m_input->m_controls)
                 control.state = aiPlayerControl_Disabled;
         },
         [](PlayerWeaponsTest& t) {
             for (aiPlayerInput::Control& control : t.m_input->m_controls)
                 control.state = aiPlayerControl_Enabled;
         }},
        {"slew camera", [](PlayerWeaponsTest&) { SetSlewCameraActive(true); },
         [](PlayerWeaponsTest&) { SetSlewCameraActive(false); }},
        {"free look", [](PlayerWeaponsTest& t) { t.m_input->m_viewMode = aiPlayerView_FreeLook; },
         [](PlayerWeaponsTest& t) { t.m_input->m_viewMode = aiPlayerView_Normal; }},
    };
    for (const Case& c : cases)
    {
        c.apply(*this);
        // Read after apply(), because "during another" has a roll to the left running. The check
        // is that the manoeuvre does not change, not that there is none.
        const int32_t running = m_player->m_manoeuvre;
        for (const Button& button : k_buttons)
        {
            // The return value matters most for the roll-left button in the "during another" case:
            // the running manoeuvre is the same kind, so m_manoeuvre alone could not show a
            // restart.
            EXPECT_FALSE((m_input.get()->*button.handler)(Press())) << c.name << " " << button.kind;
            EXPECT_EQ(m_player->m_manoeuvre, running) << c.name;
        }
        c.undo(*this);
    }
    // And with nothing in the way the first button starts.
    EXPECT_TRUE(m_input->OnManoeuvreBreakLeft(Press()));
}
} // namespace
