// The enemy kill zone: another player's ace kill seen from here. Peer messages are checked
// before they act; accepted ones slow the attacker through its temporal event, start the radial
// blur for an ace kill on the local player, drive the battle camera and ramp the attacker back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Sequences/AI_BattleCamera.h"
#include "AI/Sequences/AI_AceKillParams.h"
#include "AI/Sequences/AI_EnemyKillZone.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI_EntityManagerTestSupport.h"
#include "Core/CO_TimeManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_Registration.h"
#include "Database/DB_TypeManager.h"
#include "Debugging/CR_Debug.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "TW_TestSupport.h"
#include "UTL_ScreenSpace.h"

namespace
{
// Ids follow the order in which SetUp adds its four aircraft. Ids 0 to 2 get the remote flag
// there, which lets a message name them as attacker; id 3 stays without it and serves the refused
// cases.
constexpr int32_t kAttacker = 0;
constexpr int32_t kLocalPlayer = 1;
constexpr int32_t kOtherPlayer = 2;
constexpr int32_t kLocalAttacker = 3; // simulated here

// Bubble events keep floats as raw bits in integer words. Copying the bits gives the value back,
// while a numeric cast would not: 50.0f is stored as 0x42480000, which a cast would read as
// 1112014848.
float FromWord(uint32_t word)
{
    float value = 0.0f;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// Each test gets its own parameter records, four aircraft, a clock at 10 s and fresh managers.
// Messages go in through the manager, and the results are read from the attacker's temporal event,
// the global blur and opacity state and the battle camera.
class EnemyKillZoneTest : public EntityManagerTest
{
protected:
    // The order matters: types are resolved before records are made, the records exist before the
    // manager that loads them, and the aircraft are built before their physics flags are set.
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        types = dbTypeManager::Instance();
        objects = dbObjectManager::Instance();
        types->SetObjectManager(objects);
        types->ResolveAll();
        objects->Clear();
        dbFolder* root = objects->GetRootFolder();
        // Constructing aiEKZManager without this record is a fatal error, so it has to be in the
        // database before CreateInstance below.
        Make<aiEKZParameters>(root->CreateFolderPath("global/ai"), "EnemyKillZone");
        dbFolder* aceKill = root->CreateFolderPath("global/ai/acekill");
        params = Make<aiAceKillParams>(aceKill, "AKParamsMultiPlayer");
        // With a minimum of 0.2 these times give the rates the tests expect: (0.2 - 1) / 2 = -0.4
        // per second on the way down and (1 - 0.2) / 0.5 = 1.6 on the way back.
        params->SwitchToAKZCameraTime = 2.0f;
        params->SwitchFromAKZCameraTime = 0.5f;
        params->BubbleInnerRadius = 50.0f;
        params->BubbleOuterRadius = 150.0f;
        // State messages carry target type 7 by default, and that type selects this record. Its 4
        // s give the slower return rate, 0.8 / 4 = 0.2 per second.
        engine = Make<aiAceKillTargetTypeParams>(aceKill, "Engine");
        engine->SlowMotionSuccessDuration = 4.0f;

        for (int32_t i = 0; i < 4; ++i)
            Add({aiEntityType_SimpleAIAircraft, 100.0f, true, maVector3D(0.0f, 500.0f, 100.0f * float(i))});
        Build();
        // The flag is or-ed in so that the other network flags of the aircraft survive.
        for (int32_t id : {kAttacker, kLocalPlayer, kOtherPlayer})
            static_cast<aiPhysics*>(m_manager->GetEntity(id)->GetPhysicsData())->m_networkFlags |=
                aiPhysicsNetworkFlag_Remote;
        // The blur, the remembered attacker and the battle camera all depend on whether the victim
        // of a message is this entity.
        meGameState::GetInstance()->SetPlayerEntityId(kLocalPlayer);
        meGameState::GetInstance()->SetNetworkGame(true);

        coTimeManager::CreateInstance();
        // Events are looked up by entity id, so the storage must reach beyond the highest id in
        // use; 8 slots cover ids 0 to 3 with room to spare.
        coTimeManager::GetInstance()->CreateEventStorage(8);
        // The same value as the default start time of the messages, so no time has elapsed unless
        // a test moves the clock.
        ngTimeManager::SetNetworkTime(10.0f);
        aiAceKillZoneManager::CreateInstance();
        battleCam = std::make_unique<aiBattleCam>();
        aiEKZManager::CreateInstance();
        // Blur, opacity and camera blends are global and outlive a test, so they are reset both
        // here and in TearDown.
        gfxFullScreenEffects_ResetAll();
        gfxCamera_ResetBlends();
    }
    // The managers go before the database is cleared, because they were set up from its records.
    // The base class, which owns the aircraft, comes last.
    void TearDown() override
    {
        aiEKZManager::DestroyInstance();
        battleCam.reset();
        aiAceKillZoneManager::DestroyInstance();
        coTimeManager::DestroyInstance();
        ngTimeManager::SetNetworkTime(0.0f);
        objects->Clear();
        gfxFullScreenEffects_ResetAll();
        gfxCamera_ResetBlends();
        EntityManagerTest::TearDown();
    }

    // The type name comes from T itself, so the created object matches the static_cast. It works
    // only after ResolveAll. The returned pointer lets a test change a field later, as the
    // zero-duration tests do.
    template <class T>
    T* Make(dbFolder* folder, const char* name)
    {
        T* object = static_cast<T*>(types->CreateObject(T::GetStaticObjectType()->GetTypeName(), name));
        folder->AddObject(object, false);
        return object;
    }

    // A message that passes every check. The refusal cases each spoil a single field of it, so a
    // refusal can be put down to that field.
    static aiEKZActivatedMessage Activated(int32_t victim, float minimum = 0.2f, float start = 10.0f)
    {
        aiEKZActivatedMessage message;
        message.attackerId = kAttacker;
        message.victimId = victim;
        message.minimumScale = minimum;
        message.startTime = start;
        message.eventType = 0;
        return message;
    }
    // Also valid as it stands; target type 7 is accepted while 8 is refused.
    static aiEKZStateChangeMessage StateChange(int32_t state, int32_t targetType = 7, float start = 10.0f)
    {
        aiEKZStateChangeMessage message;
        message.attackerId = kAttacker;
        message.victimId = kLocalPlayer;
        message.state = state;
        message.startTime = start;
        message.minimumScale = 0.2f;
        message.targetType = targetType;
        return message;
    }
    // Returns a copy, so a test has to fetch the event again after sending another message.
    static coTemporalEvent Event(int32_t entity) { return coTimeManager::GetInstance()->GetEvent(uint32_t(entity)); }
    static aiEKZManager& Manager() { return *aiEKZManager::GetInstance(); }

    dbTypeManager* types = nullptr;
    dbObjectManager* objects = nullptr;
    aiAceKillParams* params = nullptr;
    aiAceKillTargetTypeParams* engine = nullptr;
    std::unique_ptr<aiBattleCam> battleCam;
};

// Two results are kept apart here: acceptance, which depends on the fields and slows the attacker,
// and the start of the blur, which also needs the local player as victim.
TEST_F(EnemyKillZoneTest, ActivationsAreCheckedAndOnlyOneOnTheLocalPlayerStartsTheBlur)
{
    struct Case
    {
        const char* what;
        aiEKZActivatedMessage message;
        bool accepted;
        bool blur;
    };
    // Ids 99 and 42 lie beyond the four aircraft, so they stand for entities that do not exist.
    aiEKZActivatedMessage unknownAttacker = Activated(kLocalPlayer);
    unknownAttacker.attackerId = 99;
    aiEKZActivatedMessage localAttacker = Activated(kLocalPlayer);
    localAttacker.attackerId = kLocalAttacker;
    aiEKZActivatedMessage negativeAttacker = Activated(kLocalPlayer);
    negativeAttacker.attackerId = -1;
    // NaN compares false with both ends of a range, so a check that only rejects values below 0 or
    // above 1 would let it through. Both float fields are therefore tried with it.
    aiEKZActivatedMessage notANumberStart = Activated(kLocalPlayer);
    notANumberStart.startTime = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"on the local player", Activated(kLocalPlayer), true, true},
        {"on another player", Activated(kOtherPlayer), true, false},
        {"unknown victim", Activated(42), false, false},
        {"unknown attacker", unknownAttacker, false, false},
        {"negative attacker", negativeAttacker, false, false},
        {"attacker simulated here", localAttacker, false, false},
        {"minimum above 1", Activated(kLocalPlayer, 1.5f), false, false},
        {"minimum below 0", Activated(kLocalPlayer, -0.1f), false, false},
        {"minimum not a number", Activated(kLocalPlayer, std::numeric_limits<float>::quiet_NaN()), false, false},
        {"start not a number", notANumberStart, false, false},
    };
    for (const Case& c : cases)
    {
        // The first row leaves an attacker, a blur and an event target of 0.2 behind. Without a
        // new manager and reset events and effects, the refused rows would see those instead of
        // -1, no blur and 1.0.
        aiEKZManager::DestroyInstance();
        aiEKZManager::CreateInstance();
        coTimeManager::GetInstance()->ResetAllEvents();
        gfxFullScreenEffects_ResetAll();
        twLogCapture log;
        EXPECT_EQ(Manager().ApplyAceKillActivated(c.message), c.accepted) << c.what;
        // The log line must appear exactly when the message is refused, so an accepted message
        // that logs it fails as well.
        EXPECT_EQ(log.Text().find("NV_AceKillActivated ignored") != std::string::npos, !c.accepted) << c.what;
        EXPECT_EQ(gfxFullScreenEffects_GetBlurMode(), c.blur ? gfxBlurMode_RadialBlur : gfxBlurMode_None) << c.what;
        EXPECT_EQ(Manager().GetAttacker(), c.blur ? kAttacker : -1) << c.what;
        // Every accepted activation slows the attacker here.
        EXPECT_EQ(Event(kAttacker).target, c.accepted ? 0.2f : 1.0f) << c.what;
        // Being the victim of a kill zone does not make the manager active, even in the row that
        // remembers an attacker.
        EXPECT_FALSE(Manager().IsActive()) << c.what;
        EXPECT_FALSE(aiEKZManager::IsAnyActive()) << c.what;
    }
    // The pointer is taken before the activation, so the loop below reads what the activation
    // wrote there.
    const float* blur = gfxFullScreenEffects_GetState().radialBlur;
    Manager().ApplyAceKillActivated(Activated(kLocalPlayer));
    const float expected[5] = {0.1f, 0.3f, 0.1f, 0.5f, 0.5f};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(blur[i], expected[i]) << i;
}

TEST_F(EnemyKillZoneTest, TheAttackersScaleFallsFromOneToTheMinimumOverTheSwitchTime)
{
    struct Case
    {
        float now;
        float scale;
    };
    // Start at 10 s, minimum 0.2, 2 s to the minimum: rate -0.4 per second. A start in the
    // future counts no time.
    for (const Case& c : {Case{10.0f, 1.0f}, Case{11.0f, 0.6f}, Case{11.5f, 0.4f}, Case{15.0f, 0.2f}, Case{4.0f, 1.0f}})
    {
        ngTimeManager::SetNetworkTime(c.now);
        ASSERT_TRUE(Manager().ApplyAceKillActivated(Activated(kOtherPlayer)));
        const coTemporalEvent event = Event(kAttacker);
        EXPECT_NEAR(event.scale, c.scale, 1e-5f) << c.now;
        // The rate does not depend on the time of arrival: it stays -0.4 even when the scale
        // already sits at the minimum.
        EXPECT_NEAR(event.rate, -0.4f, 1e-6f);
        EXPECT_EQ(event.target, 0.2f);
        EXPECT_EQ(event.type, 0);
        // A type 0 event uses its two id words for the attacker and the victim; other types fill
        // the same words differently.
        EXPECT_EQ(event.ids[0], kAttacker);
        EXPECT_EQ(event.ids[1], kOtherPlayer);
    }
    // A zero switch time reaches the minimum at once, without dividing by it.
    params->SwitchToAKZCameraTime = 0.0f;
    ngTimeManager::SetNetworkTime(10.0f);
    Manager().ApplyAceKillActivated(Activated(kOtherPlayer));
    EXPECT_EQ(Event(kAttacker).scale, 0.2f);
    EXPECT_EQ(Event(kAttacker).rate, 0.0f);
    EXPECT_TRUE(std::isfinite(Event(kAttacker).rate));
}

// The meaning of the id words depends on the event type: float bits of the inner and outer radius
// for type 1, and -1 in both for a type that is not known.
TEST_F(EnemyKillZoneTest, BubbleEventsCarryTheRadiiAndCentreAndUnknownTypesAreLoggedButWritten)
{
    aiEKZActivatedMessage bubble = Activated(kOtherPlayer);
    bubble.eventType = 1;
    bubble.bubbleCentre[0] = 1.0f;
    bubble.bubbleCentre[1] = 2.0f;
    bubble.bubbleCentre[2] = 3.0f;
    ASSERT_TRUE(Manager().ApplyAceKillActivated(bubble));
    coTemporalEvent event = Event(kAttacker);
    EXPECT_EQ(event.type, 1);
    EXPECT_EQ(FromWord(uint32_t(event.ids[0])), 50.0f);
    EXPECT_EQ(FromWord(uint32_t(event.ids[1])), 150.0f);
    // Only the middle coordinate is read back; with 1, 2 and 3 as the centre, a shifted or swapped
    // component would show.
    EXPECT_EQ(FromWord(event.values[1]), 2.0f);

    aiEKZActivatedMessage strange = Activated(kOtherPlayer);
    strange.eventType = 3;
    twLogCapture log;
    ASSERT_TRUE(Manager().ApplyAceKillActivated(strange));
    // The event type is not part of the message check. The call still returns true and the event
    // is written with type 3; the log line is the only sign of the trouble.
    EXPECT_NE(log.Text().find("Invalid temporal event type 3!"), std::string::npos);
    event = Event(kAttacker);
    EXPECT_EQ(event.type, 3);
    EXPECT_EQ(event.ids[0], -1);
    EXPECT_EQ(event.ids[1], -1);
}

// ApplyAceKillActivated tells whether the message was valid, OnAceKillActivated whether the effect
// started. With the other manager in state 2 the first returns true and the second false for the
// same message.
TEST_F(EnemyKillZoneTest, StartIsRefusedWhileTheAceKillModeRunsAndASecondActivationReplacesTheAttacker)
{
    aiAceKillZoneManager::GetInstance()->state = 2;
    EXPECT_TRUE(Manager().ApplyAceKillActivated(Activated(kLocalPlayer)));
    EXPECT_FALSE(Manager().OnAceKillActivated(Activated(kLocalPlayer)));
    EXPECT_EQ(Manager().GetAttacker(), -1);
    EXPECT_EQ(gfxFullScreenEffects_GetBlurMode(), gfxBlurMode_None);
    // The slow-down of the attacker does not depend on the start: it is written even though the
    // blur was refused.
    EXPECT_LT(Event(kAttacker).target, 1.0f);

    aiAceKillZoneManager::GetInstance()->state = 1;
    EXPECT_TRUE(Manager().OnAceKillActivated(Activated(kLocalPlayer)));
    // No state change ends the first attacker in between; the newer activation simply takes its
    // place.
    aiEKZActivatedMessage second = Activated(kLocalPlayer);
    second.attackerId = kOtherPlayer;
    EXPECT_TRUE(Manager().OnAceKillActivated(second));
    EXPECT_EQ(Manager().GetAttacker(), kOtherPlayer);
    EXPECT_FALSE(Manager().IsActive());
}

// The scale climbs from the message's minimum, not from the event's current value: 0.2 + rate *
// elapsed, at most 1. States 4 and 5 use the target type's success duration, states 3 and 6 the
// switch-back time. State 3 at 10.25 s gives 0.2 + 1.6 * 0.25 = 0.6; state 6 at 12 s would give
// 3.4 and stops at 1.
TEST_F(EnemyKillZoneTest, StateChangesRampTheAttackerBackAndOnlySomeForgetIt)
{
    struct Case
    {
        int32_t state;
        float now;
        float scale;  // of the attacker's event after the message
        float rate;
        bool keepsAttacker;
        int32_t targetType;  // remembered
    };
    // Minimum 0.2 from 10 s: the engine's success lasts 4 s (rate 0.2), the switch back 0.5 s
    // (rate 1.6).
    const Case cases[] = {
        {4, 11.0f, 0.4f, 0.2f, true, 7},  {5, 11.0f, 0.4f, 0.2f, false, 7}, {3, 10.25f, 0.6f, 1.6f, false, 0},
        {6, 12.0f, 1.0f, 1.6f, false, 0}, {4, 8.0f, 0.2f, 0.2f, true, 7},
    };
    for (const Case& c : cases)
    {
        // State 4 keeps the attacker and the target type, so a reused manager would carry both
        // into the next row.
        aiEKZManager::DestroyInstance();
        aiEKZManager::CreateInstance();
        ngTimeManager::SetNetworkTime(10.0f);
        // Each row first needs a running blur and a remembered attacker, otherwise their removal
        // could not be seen.
        ASSERT_TRUE(Manager().ApplyAceKillActivated(Activated(kLocalPlayer)));
        ASSERT_EQ(gfxFullScreenEffects_GetBlurMode(), gfxBlurMode_RadialBlur);
        // A value other than 0, so that a cleared opacity can be told from one that was left
        // alone.
        gfxFullScreenAKZ_SetOpacity(0.7f);
        ngTimeManager::SetNetworkTime(c.now);
        EXPECT_TRUE(Manager().ApplyAceKillStateChange(StateChange(c.state)));
        const coTemporalEvent event = Event(kAttacker);
        EXPECT_NEAR(event.scale, c.scale, 1e-5f) << c.state << " at " << c.now;
        EXPECT_NEAR(event.rate, c.rate, 1e-5f) << c.state;
        EXPECT_EQ(event.target, 1.0f) << c.state;
        EXPECT_EQ(gfxFullScreenEffects_GetBlurMode(), gfxBlurMode_None) << c.state;
        EXPECT_EQ(Manager().GetAttacker(), c.keepsAttacker ? kAttacker : -1) << c.state;
        EXPECT_EQ(Manager().GetTargetType(), c.targetType) << c.state;
        // The red mist is cleared at the end of states 3, 5 and 6 only.
        EXPECT_EQ(gfxFullScreenAKZ_GetOpacity(), c.keepsAttacker ? 0.7f : 0.0f) << c.state;
        EXPECT_FALSE(Manager().IsActive());
    }
}

// State 4 reads the engine record's duration and state 3 the switch-back time, so both divisors
// are zero in turn. Dividing 0.8 by them would give an infinite rate.
TEST_F(EnemyKillZoneTest, ZeroRampDurationsLandAtNormalTimeAtOnce)
{
    engine->SlowMotionSuccessDuration = 0.0f;
    params->SwitchFromAKZCameraTime = 0.0f;
    for (int32_t state : {4, 3})
    {
        // Puts the attacker back into slow motion before each state, so that the 1.0 must come
        // from the message and not from the state before it.
        coTimeManager::GetInstance()->SetEventScale(kAttacker, 0.2f, -0.4f, 0.2f);
        ngTimeManager::SetNetworkTime(10.0f);
        EXPECT_TRUE(Manager().ApplyAceKillStateChange(StateChange(state)));
        EXPECT_EQ(Event(kAttacker).scale, 1.0f) << state;
        EXPECT_EQ(Event(kAttacker).rate, 0.0f) << state;
    }
}

// Two kinds of bad message: a field that fails its check makes the call return false, while an
// unknown state number returns true, is logged and has no further effect.
TEST_F(EnemyKillZoneTest, BadStateMessagesAreLoggedAndIgnored)
{
    struct Case
    {
        aiEKZStateChangeMessage message;
        bool accepted;
        const char* logged;
    };
    // State 5 would ramp the attacker if it got through, so these rows show that the check comes
    // before any write.
    aiEKZStateChangeMessage localAttacker = StateChange(5);
    localAttacker.attackerId = kLocalAttacker;
    aiEKZStateChangeMessage badMinimum = StateChange(5);
    badMinimum.minimumScale = 2.0f;
    const Case cases[] = {
        {StateChange(5, 8), false, "NV_AceKillStateChange ignored"},
        {StateChange(5, -1), false, "NV_AceKillStateChange ignored"},
        {localAttacker, false, "NV_AceKillStateChange ignored"},
        {badMinimum, false, "NV_AceKillStateChange ignored"},
        {StateChange(7), true, "Invalid Ace Kill state 7!"},
        {StateChange(0), true, "Invalid Ace Kill state 0!"},
    };
    for (const Case& c : cases)
    {
        // 0.3 is neither the minimum of 0.2 nor normal time, so a write of either would be noticed
        // below.
        coTimeManager::GetInstance()->SetEventScale(kAttacker, 0.3f, -0.4f, 0.2f);
        twLogCapture log;
        EXPECT_EQ(Manager().ApplyAceKillStateChange(c.message), c.accepted) << c.logged;
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << c.logged;
        // Nothing changed.
        EXPECT_EQ(Event(kAttacker).scale, 0.3f) << c.logged;
        // The unknown states carry target type 7, yet it is not remembered: the value is still the
        // initial 0.
        EXPECT_EQ(Manager().GetTargetType(), 0) << c.logged;
    }
}

// State 1 makes the camera available, the button starts the shot, and state 2 or 6 sends it back.
// The victim of the message must be the local player for the offer.
TEST_F(EnemyKillZoneTest, StateMessagesOfferAndEndTheBattleCameraForTheLocalPlayer)
{
    battleCam->Enabled = false; // network games offer it anyway
    aiEKZStateChangeMessage onOther = StateChange(1);
    onOther.victimId = kOtherPlayer;
    EXPECT_TRUE(Manager().ApplyAceKillStateChange(onOther));
    EXPECT_EQ(battleCam->GetState(), aiBattleCamState_None);
    EXPECT_TRUE(Manager().ApplyAceKillStateChange(StateChange(1)));
    EXPECT_EQ(battleCam->GetState(), aiBattleCamState_Available);
    EXPECT_EQ(battleCam->GetTargetId(), kAttacker);
    // The offer has to be taken up first: the test is about ending a running shot, and only the
    // button makes it active.
    battleCam->OnFocusCameraButton(true);
    ASSERT_EQ(battleCam->GetState(), aiBattleCamState_Active);
    // State 2 (the attacker entered its zone) ends the shot.
    EXPECT_TRUE(Manager().ApplyAceKillStateChange(StateChange(2)));
    EXPECT_EQ(battleCam->GetState(), aiBattleCamState_Returning);

    // The common end of a miss ends an active shot too.
    battleCam.reset();
    // The old camera is destroyed beforehand, because make_unique builds the new one before the
    // assignment would release the old. The manager is never handed a camera by the test, so two
    // at once must be avoided.
    battleCam = std::make_unique<aiBattleCam>();
    Manager().ApplyAceKillStateChange(StateChange(1));
    battleCam->OnFocusCameraButton(true);
    ASSERT_EQ(battleCam->GetState(), aiBattleCamState_Active);
    EXPECT_TRUE(Manager().ApplyAceKillStateChange(StateChange(6)));
    EXPECT_EQ(battleCam->GetState(), aiBattleCamState_Returning);
}

// A missing slot does not make a message invalid: both calls return true, and only the write to
// the event is dropped.
TEST_F(EnemyKillZoneTest, AnAttackerWithoutATemporalEventSlotIsLoggedAndNothingIsWritten)
{
    coTimeManager::GetInstance()->DestroyEventStorage();
    // A single slot serves entity 0 only, so attacker 2 has none.
    coTimeManager::GetInstance()->CreateEventStorage(1);
    aiEKZActivatedMessage message = Activated(kLocalPlayer);
    message.attackerId = kOtherPlayer;
    twLogCapture log;
    EXPECT_TRUE(Manager().ApplyAceKillActivated(message));
    aiEKZStateChangeMessage change = StateChange(3);
    change.attackerId = kOtherPlayer;
    EXPECT_TRUE(Manager().ApplyAceKillStateChange(change));
    EXPECT_NE(log.Text().find("no temporal event for entity 2"), std::string::npos);
    // Slot 0 belongs to another entity; its untouched scale shows that the write did not land in
    // the wrong slot.
    EXPECT_EQ(Event(kAttacker).scale, 1.0f);
    EXPECT_EQ(Manager().GetAttacker(), -1);
    // Without a clock nothing is written either.
    coTimeManager::DestroyInstance();
    // Only the return value is checked, since Event would go through the clock that no longer
    // exists.
    EXPECT_TRUE(Manager().ApplyAceKillActivated(Activated(kLocalPlayer)));
    // TearDown destroys the clock again, so it gets an instance back.
    coTimeManager::CreateInstance();
}

// The stored position is the projected one minus 0.5 on each axis, so a player at 0.5, 0.5 is
// stored as 0, 0.
TEST_F(EnemyKillZoneTest, ThePlayersScreenPositionIsKeptRelativeToTheCentre)
{
    EXPECT_EQ(Manager().GetPlayerScreenX(), 0.0f);
    const maVector3D position(0.25f, -0.5f, 0.5f);
    static_cast<aiPhysics*>(m_manager->GetEntity(kLocalPlayer)->GetPhysicsData())->m_trajectory.m_position = position;
    maVector2D screen(0.0f, 0.0f);
    // The expected value comes from the same projection function, which is why the results can be
    // compared exactly.
    utlScreenSpace_WorldToScreen(position, &screen);
    Manager().UpdatePlayerScreenPosition();
    EXPECT_EQ(Manager().GetPlayerScreenX(), screen.x - 0.5f);
    EXPECT_EQ(Manager().GetPlayerScreenY(), screen.y - 0.5f);
    // Without a local player the last position stays.
    meGameState::GetInstance()->SetPlayerEntityId(-1);
    Manager().UpdatePlayerScreenPosition();
    EXPECT_EQ(Manager().GetPlayerScreenX(), screen.x - 0.5f);
}

// EXPECT_EXIT matches its pattern against stderr, so the formatted text has to get there. _Exit
// skips destructors and exit handlers and need not flush streams, hence the explicit flush. Code 3
// tells this exit from an ordinary one.
void EnemyKillZonePrintFatalAndExit(const char* format, va_list args, void*)
{
    std::vfprintf(stderr, format, args);
    std::fflush(stderr);
    std::_Exit(3);
}

using EnemyKillZoneDeathTest = EnemyKillZoneTest;

// The suite name ends in DeathTest, so googletest runs it ahead of the ordinary suites. The block
// given to EXPECT_EXIT runs in a child process: the handler and the emptied database do not reach
// this one.
TEST_F(EnemyKillZoneDeathTest, AMissingParametersRecordIsFatal)
{
    aiEKZManager::DestroyInstance();
    EXPECT_EXIT(
        {
            crDebug_SetFatalErrorHandler(EnemyKillZonePrintFatalAndExit, nullptr);
            objects->Clear();
            aiEKZManager manager;
        },
        ::testing::ExitedWithCode(3), "Unable to load data from database: /global/ai/EnemyKillZone");
    // The record is still present in this process, so the manager can be built again for TearDown.
    aiEKZManager::CreateInstance();
}
} // namespace
