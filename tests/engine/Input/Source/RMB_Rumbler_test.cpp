/*
 * Tests rumble effects, first alone and then played through a rumbler. An effect is a timeline of
 * states that GetStateAt samples for the strengths of the low and high motors; the rumbler plays
 * effects in slots, and its Update sums them and sends speeds to the pad. The fixture puts a
 * FakeSource underneath, so a test plays effects, calls Update and compares the last speeds that
 * arrived in the source's motors list. The final test loads the demo data's effects into the
 * object database and plays each one to its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CTL_TestDevices.h"
#include "Input/CTL_Controller.h"
#include "Input/CTL_DeviceImplementor.h"
#include "Input/CTL_Devices.h"
#include "Input/CTL_NullDevice.h"
#include "Input/RMB_RumbleEffect.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FileIO/FI_TestSupport.h"
#include "Input/RMB_Rumbler.h"
#include "TW_TestSupport.h"

namespace
{
struct StateSpec
{
    float low, high, time;
    rmbEffectTransition transition;
};

// An effect with the states (no random shifts), their effective times drawn.
void MakeEffect(rmbRumbleEffect& effect, std::initializer_list<StateSpec> states, bool continuous = false,
                int32_t loopBegin = 0, int32_t loopEnd = 0)
{
    // The list is rebuilt from nothing, so calling this again on the same effect replaces its
    // states and does not append to them.
    effect.States.clear();
    for (const StateSpec& spec : states)
    {
        rmbEffectState state;
        state.LowFrequency = spec.low;
        state.HighFrequency = spec.high;
        state.Timestamp = spec.time;
        state.Transition = spec.transition;
        effect.States.push_back(state);
    }
    effect.Continuous = continuous;
    effect.LoopBegin = loopBegin;
    effect.LoopEnd = loopEnd;
    // Has to follow the filling of States, since it works out each state's effectiveTime. As no
    // offsets are set here, the seed makes no difference and the effective times equal the
    // timestamps.
    effect.RandomiseTimes(1);
}

struct StateCase
{
    // t is the time since the start and h how long the effect was held. Equal values mean it is
    // still held; with h below t it was released at h, t - h seconds ago.
    float t, h;
    float low, high;
    bool finished;
};

void ExpectStates(const rmbRumbleEffect& effect, std::initializer_list<StateCase> cases)
{
    for (const StateCase& c : cases)
    {
        // -1 is no valid strength, so a GetStateAt that returned without writing both outputs
        // would be noticed, also when it reports the effect as finished.
        float low = -1.0f;
        float high = -1.0f;
        EXPECT_EQ(c.finished, effect.GetStateAt(c.t, c.h, &low, &high)) << "t " << c.t << " h " << c.h;
        EXPECT_NEAR(c.low, low, 1e-5f) << "t " << c.t << " h " << c.h;
        EXPECT_NEAR(c.high, high, 1e-5f) << "t " << c.t << " h " << c.h;
    }
}

TEST(rmbRumbleEffect, LinearAndInstantTransitions)
{
    rmbRumbleEffect linear;
    // A state's transition describes the way to it from the state before. With the linear one, t =
    // 1 is halfway from 0 to 2 s and gives 0.5 and 0.25. At 2 s the effect is finished but still
    // reports its last strengths, while a negative time is finished with 0.
    MakeEffect(linear, {{0, 0, 0, rmbEffectTransition_Instant}, {1, 0.5f, 2, rmbEffectTransition_Linear}});
    ExpectStates(linear, {{0, 0, 0, 0, false},
                          {1, 1, 0.5f, 0.25f, false},
                          {1.5f, 1.5f, 0.75f, 0.375f, false},
                          {2, 2, 1, 0.5f, true},
                          {5, 5, 1, 0.5f, true},
                          {-0.1f, 0, 0, 0, true}});
    rmbRumbleEffect instant;
    MakeEffect(instant, {{0, 0, 0, rmbEffectTransition_Instant}, {1, 0.5f, 2, rmbEffectTransition_Instant}});
    // An instant state applies over the whole stretch that leads to it, so its strengths are there
    // from t = 0 and not just from its own timestamp of 2.
    ExpectStates(instant, {{0, 0, 1, 0.5f, false}, {1, 1, 1, 0.5f, false}, {1.999f, 1.999f, 1, 0.5f, false}, {2, 2, 1, 0.5f, true}});
    // Linear results are clamped; instant ones are not.
    rmbRumbleEffect loud;
    MakeEffect(loud, {{0, 0, 0, rmbEffectTransition_Instant}, {3, -2, 2, rmbEffectTransition_Linear}});
    // Halfway, the interpolation gives 1.5 and -1, which are clamped to 1 and 0.
    ExpectStates(loud, {{1, 1, 1, 0, false}});
    rmbRumbleEffect none;
    ExpectStates(none, {{0, 0, 0, 0, true}});
}

TEST(rmbRumbleEffect, LoopHeldAndReleased)
{
    rmbRumbleEffect effect;
    // The loop runs from state 1 to state 2, from 1 s to 2 s, so it is 1 s long. While held, a
    // time past 2 s wraps: 4.5 is 3.5 after the loop's start, which leaves 0.5 and gives 1.5.
    // After the release the effect plays on from that wrapped place: t = 5.5 with h = 4.5 is 1.5 +
    // 1 = 2.5, where the strength is 0.8.
    MakeEffect(effect,
               {{0, 0, 0, rmbEffectTransition_Instant},
                {0.2f, 0, 1, rmbEffectTransition_Linear},
                {0.6f, 0, 2, rmbEffectTransition_Linear},
                {1.0f, 0, 3, rmbEffectTransition_Linear}},
               true, 1, 2);
    ExpectStates(effect, {
                             {0.5f, 0.5f, 0.1f, 0, false},  // before the loop's end it plays straight on
                             {1.5f, 1.5f, 0.4f, 0, false},
                             {4.5f, 4.5f, 0.4f, 0, false},  // held 4.5 s: evaluated at 1.5
                             {2.25f, 2.25f, 0.3f, 0, false}, // wrapped to 1.25
                             {5.5f, 4.5f, 0.8f, 0, false},  // released at 4.5: 1 s later it is at 2.5
                             {6.0f, 4.5f, 1.0f, 0, true},   // and reaches the last state 1.5 s later
                         });
}

TEST(rmbRumbleEffect, LoopIndexesOutsideTheStatesFinishTheEffect)
{
    struct Case
    {
        bool continuous;
        int32_t begin, end;
        bool finished;
    };
    // The order of the two indexes matters even without a loop: {false, 1, 0} finishes the effect,
    // whereas {false, 0, 7} plays although 7 is far beyond the two states.
    const Case cases[] = {
        {true, 0, 2, true},   // LoopEnd beyond the two states
        {true, -1, 0, true},  // LoopBegin before them
        {true, 5, 9, true},
        {true, 1, 0, true},   // LoopEnd before LoopBegin
        {false, 1, 0, true},
        {true, 0, 1, false},
        {false, 0, 7, false}, // without a loop the indexes are not used
    };
    for (const Case& c : cases)
    {
        rmbRumbleEffect effect;
        // Both states have the strength 0.5, so a playing effect gives 0.5 wherever the loop puts
        // it, and a result of 0 can only come from the index check.
        MakeEffect(effect, {{0.5f, 0.5f, 0, rmbEffectTransition_Instant}, {0.5f, 0.5f, 1, rmbEffectTransition_Linear}},
                   c.continuous, c.begin, c.end);
        float low = 0;
        float high = 0;
        EXPECT_EQ(c.finished, effect.GetStateAt(0.5f, 0.5f, &low, &high)) << c.begin << " " << c.end;
        EXPECT_FLOAT_EQ(c.finished ? 0.0f : 0.5f, low);
    }
}

TEST(rmbRumbleEffect, BrokenDataIsReportedAndFinishes)
{
    twLogCapture log;
    rmbRumbleEffect unsorted;
    // The effective times are 0, 3, 2 and 5, so 2.5 s fits between two pairs of neighbours, 0 to 3
    // and 2 to 5. The effect must end with strength 0 and log the problem, not pick one of them.
    MakeEffect(unsorted, {{0, 0, 0, rmbEffectTransition_Instant},
                          {1, 1, 3, rmbEffectTransition_Linear},
                          {1, 1, 2, rmbEffectTransition_Linear},
                          {1, 1, 5, rmbEffectTransition_Linear}});
    ExpectStates(unsorted, {{2.5f, 2.5f, 0, 0, true}});
    EXPECT_EQ(1, twCountOf(log.Text(), "rmbRumbleEffect::GetStateAt had a logic problem - perhaps the states aren't sorted by time"));
    rmbRumbleEffect late;
    // The first state starts at 0.5 s, so at 0.25 s there is no earlier state to start from. This
    // gets its own message, and like the unsorted case one sample logs it once.
    MakeEffect(late, {{1, 1, 0.5f, rmbEffectTransition_Instant}, {1, 1, 1, rmbEffectTransition_Linear}});
    ExpectStates(late, {{0.25f, 0.25f, 0, 0, true}});
    EXPECT_EQ(1, twCountOf(log.Text(), "rmbRumbleEffect::GetStateAt had an error in boundary checks"));
}

TEST(rmbRumbleEffect, RandomShiftsStayInTheirRange)
{
    rmbRumbleEffect effect;
    MakeEffect(effect, {{0, 0, 0, rmbEffectTransition_Instant}, {1, 1, 1, rmbEffectTransition_Linear}});
    effect.States[1].RandomOffsetMin = -0.25f;
    effect.States[1].RandomOffsetMax = 0.5f;
    // The timestamp 1 plus an offset from -0.25 up to but not including 0.5 gives a time in [0.75,
    // 1.5). State 0 has no offsets and must stay at 0 for each seed.
    for (uint32_t seed = 0; seed < 50; ++seed)
    {
        effect.RandomiseTimes(seed);
        EXPECT_EQ(0.0f, effect.States[0].effectiveTime);
        EXPECT_GE(effect.States[1].effectiveTime, 0.75f);
        EXPECT_LT(effect.States[1].effectiveTime, 1.5f);
    }
    // The same seed has to draw the same times again, even after other seeds were used in between.
    effect.RandomiseTimes(7);
    const float drawn = effect.States[1].effectiveTime;
    effect.RandomiseTimes(7);
    EXPECT_EQ(drawn, effect.States[1].effectiveTime);
}

// Wires a fake source with one pad, a controller and a rumbler with 8 slots together. Each test
// gets fresh ones, so changes to full, half or the rumbler's fields do not carry over to the next.
class RumblerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source = new FakeSource();
        // Set before the devices are initialised and the controller is built, so that both start
        // with a pad present.
        source->pads = 1;
        ctl_InitialiseDevicesWith(source);
        controller = new ctlController();
        rumbler = new rmbRumbler(controller, 8);
        // Effects with a single state and no loop play on until stopped, so their strengths are
        // constant and a test need not care how much time its updates add up to.
        MakeEffect(full, {{1, 1, 0, rmbEffectTransition_Instant}});
        MakeEffect(half, {{0.5f, 0.25f, 0, rmbEffectTransition_Instant}});
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the rumbler was given the controller, and the
        // controller was built on the devices. The source was handed to ctl_InitialiseDevicesWith
        // and is not deleted here.
        delete rumbler;
        delete controller;
        ctl_ShutdownDevices();
    }
    // The last speeds sent to the pad.
    std::pair<int32_t, int32_t> Sent()
    {
        // -1 is never a motor speed, so "nothing was sent" cannot be mistaken for "0 was sent".
        if (source->motors.empty())
            return {-1, -1};
        return {source->motors.back().low, source->motors.back().high};
    }

    FakeSource* source = nullptr;
    ctlController* controller = nullptr;
    rmbRumbler* rumbler = nullptr;
    rmbRumbleEffect full;
    rmbRumbleEffect half;
};

TEST_F(RumblerTest, SlotsFillUpToEight)
{
    // A null effect is refused and takes no slot: the first real one still gets slot 0.
    EXPECT_EQ(-1, rumbler->Play(nullptr, 1));
    for (int32_t slot = 0; slot < 8; ++slot)
        EXPECT_EQ(slot, rumbler->Play(&full, 1));
    EXPECT_EQ(-1, rumbler->Play(&full, 1));
    // IsPlaying asks whether this effect is in this slot, so another effect or a slot outside 0 to
    // 7 gives false.
    EXPECT_TRUE(rumbler->IsPlaying(&full, 7));
    EXPECT_FALSE(rumbler->IsPlaying(&half, 7));
    EXPECT_FALSE(rumbler->IsPlaying(&full, -1));
    EXPECT_FALSE(rumbler->IsPlaying(&full, 8));
    rumbler->StopAll();
    EXPECT_FALSE(rumbler->IsPlaying(&full, 0));
    EXPECT_EQ(0, rumbler->Play(&full, 1));
}

TEST_F(RumblerTest, SinglePlayEffects)
{
    half.CanPlayMultiple = false;
    EXPECT_EQ(0, rumbler->Play(&half, 1));
    // An effect with CanPlayMultiple off is refused while it is still in a slot. Slot 1 stays free
    // and goes to the next effect.
    EXPECT_EQ(-1, rumbler->Play(&half, 1));
    EXPECT_EQ(1, rumbler->Play(&full, 1));
    EXPECT_EQ(2, rumbler->Play(&full, 1));
}

TEST_F(RumblerTest, SlotIntensities)
{
    const int32_t slot = rumbler->Play(&full, 0.25f);
    EXPECT_FLOAT_EQ(0.25f, rumbler->GetSlotIntensity(slot));
    rumbler->SetSlotIntensity(slot, 0.5f);
    EXPECT_FLOAT_EQ(0.5f, rumbler->GetSlotIntensity(slot));
    EXPECT_FLOAT_EQ(0.0f, rumbler->GetSlotIntensity(8));
    // Slot 8 is one past the end. Setting it or releasing slot 99 is ignored, and reading slot 8
    // gives 0.
    rumbler->SetSlotIntensity(8, 1.0f); // nothing happens
    rumbler->Release(99);
    rumbler->Update(0.1f);
    // The intensity set while playing applies at the next update: 0.5 * 65535 is 32767.5, cut to
    // 32767.
    EXPECT_EQ(std::make_pair(32767, 32767), Sent());
}

struct SumCase
{
    float slotIntensity1, slotIntensity2, intensity;
    int32_t low, high;
};

TEST_F(RumblerTest, StrengthsSumAndSaturate)
{
    // Each effect's strength is scaled by its slot's intensity, summed and scaled by the rumbler's
    // own. The first row sums to 1.5 and 1.25 and saturates. In the fifth, the high strength is
    // 0.25 * 0.5 = 0.125, and 0.125 * 65535 = 8191.9 is cut to 8191.
    const SumCase cases[] = {
        {1, 1, 1, 65535, 65535},   // two effects at full strength give 1, not 2
        {1, 0, 1, 65535, 65535},
        {0.5f, 0, 1, 32767, 32767}, // 0.5 gives 32767
        {0, 1, 1, 32767, 16383},
        {0, 1, 0.5f, 16383, 8191},
        {0, 0, 1, 0, 0},
    };
    for (const SumCase& c : cases)
    {
        // Empties the slots of the row before; otherwise its effects would be added to the sums of
        // this one.
        rumbler->StopAll();
        rumbler->Play(&full, c.slotIntensity1);
        rumbler->Play(&half, c.slotIntensity2);
        rumbler->intensity = c.intensity;
        rumbler->Update(0.1f);
        EXPECT_EQ(std::make_pair(c.low, c.high), Sent());
        EXPECT_EQ(c.low, rumbler->GetMotors().GetLeftSpeed());
        EXPECT_EQ(c.high, rumbler->GetMotors().GetRightSpeed());
    }
}

TEST_F(RumblerTest, AContinuousOneStateEffectEndsTwoUpdatesAfterItsRelease)
{
    rmbRumbleEffect effect;
    // Both loop indexes are 0, so the loop has no length. While held it must keep giving the
    // state's strength.
    MakeEffect(effect, {{1, 0, 0, rmbEffectTransition_Instant}}, true, 0, 0);
    const int32_t slot = rumbler->Play(&effect, 1);
    for (int32_t frame = 0; frame < 5; ++frame)
    {
        rumbler->Update(0.1f);
        EXPECT_EQ(std::make_pair(65535, 0), Sent());
    }
    rumbler->ReleaseEffect(&effect);
    // The first update after the release still sends the full strength and keeps the slot. Only
    // the one after it sends 0 and frees the slot.
    rumbler->Update(0.1f);
    EXPECT_EQ(std::make_pair(65535, 0), Sent());
    EXPECT_TRUE(rumbler->IsPlaying(&effect, slot));
    rumbler->Update(0.1f);
    EXPECT_EQ(std::make_pair(0, 0), Sent());
    EXPECT_FALSE(rumbler->IsPlaying(&effect, slot));
}

TEST_F(RumblerTest, AOneStateEffectWithoutALoopPlaysUntilStopped)
{
    rmbRumbleEffect effect;
    MakeEffect(effect, {{0, 1, 0, rmbEffectTransition_Instant}});
    const int32_t slot = rumbler->Play(&effect, 1);
    // Without a loop a release changes nothing: the effect is still at full strength 20 seconds
    // later.
    rumbler->Release(slot);
    for (int32_t frame = 0; frame < 20; ++frame)
        rumbler->Update(1.0f);
    EXPECT_EQ(std::make_pair(0, 65535), Sent());
    rumbler->StopAll();
    // No update runs in between, so StopAll itself must send the zeros.
    EXPECT_EQ(std::make_pair(0, 0), Sent());
}

TEST_F(RumblerTest, OutputPauseAndBurst)
{
    rumbler->Play(&half, 1);
    rumbler->Update(0.1f);
    EXPECT_EQ(std::make_pair(32767, 16383), Sent());
    // Without output nothing is sent; StopAll still sets 0.
    rumbler->output = false;
    // Comparing the number of messages shows that nothing was sent. The speeds alone could not, as
    // a repeated message would carry the same ones.
    const size_t sent = source->motors.size();
    rumbler->Update(0.1f);
    EXPECT_EQ(sent, source->motors.size());
    rumbler->StopAll();
    EXPECT_EQ(std::make_pair(0, 0), Sent());
    rumbler->output = true;
    // Paused: 0 every frame, unless a burst is playing.
    rumbler->Play(&full, 1);
    rumbler->paused = true;
    rumbler->Update(0.1f);
    EXPECT_EQ(std::make_pair(0, 0), Sent());
    // A burst that has any time left at the start of an update plays for that whole update. 0.15 s
    // therefore covers two updates of 0.1 s (0.15, then 0.05 left) and the third sends 0. The
    // effect in the slot would give 65535, so 32767 comes from the burst.
    rumbler->burstTime = 0.15f;
    rumbler->intensity = 1.0f;
    rumbler->Update(0.1f);
    EXPECT_EQ(std::make_pair(32767, 32767), Sent());
    rumbler->Update(0.1f);
    EXPECT_EQ(std::make_pair(32767, 32767), Sent());
    rumbler->Update(0.1f);
    EXPECT_EQ(std::make_pair(0, 0), Sent());
    // Resuming clears any burst and plays the effects on.
    rumbler->burstTime = 1.0f;
    rumbler->paused = false;
    rumbler->Update(0.1f);
    EXPECT_EQ(0.0f, rumbler->burstTime);
    EXPECT_EQ(std::make_pair(65535, 65535), Sent());
}

TEST_F(RumblerTest, ResetClearsEverything)
{
    // Everything is first moved off its default, so that the checks below show what Reset
    // restores.
    rumbler->Play(&full, 0.5f);
    rumbler->intensity = 0.2f;
    rumbler->paused = true;
    rumbler->output = false;
    rumbler->burstTime = 3;
    rumbler->Reset();
    EXPECT_FLOAT_EQ(1.0f, rumbler->intensity);
    EXPECT_FALSE(rumbler->paused);
    EXPECT_TRUE(rumbler->output);
    EXPECT_EQ(0.0f, rumbler->burstTime);
    for (const rmbRumblerSlot& slot : rumbler->GetSlots())
    {
        EXPECT_FALSE(slot.active);
        EXPECT_EQ(nullptr, slot.effect);
        EXPECT_FLOAT_EQ(1.0f, slot.intensity);
    }
}

TEST_F(RumblerTest, ALostPadGetsNothing)
{
    rumbler->Play(&full, 1);
    source->padConnected = false;
    // The loss is noticed in the controller's update, so this has to run before the rumbler is
    // tried.
    controller->Update(); // the pad is found lost
    // Empties the record, so that anything listed at the end was sent after the loss. That
    // includes the zeros StopAll normally sends.
    source->motors.clear();
    rumbler->Update(0.1f);
    rumbler->StopAll();
    EXPECT_TRUE(source->motors.empty());
}

TEST(rmbRumbler, ControllersWithoutDevicesRumbleNowhere)
{
    ctlController controller(new ctlControllerImplementor_Null());
    rmbRumbler rumbler(&controller, 8);
    rmbRumbleEffect effect;
    MakeEffect(effect, {{1, 1, 0, rmbEffectTransition_Instant}});
    // Slots are handed out as usual without a device, but the motor speeds stay 0 although the
    // effect is at full strength.
    EXPECT_EQ(0, rumbler.Play(&effect, 1));
    rumbler.Update(0.1f);
    EXPECT_EQ(0, rumbler.GetMotors().GetLeftSpeed());
    rumbler.StopAll();
}
}  // namespace

namespace
{
// The demo data's rumble effects read as the database tool reads them, and played.
TEST(rmbRumbleEffect, DemoDataEffects)
{
    const char* sourceDir = std::getenv("TW_SOURCE_DIR");
    if (sourceDir == nullptr)
        GTEST_SKIP() << "TW_SOURCE_DIR is not set";
    fiTestSystem files;
    dbTypeManager* types = dbTypeManager::Instance();
    dbObjectManager* objects = dbObjectManager::Instance();
    types->SetObjectManager(objects);
    types->ResolveAll();
    // The object manager is a single shared instance, so objects from earlier tests are removed
    // before the folder is filled and these are removed again at the end.
    objects->Clear();
    dbFolder* folder = objects->GetRootFolder()->CreateFolderPath("global/input/rumbleeffects");
    const std::string directory = std::string(sourceDir) + "/data/databases/global/input/rumbleeffects";
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, folder, directory.c_str(), false));
    const char* const names[] = {"PrimaryFire", "HeartBeat", "OnExplosion", "OnDamage", "BombRelease", "RocketRelease"};
    for (const char* name : names)
    {
        dbNamedObject* object = folder->FindObject(name);
        ASSERT_NE(nullptr, object) << name;
        // The type is asserted first, because the static_cast below does not check it.
        ASSERT_EQ(rmbRumbleEffect::GetStaticObjectType(), object->GetObjectType()) << name;
        rmbRumbleEffect* effect = static_cast<rmbRumbleEffect*>(object);
        ASSERT_FALSE(effect->States.empty()) << name;
        // A first state later than 0 would leave a gap at the start, where GetStateAt reports an
        // error and ends the effect.
        EXPECT_EQ(0.0f, effect->States[0].Timestamp) << name;
        if (effect->Continuous)
        {
            // The same limits GetStateAt demands of a loop; data outside them would finish at once
            // and never be felt.
            EXPECT_LE(0, effect->LoopBegin) << name;
            EXPECT_LE(effect->LoopBegin, effect->LoopEnd) << name;
            EXPECT_LT(effect->LoopEnd, int32_t(effect->States.size())) << name;
        }
        // Held for a while, then released: every effect finishes.
        ctlController controller(new ctlControllerImplementor_Null());
        rmbRumbler rumbler(&controller, 8);
        const int32_t slot = rumbler.Play(effect, 1.0f);
        ASSERT_EQ(0, slot);
        // 60 frames of 1/30 s hold the effect for 2 s. After the release it has up to 300 frames,
        // 10 s, to end by itself.
        for (int32_t frame = 0; frame < 60; ++frame)
            rumbler.Update(1.0f / 30.0f);
        rumbler.Release(slot);
        for (int32_t frame = 0; frame < 300 && rumbler.IsPlaying(effect, slot); ++frame)
            rumbler.Update(1.0f / 30.0f);
        EXPECT_FALSE(rumbler.IsPlaying(effect, slot)) << name;
    }
    const rmbRumbleEffect* fire = static_cast<rmbRumbleEffect*>(folder->FindObject("PrimaryFire"));
    EXPECT_TRUE(fire->Continuous);
    EXPECT_FALSE(fire->CanPlayMultiple);
    EXPECT_EQ(rmbEffectTransition_Linear, fire->States[1].Transition);
    objects->Clear();
}
}  // namespace
