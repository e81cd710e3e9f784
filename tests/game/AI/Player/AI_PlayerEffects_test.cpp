/*
 * Drives a player effects handler through game events and per-frame updates, then reads back which
 * rumbles and camera shakes resulted. The first fixture wires the handler to its own rumbler,
 * settings, effects and shakes, so tests can turn a playing slot or an applied shake back into an
 * index. One-off events such as damage or firing go straight to the handler, while dive, low
 * speed, warspeed, bomber and heartbeat effects are worked out in Update from a frame record. The
 * cutscene query and the periodic camera shake are shared state outside the fixture, so SetUp
 * resets both. The second fixture works on an object database instead and checks name lookup,
 * handler registration and the demo data.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "AI/Player/AI_PlayerEffects.h"
#include "AI/Player/AI_PlayerIntensity.h"
#include "Database/DB_Folder.h"
#include "Database/DB_TreeFixture.h"
#include "Database/DB_XmlObjectFile.h"
#include "Graphics/Simulation/Cameras/GFX_CameraShake.h"
#include "Input/RMB_RumbleEffect.h"
#include "Input/RMB_Rumbler.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "TW_TestSupport.h"

namespace
{
// Lives at file scope because the query is installed as a plain function pointer, which cannot
// carry a fixture instance.
bool s_cutscene = false;
bool CutsceneQuery()
{
    return s_cutscene;
}

class aiPlayerEffectsTest : public ::testing::Test
{
protected:
    aiPlayerEffectsTest() : rumbler(nullptr, 8) {}

    void SetUp() override
    {
        // The flag outlives a single test, so a test that turned it on would otherwise silence the
        // next one.
        s_cutscene = false;
        aiPlayerEffects_SetCutsceneQuery(&CutsceneQuery);
        // Round limits keep the expected values easy to work out: a burst 25 away from the player
        // gives 1 - 25 / 100 = 0.75.
        settings.MaxFlakNearMissDistance = 100.0f;
        // The dive band is measured from a climbDive of 0.5. A value of 0.7 lies 0.2 past it,
        // which gives (0.2 - 0.1) / (0.3 - 0.1) = 0.5.
        settings.ClimbDiveAngleStartRumble = 0.1f;
        settings.ClimbDiveAngleMaxRumble = 0.3f;
        // The low-speed band runs the other way, on 0.5 minus the speed fraction, so slower flight
        // gives a stronger rumble.
        settings.SpeedStartRumble = 0.1f;
        settings.SpeedMaxRumble = 0.3f;
        settings.ExplosionDistanceFactor = 2.0f;
        settings.HeartBeatRepeatTime = 0.5f;
        settings.BomberRumbleDistance = 100.0f;
        settings.AdditionalBomberPercentage = 50.0f;
        handler.SetRumbler(&rumbler);
        handler.SetSettings(&settings);
        for (int32_t i = 0; i < aiPlayerRumble_Count; ++i)
        {
            // Effects kept in slots play once at a time.
            effects[i].CanPlayMultiple = !(i == aiPlayerRumble_PrimaryFire || i == aiPlayerRumble_WarSpeed ||
                                          i == aiPlayerRumble_Dive || i == aiPlayerRumble_MinSpeed ||
                                          i == aiPlayerRumble_Acceleration);
            handler.SetRumbleEffect(i, &effects[i]);
        }
        // Each record is told apart by its duration when applied.
        for (int32_t i = 0; i < aiPlayerShake_Count; ++i)
        {
            // Shake 3, for example, gets a duration of 103, and LastShake subtracts the base to
            // get 3 back.
            shakes[i].Duration = float(k_shakeDurationBase + i);
            handler.SetShake(i, &shakes[i]);
        }
        // The periodic shake is reached through a reference to shared camera state, so a shake
        // applied by an earlier test would still be readable here.
        gfxCamera_GetPeriodicShake() = gfxPeriodicCameraShake();
    }
    // Takes this fixture's query out of the shared hook, so later tests do not depend on its flag.
    void TearDown() override { aiPlayerEffects_SetCutsceneQuery(nullptr); }

    // The held slots' effects as effect numbers, with their intensities (a stopped slot is
    // released and only plays out its tail).
    std::vector<std::pair<int32_t, float>> Playing() const
    {
        std::vector<std::pair<int32_t, float>> playing;
        // Subtracting the array start turns the effect pointer into an index. That holds only
        // while the slots play effects from this fixture's own array.
        for (const rmbRumblerSlot& slot : rumbler.GetSlots())
            if (slot.active && slot.held)
                playing.emplace_back(int32_t(static_cast<const rmbRumbleEffect*>(slot.effect) - effects), slot.intensity);
        return playing;
    }
    // Returns the index of the shake applied last, or -1 when the duration is below the base, as
    // it is after the shake has been cleared.
    int32_t LastShake() const
    {
        const float duration = gfxCamera_GetPeriodicShake().duration;
        return duration < float(k_shakeDurationBase) ? -1 : int32_t(duration) - k_shakeDurationBase;
    }

    // The handler is given the addresses of the members above it. As the last one declared it is
    // destroyed first, so those members outlive it.
    rmbRumbler rumbler;
    rmbRumbleEffect effects[aiPlayerRumble_Count];
    // Being well above zero, the base lets shake 0 be told apart from a cleared shake.
    static constexpr int32_t k_shakeDurationBase = 100;
    gfxCameraShakeSettings shakes[aiPlayerShake_Count];
    aiPlayerEffectsSettings settings;
    aiPlayerEffectsHandler handler;
};

// Bit 1 of the flags is decided before the weapon kind: with it set, kind 6 counts as a collision,
// and without it as flak. Kinds 1 and 2 fall through to plain damage, and bit 0 changes nothing.
TEST_F(aiPlayerEffectsTest, DamageKinds)
{
    struct Case
    {
        const char* what;
        uint32_t flags;
        int32_t weaponKind;
        int32_t rumble, shake;
    } cases[] = {
        {"collision wins over flak", 0x2, 6, aiPlayerRumble_OnCollision, aiPlayerShake_OnCollision},
        {"ground impact", 0x6, 0, aiPlayerRumble_OnCollision, aiPlayerShake_OnCollision},
        {"flak over plain damage", 0x0, 6, aiPlayerRumble_OnFlakDamage, aiPlayerShake_OnFlakDamage},
        {"cannon", 0x0, 2, aiPlayerRumble_OnDamage, aiPlayerShake_OnDamage},
        {"ace kill hit", 0x1, 1, aiPlayerRumble_OnDamage, aiPlayerShake_OnDamage},
    };
    for (const Case& c : cases)
    {
        // Without this the previous row's rumble would still be held and Playing would return two
        // entries.
        rumbler.Reset();
        handler.OnDamage(c.flags, c.weaponKind);
        const std::vector<std::pair<int32_t, float>> expected = {{c.rumble, 1.0f}};
        EXPECT_EQ(Playing(), expected) << c.what;
        EXPECT_EQ(LastShake(), c.shake) << c.what;
    }
}

TEST_F(aiPlayerEffectsTest, NearMissesExplosionsAndBombers)
{
    // The bursts and explosions below share this x, so their distance is simply the offset on the
    // other axis.
    handler.SetPlayerPosition(maVector3D(10.0f, 0.0f, 0.0f));
    struct Case
    {
        float distance;
        bool plays;
        // Intensity falls linearly with distance. The limit itself is included: at exactly 100 the
        // effect still starts, with intensity 0, while at 150 no slot is taken.
        float intensity;
    } flak[] = {{0.0f, true, 1.0f}, {25.0f, true, 0.75f}, {100.0f, true, 0.0f}, {150.0f, false, 0.0f}};
    for (const Case& c : flak)
    {
        rumbler.Reset();
        handler.OnFlakBurst(maVector3D(10.0f, c.distance, 0.0f));
        // Asserted rather than expected, because the checks below index the first entry.
        ASSERT_EQ(Playing().size(), c.plays ? 1u : 0u) << c.distance;
        if (c.plays)
        {
            EXPECT_EQ(Playing()[0].first, aiPlayerRumble_OnFlakNearMiss);
            EXPECT_FLOAT_EQ(Playing()[0].second, c.intensity) << c.distance;
        }
    }
    // Explosions reach the distance factor x their radius.
    rumbler.Reset();
    // The reach is 2 x 20 = 40, so a blast 30 away gives 1 - 30 / 40 = 0.25. The next one, 50
    // away, is out of reach and must add nothing.
    handler.OnExplosion(maVector3D(10.0f, 0.0f, 30.0f), 20.0f);
    handler.OnExplosion(maVector3D(10.0f, 0.0f, 50.0f), 20.0f);
    ASSERT_EQ(Playing().size(), 1u);
    EXPECT_EQ(Playing()[0].first, aiPlayerRumble_OnExplosion);
    EXPECT_FLOAT_EQ(Playing()[0].second, 0.25f);

    // Three bombers reach 100 + 100 x 0.5 x 2 = 200; the nearest formation of the frame counts.
    handler.OnBomberFormation(maVector3D(10.0f, 150.0f, 0.0f), 3);
    handler.OnBomberFormation(maVector3D(10.0f, 150.0f, 0.0f), 1);
    // At 50 of a reach of 200 this gives 0.75 and replaces the 0.25 of the first call. The lone
    // bomber reaches just 100, so at 150 it contributes nothing and must not lower the value.
    handler.OnBomberFormation(maVector3D(10.0f, 50.0f, 0.0f), 3);
    EXPECT_FLOAT_EQ(handler.GetBomberProximity(), 0.75f);
    rumbler.Reset();
    aiPlayerEffectsFrame frame;
    frame.position = maVector3D(10.0f, 0.0f, 0.0f);
    // Update turns the gathered proximity into a slot and then clears it, so formations have to be
    // reported again before the next frame.
    handler.Update(frame, 0.1f);
    EXPECT_EQ(handler.GetBomberProximity(), 0.0f);
    ASSERT_GE(handler.GetSlot(aiPlayerRumbleSlot_BomberFormationNear), 0);
    EXPECT_FLOAT_EQ(rumbler.GetSlotIntensity(handler.GetSlot(aiPlayerRumbleSlot_BomberFormationNear)), 0.75f);
    // No formation was reported since the last update, so the proximity is still 0 and the slot is
    // let go.
    handler.Update(frame, 0.1f);
    EXPECT_EQ(handler.GetSlot(aiPlayerRumbleSlot_BomberFormationNear), -1);
}

// A default settings record has zero distances and zero-width bands. It must behave like a null
// pointer: no effect starts, and no division by a band width may leak into an intensity.
TEST_F(aiPlayerEffectsTest, MissingSettingsOrZeroBandsTurnEffectsOff)
{
    aiPlayerEffectsSettings zero;
    const aiPlayerEffectsSettings* const choices[] = {nullptr, &zero};
    for (const aiPlayerEffectsSettings* used : choices)
    {
        handler.SetSettings(used);
        rumbler.Reset();
        handler.OnFlakBurst(maVector3D(0.0f, 0.0f, 0.0f));
        handler.OnExplosion(maVector3D(0.0f, 0.0f, 0.0f), 10.0f);
        handler.OnBomberFormation(maVector3D(0.0f, 0.0f, 0.0f), 4);
        aiPlayerEffectsFrame frame;
        // A full dive and zero speed are the strongest inputs, so silence can be put down to the
        // settings and not to weak input.
        frame.climbDive = 1.0f;
        frame.speedFraction = 0.0f;
        handler.Update(frame, 0.1f);
        EXPECT_TRUE(Playing().empty()) << (used == nullptr ? "no settings" : "zero settings");
        EXPECT_EQ(handler.GetSlot(aiPlayerRumbleSlot_Dive), -1);
        EXPECT_EQ(handler.GetSlot(aiPlayerRumbleSlot_MinSpeed), -1);
    }
    // Damage and firing need no settings.
    handler.OnDamage(0, 1);
    // The last pass of the loop left the rumbler empty, so the single entry is the damage rumble.
    EXPECT_EQ(Playing().size(), 1u);
}

TEST_F(aiPlayerEffectsTest, FiringAndStopping)
{
    struct Case
    {
        const char* what;
        int32_t kind;
        // Bit 2 selects secondary fire: kind 3 plays nothing without it and a rocket release with
        // it. The count then separates a single release from a salvo.
        uint32_t flags;
        int32_t count;
        int32_t rumble; // -1 none
        int32_t shake;  // -1 none
        bool primary;
    } cases[] = {
        {"machine gun", 1, 0, 1, aiPlayerRumble_PrimaryFire, -1, true},
        {"cannon", 2, 0, 1, aiPlayerRumble_PrimaryFire, -1, true},
        {"jazz", 9, 0, 1, aiPlayerRumble_PrimaryFire, -1, true},
        {"primary rocket group", 3, 0, 1, -1, -1, false},
        {"one rocket", 3, 4, 1, aiPlayerRumble_RocketRelease, aiPlayerShake_OnRocketFire, false},
        {"a salvo", 3, 4, 2, aiPlayerRumble_RocketReleaseMulti, aiPlayerShake_OnRocketFire, false},
        {"bomb", 4, 4, 1, aiPlayerRumble_BombRelease, aiPlayerShake_OnBombFire, false},
        {"torpedo", 5, 4, 1, aiPlayerRumble_TorpedoRelease, aiPlayerShake_OnTorpedoFire, false},
        {"flare", 7, 4, 1, -1, -1, false},
    };
    for (const Case& c : cases)
    {
        rumbler.Reset();
        // Resetting the rumbler does not reset the handler, which may still count primary fire as
        // running from the last row. Stopping kind 1 clears that, and bit 3 keeps the overheat
        // event from being raised.
        handler.OnFireStop(1, 0x8, -1);
        // Rows that expect no shake would otherwise read the one left by an earlier row.
        gfxCamera_GetPeriodicShake() = gfxPeriodicCameraShake();
        handler.OnFire(c.kind, c.flags, c.count);
        const std::vector<std::pair<int32_t, float>> none;
        const std::vector<std::pair<int32_t, float>> one = {{c.rumble, 1.0f}};
        EXPECT_EQ(Playing(), c.rumble < 0 ? none : one) << c.what;
        EXPECT_EQ(LastShake(), c.shake) << c.what;
        EXPECT_EQ(handler.IsPrimaryFireActive(), c.primary) << c.what;
    }
    {
        // Kind 6, treated as flak by the damage code, has no release effect, so firing it as a
        // secondary weapon is reported in the log by its number.
        twLogCapture log;
        handler.OnFire(6, 4, 1);
        EXPECT_NE(log.Text().find("Unknown secondary weapon [6] firing, ignoring"), std::string::npos);
    }

    // Guns stopping raise the overheat event unless bit 3 is set; the primary rumble stops.
    struct Stop
    {
        int32_t kind;
        uint32_t flags;
        uint32_t events;
    } stops[] = {{1, 0, 1}, {2, 0, 1}, {9, 0, 1}, {9, 4, 1}, {1, 8, 0}, {3, 0, 0}, {4, 4, 0}};
    for (const Stop& s : stops)
    {
        rumbler.Reset();
        // Primary fire must be running first, or there would be nothing to see stopping.
        handler.OnFire(1, 0, 1);
        ASSERT_GE(handler.GetSlot(aiPlayerRumbleSlot_PrimaryFire), 0);
        // The count keeps growing over the rows, so the difference is compared and not the total.
        const uint32_t before = handler.GetGunsOverheatCount();
        handler.OnFireStop(s.kind, s.flags, 3);
        EXPECT_EQ(handler.GetGunsOverheatCount() - before, s.events) << s.kind << " " << s.flags;
        // Event and rumble are decided separately. Kind 9 with bit 2 set raises the event but
        // leaves the primary rumble running, while kind 1 with bit 3 set stops the rumble without
        // an event.
        const bool stopsPrimary = (s.kind == 1 || s.kind == 2 || s.kind == 9) && (s.flags & 4) == 0;
        EXPECT_EQ(handler.IsPrimaryFireActive(), !stopsPrimary) << s.kind << " " << s.flags;
        EXPECT_EQ(handler.GetSlot(aiPlayerRumbleSlot_PrimaryFire) == -1, stopsPrimary) << s.kind << " " << s.flags;
    }
}

TEST_F(aiPlayerEffectsTest, NothingStartsDuringACutscene)
{
    s_cutscene = true;
    handler.SetPlayerPosition(maVector3D(0.0f, 0.0f, 0.0f));
    handler.OnDamage(0, 0);
    // One unit away is well inside the flak limit of 100, so it is the cutscene that keeps this
    // quiet, not the range.
    handler.OnFlakBurst(maVector3D(0.0f, 0.0f, 1.0f));
    handler.OnExplosion(maVector3D(0.0f, 0.0f, 1.0f), 10.0f);
    handler.OnEnemyKilled();
    handler.OnFire(1, 0, 1);
    handler.OnFire(3, 4, 2);
    handler.AltitudeWarning(true);
    aiPlayerEffectsFrame frame;
    frame.warSpeed = true;
    handler.Update(frame, 0.1f);
    EXPECT_TRUE(Playing().empty());
    EXPECT_EQ(LastShake(), -1);
    EXPECT_FALSE(handler.IsPrimaryFireActive());
    // The heartbeat runs through cutscenes.
    handler.StartHeartbeat();
    handler.Update(frame, 0.1f);
    EXPECT_EQ(handler.GetHeartbeatSample().starts, 1u);
}

TEST_F(aiPlayerEffectsTest, WarspeedStopsDiveAndLowSpeed)
{
    aiPlayerEffectsFrame frame;
    frame.climbDive = 0.5f + 0.2f; // half-way through the dive band
    // With m at 1 the low-speed rumble is at full strength, while the acceleration rumble takes
    // the speed fraction itself, 0.2, as its intensity.
    frame.speedFraction = 0.2f;    // m = (0.5 - 0.2 - 0.1) / 0.2 = 1
    handler.Update(frame, 0.1f);
    ASSERT_GE(handler.GetSlot(aiPlayerRumbleSlot_Dive), 0);
    ASSERT_GE(handler.GetSlot(aiPlayerRumbleSlot_MinSpeed), 0);
    EXPECT_FLOAT_EQ(rumbler.GetSlotIntensity(handler.GetSlot(aiPlayerRumbleSlot_Dive)), 0.5f);
    EXPECT_FLOAT_EQ(rumbler.GetSlotIntensity(handler.GetSlot(aiPlayerRumbleSlot_MinSpeed)), 1.0f);
    EXPECT_FLOAT_EQ(rumbler.GetSlotIntensity(handler.GetSlot(aiPlayerRumbleSlot_Acceleration)), 0.2f);
    EXPECT_EQ(LastShake(), aiPlayerShake_OnDiveAttack);

    // A steeper dive raises the running slot's intensity.
    const int32_t dive = handler.GetSlot(aiPlayerRumbleSlot_Dive);
    frame.climbDive = 0.5f + 0.25f;
    handler.Update(frame, 0.1f);
    // The same slot number shows that the running rumble was adjusted and not stopped and started
    // again. The new intensity is (0.25 - 0.1) / 0.2 = 0.75.
    EXPECT_EQ(handler.GetSlot(aiPlayerRumbleSlot_Dive), dive);
    EXPECT_FLOAT_EQ(rumbler.GetSlotIntensity(dive), 0.75f);

    frame.warSpeed = true;
    // The frame still asks for a dive and for low speed, so both slots are emptied by warspeed
    // taking precedence.
    handler.Update(frame, 0.1f);
    EXPECT_EQ(handler.GetSlot(aiPlayerRumbleSlot_Dive), -1);
    EXPECT_EQ(handler.GetSlot(aiPlayerRumbleSlot_MinSpeed), -1);
    EXPECT_GE(handler.GetSlot(aiPlayerRumbleSlot_WarSpeed), 0);
    EXPECT_TRUE(handler.IsWarSpeedActive());
    EXPECT_EQ(LastShake(), aiPlayerShake_OnWarSpeed);
    // Clearing the shake first proves that the following update applies it anew, since the old
    // value would look the same.
    gfxCamera_GetPeriodicShake() = gfxPeriodicCameraShake();
    handler.Update(frame, 0.1f);
    EXPECT_EQ(LastShake(), aiPlayerShake_OnWarSpeed); // shaken every frame, started once
    EXPECT_EQ(handler.GetSlot(aiPlayerRumbleSlot_Dive), -1);

    frame.warSpeed = false;
    // Level flight and full speed lie outside both bands. Otherwise the dive and low-speed rumbles
    // would come back as soon as warspeed ends.
    frame.climbDive = 0.5f;
    frame.speedFraction = 1.0f;
    handler.Update(frame, 0.1f);
    EXPECT_EQ(handler.GetSlot(aiPlayerRumbleSlot_WarSpeed), -1);
    EXPECT_FALSE(handler.IsWarSpeedActive());
    EXPECT_EQ(handler.GetSlot(aiPlayerRumbleSlot_Dive), -1);
    EXPECT_EQ(handler.GetSlot(aiPlayerRumbleSlot_MinSpeed), -1);
}

TEST_F(aiPlayerEffectsTest, HeartbeatAloneRepeats)
{
    aiPlayerEffectsFrame frame;
    // Both values are at or past the full end of their bands. Together with the guns this gives
    // the heartbeat three held slots to clear.
    frame.climbDive = 0.8f;
    frame.speedFraction = 0.1f;
    handler.Update(frame, 0.1f);
    handler.OnFire(1, 0, 1);
    ASSERT_GE(handler.GetSlot(aiPlayerRumbleSlot_Dive), 0);

    handler.StartHeartbeat();
    EXPECT_TRUE(handler.IsHeartbeatActive());
    // The slots are already empty before the next update, so StartHeartbeat itself stops them.
    EXPECT_EQ(handler.GetSlot(aiPlayerRumbleSlot_Dive), -1);
    EXPECT_EQ(handler.GetSlot(aiPlayerRumbleSlot_MinSpeed), -1);
    EXPECT_EQ(handler.GetSlot(aiPlayerRumbleSlot_PrimaryFire), -1);
    // Every 0.5 s from the first frame: at 0.125, 0.625 and 1.125 over 1.25 s.
    for (int i = 0; i < 10; ++i)
        handler.Update(frame, 0.125f);
    // Steps of 0.125 are exact in binary, so four of them make exactly 0.5 and the beats fall on
    // updates 1, 5 and 9 without rounding drift.
    EXPECT_EQ(handler.GetHeartbeatSample().starts, 3u);
    EXPECT_EQ(handler.GetSlot(aiPlayerRumbleSlot_Dive), -1);
    for (const std::pair<int32_t, float>& playing : Playing())
        EXPECT_EQ(playing.first, aiPlayerRumble_HeartBeat);

    handler.StopHeartbeat();
    EXPECT_FALSE(handler.IsHeartbeatActive());
    EXPECT_FALSE(handler.GetHeartbeatSample().playing);
    EXPECT_TRUE(Playing().empty());
    rumbler.Reset(); // the released rumbles have played out
    handler.Update(frame, 0.1f);
    // The unchanged frame brings the dive rumble back, so the heartbeat held it off without
    // turning it off for good.
    EXPECT_GE(handler.GetSlot(aiPlayerRumbleSlot_Dive), 0);
}

TEST_F(aiPlayerEffectsTest, AltitudeWarnings)
{
    handler.AltitudeWarning(true);
    handler.AltitudeWarning(true);
    handler.AltitudeWarningExtreme(true);
    // Two entries, not three: this effect is allowed to play several times at once, so it is the
    // handler that ignores the repeated warning.
    ASSERT_EQ(Playing().size(), 2u);
    s_cutscene = true;
    // A cutscene blocks starting a warning but must not block ending one, or the rumble would hang
    // on.
    handler.AltitudeWarning(false);
    EXPECT_EQ(handler.GetSlot(aiPlayerRumbleSlot_AltitudeWarning), -1);
    handler.StopAll();
    EXPECT_TRUE(Playing().empty());
}

class aiPlayerEffectsDatabase : public tdbFixture
{
protected:
    void SetUp() override
    {
        // The database comes up before the listener and goes down after it. Handlers register with
        // the listener, so tests keep them as locals that are gone by TearDown.
        tdbFixture::SetUp();
        aiPlayerEffectsListener::CreateInstance();
    }
    void TearDown() override
    {
        aiPlayerEffectsListener::DestroyInstance();
        tdbFixture::TearDown();
    }
};

TEST_F(aiPlayerEffectsDatabase, RumbleNamesLookInWin32First)
{
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(
        types, root,
        "<dbFolder name=\"global\"><dbFolder name=\"input\"><dbFolder name=\"rumbleeffects\">"
        "<dbNamedObject name=\"Dive\" type=\"rmbRumbleEffect\" />"
        "<dbNamedObject name=\"WarSpeed\" type=\"rmbRumbleEffect\" />"
        "<dbNamedObject name=\"MinSpeed\" type=\"aiPlayerEffectsSettings\" />"
        "<dbFolder name=\"win32\"><dbNamedObject name=\"Dive\" type=\"rmbRumbleEffect\" /></dbFolder>"
        "</dbFolder></dbFolder></dbFolder>"));
    // Dive exists in both folders and the inner one wins; WarSpeed falls back to the outer folder.
    // MinSpeed is found under a wrong type and Acceleration not at all, and both give null.
    EXPECT_EQ(aiPlayerEffects_FindRumble("Dive"), objects->FindObjectByPath("global/input/rumbleeffects/win32/Dive"));
    EXPECT_EQ(aiPlayerEffects_FindRumble("WarSpeed"), objects->FindObjectByPath("global/input/rumbleeffects/WarSpeed"));
    EXPECT_EQ(aiPlayerEffects_FindRumble("MinSpeed"), nullptr);
    EXPECT_EQ(aiPlayerEffects_FindRumble("Acceleration"), nullptr);

    // A handler without settings warns and keeps the effects that need them off; it registers
    // itself with the listener while it lives.
    twLogCapture log;
    {
        aiPlayerEffectsHandler handler;
        EXPECT_NE(log.Text().find("global/PlayerEffectsSettings"), std::string::npos) << log.Text();
        EXPECT_EQ(aiPlayerEffects_GetHandler(), &handler);
        EXPECT_EQ(handler.GetRumbleEffect(aiPlayerRumble_Dive),
                  objects->FindObjectByPath("global/input/rumbleeffects/win32/Dive"));
        // Goes through the free function to the registered handler. Nothing is checked afterwards:
        // the call just has to cope with missing settings.
        aiPlayerEffects_OnExplosion(maVector3D(0.0f, 0.0f, 0.0f), 100.0f);
    }
    EXPECT_EQ(aiPlayerEffects_GetHandler(), nullptr);
}

TEST_F(aiPlayerEffectsDatabase, DemoDataIsComplete)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // The files are read into this folder, which is what makes lookups such as
    // global/PlayerEffectsSettings resolve.
    dbFolder* global = root->CreateFolderPath("global");
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, global, (std::string(source) + "/data/databases/global").c_str(),
                                                false));
    const auto* settings =
        static_cast<const aiPlayerEffectsSettings*>(objects->FindObjectByPath("global/PlayerEffectsSettings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_GT(settings->MaxFlakNearMissDistance, 0.0f);
    EXPECT_GT(settings->HeartBeatRepeatTime, 0.0f);
    // Built after the data is loaded, because the handler fetches its effects by name on
    // construction.
    aiPlayerEffectsHandler handler;
    // Secondary fire and enemy-on-tail are never played.
    for (int32_t i = 0; i < aiPlayerRumble_Count; ++i)
    {
        if (i != aiPlayerRumble_SecondaryFire && i != aiPlayerRumble_EnemyOnTail)
        {
            EXPECT_NE(handler.GetRumbleEffect(i), nullptr) << i;
        }
    }
    const char* shakes[] = {"OnCollision",  "OnFlakDamage",     "OnFlakNearMiss", "OnWarSpeed",    "OnDamage",   "OnEnemyDeath",
                            "OnCannonFire", "OnMachinegunFire", "OnRocketFire",   "OnTorpedoFire", "OnBombFire", "OnDiveAttack"};
    for (const char* shake : shakes)
        EXPECT_NE(gfxCameraShake_Find(shake), nullptr) << shake;

    aiPlayerIntensityControl* intensity = aiPlayerIntensityControl_Find();
    ASSERT_NE(intensity, nullptr);
    EXPECT_GT(intensity->IntensityIncreasePerUpdate, 0.0f);
    EXPECT_GT(intensity->TimeLastDeathValid, 0.0f);

    // Every level name must have a difficulty record, so a new level without data fails here with
    // its number.
    for (int32_t level = 0; level < aiMissionDifficulty_Count; ++level)
        EXPECT_NE(meDifficulty_Find(aiMissionDifficulty_GetName(level)), nullptr) << level;
    const meDifficulty* normal = meDifficulty_Find("Normal");
    ASSERT_NE(normal, nullptr);
    const aiSpeedMatchingParams* params = &normal->SpeedMatchingParams;
    EXPECT_EQ(params->EnabledSinglePlayer, 1);
    EXPECT_EQ(params->enabled, 0);
    EXPECT_EQ(params->maxCandidates, 16);
    EXPECT_EQ(params->DistanceThreshold, 400.0f);
}
} // namespace
