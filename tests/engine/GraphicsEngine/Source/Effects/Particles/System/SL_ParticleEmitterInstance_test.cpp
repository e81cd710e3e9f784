/*
 * Steps single emitters and particle groups by hand and checks counts, states, spawn carry and log
 * text along the way. The emitter tests create the factories first, since instances live in a pool
 * owned by them and must be gone before it is. A frame removes dead particles first, then spawns,
 * then ages, so a particle that passes its lifetime is still counted in that frame and disappears
 * in the next. The group tests work on the particle block directly, without an emitter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Particles/Modules/SL_ParticleModuleLifetime.h"
#include "Particles/Modules/SL_ParticleModuleLocation.h"
#include "SL_EmitterTestSupport.h"

namespace
{
constexpr float kThirtieth = 1.0f / 30.0f;

// Ages the particles as a lifetime of `seconds` would.
void slTest_SetLifetime(slParticleEmitterPrototype& emitter, float seconds)
{
    // Minimum and maximum are set to the same value, so whatever is drawn between them the
    // lifetime is exact and the tests can count frames.
    auto* lifetime = slTest_Module<slParticleModuleLifetime>(emitter);
    lifetime->SetLifetimeMin(seconds);
    lifetime->SetLifetimeMax(seconds);
}
}  // namespace

TEST(SlParticleEmitterInstance, TrailSpacingScalesWithShortFrames)
{
    // A trail moving 1.5 a frame with spacing 1: at 1/30 s every frame adds a point; at 1/60 s
    // the spacing doubles, so the third frame only drags the head along.
    slTestEmitterFactories factories;
    for (const auto& [dt, points] : {std::pair{kThirtieth, 4u}, std::pair{kThirtieth / 2.0f, 3u}})
    {
        auto emitter = slTest_MakeEmitter(slParticleDataType_Trail, 16, {0, 1}, 1.0f, -1.0f);
        slTest_SetLifetime(*emitter, 100.0f);
        // The infinite flag keeps the emitter running although the scheduled lifetime is 0, so
        // only the spacing decides how many points appear.
        slEffectScheduleItem item = {emitter.get(), 0.0f, 0.0f, slEffectScheduleItem_Infinite};
        auto instance = slTest_Instance(*emitter, &item);
        for (int frame = 0; frame < 4; ++frame)
        {
            // The move comes before the frame, so the frame sees the distance covered: x is 0,
            // 1.5, 3 and 4.5 over the four frames.
            slTest_MoveTo(instance.get(), 1.5f * float(frame));
            slTest_EmitterFrame(instance.get(), dt);
        }
        EXPECT_EQ(instance->GetGroup().GetCount(), points) << dt;
        // The head follows the emitter.
        EXPECT_FLOAT_EQ(slTest_Channel(instance.get(), 0, points - 1)[0], 4.5f) << dt;
    }
}

TEST(SlParticleEmitterInstance, FullTrailDropsItsOldestPointEachFrame)
{
    slTestEmitterFactories factories;
    // Spacing 0 lets every frame add a point, and the 100 s lifetime keeps age from removing any,
    // so points can go only because the capacity of 3 is reached.
    auto emitter = slTest_MakeEmitter(slParticleDataType_Trail, 3, {0, 1}, 0.0f, -1.0f);
    slTest_SetLifetime(*emitter, 100.0f);
    slEffectScheduleItem item = {emitter.get(), 0.0f, 0.0f, slEffectScheduleItem_Infinite};
    auto instance = slTest_Instance(*emitter, &item);
    for (int frame = 0; frame < 6; ++frame)
    {
        slTest_MoveTo(instance.get(), float(frame));
        slTest_EmitterFrame(instance.get(), kThirtieth);
        // The count climbs 1, 2, 3 and then stays there: frames 3, 4 and 5 each drop one point and
        // add one.
        EXPECT_EQ(instance->GetGroup().GetCount(), uint32_t(frame < 3 ? frame + 1 : 3));
    }
    // Points at x = 3, 4, 5: the three oldest went one a frame.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(slTest_Channel(instance.get(), 0, i)[0], float(3 + i));
}

TEST(SlParticleEmitterInstance, FullContinuousEmitterKeepsABoundedCarry)
{
    // Capacity 4, 60 a second at 0.1 s frames, particles living 0.25 s.
    slTestEmitterFactories factories;
    auto emitter = slTest_MakeEmitter(slParticleDataType_Sprite, 4, {1}, 60.0f, -1.0f);
    slTest_SetLifetime(*emitter, 0.25f);
    auto instance = slTest_Instance(*emitter);
    // Six are due in this frame (60 x 0.1) but only four fit.
    slTest_EmitterFrame(instance.get(), 0.1f);
    EXPECT_EQ(instance->GetGroup().GetCount(), 4u);
    slTest_EmitterFrame(instance.get(), 0.1f);
    // Full: the six due wait, but the carry never holds more than the capacity.
    EXPECT_EQ(instance->GetGroup().GetCount(), 4u);
    EXPECT_FLOAT_EQ(instance->GetSpawnCarry(), 4.0f);
    slTest_EmitterFrame(instance.get(), 0.1f);
    slTest_EmitterFrame(instance.get(), 0.1f);
    // The first four died at age 0.3 of 0.25; the carry refilled the group at once.
    EXPECT_EQ(instance->GetGroup().GetCount(), 4u);
    // Channel 6 holds the age as a share of the lifetime. The replacements have aged by one frame
    // of 0.1 s, and 0.1 / 0.25 is 0.4.
    EXPECT_FLOAT_EQ(slTest_Channel(instance.get(), 6)[0], 0.4f);
    EXPECT_EQ(instance->GetState(), slEffectComponentState_Active);

    // A rate too large for any count does not overflow it.
    emitter->required.spawnRateMin = slEvaluator<float>::Constant(3.0e38f);
    emitter->required.spawnRateMax = slEvaluator<float>::Constant(3.0e38f);
    // 3.0e38 times 0.1 s is 3.0e37, far beyond any 32-bit integer, so the amount has to be limited
    // while it is still a float.
    slTest_EmitterFrame(instance.get(), 0.1f);
    EXPECT_EQ(instance->GetGroup().GetCount(), 4u);
    EXPECT_LE(instance->GetSpawnCarry(), 4.0f);
}

TEST(SlParticleEmitterInstance, BurstFillsOnceThenFinishes)
{
    slTestEmitterFactories factories;
    // No rate is given, so all five particles come in the first frame.
    auto emitter = slTest_MakeEmitter(slParticleDataType_Sprite, 5, {1});
    slTest_SetLifetime(*emitter, 0.15f);
    auto instance = slTest_Instance(*emitter);
    slTest_EmitterFrame(instance.get(), 0.1f);
    EXPECT_EQ(instance->GetGroup().GetCount(), 5u);
    EXPECT_EQ(instance->GetState(), slEffectComponentState_Stopping);  // duration 0 is over
    // The particles reach 0.2 s here, past their 0.15 s, yet are still counted. The next frame
    // removes them, and with none left the emitter finishes.
    slTest_EmitterFrame(instance.get(), 0.1f);
    EXPECT_EQ(instance->GetGroup().GetCount(), 5u);
    slTest_EmitterFrame(instance.get(), 0.1f);
    EXPECT_EQ(instance->GetGroup().GetCount(), 0u);
    EXPECT_EQ(instance->GetState(), slEffectComponentState_Finished);
    // A further frame on a finished emitter must not start the burst again.
    slTest_EmitterFrame(instance.get(), 0.1f);
    EXPECT_EQ(instance->GetGroup().GetCount(), 0u);
}

TEST(SlParticleEmitterInstance, StoppedEmitterNeverSpawnsAndFinishesAfterItsLastParticle)
{
    slTestEmitterFactories factories;
    auto emitter = slTest_MakeEmitter(slParticleDataType_Sprite, 8, {1}, 20.0f, -1.0f);
    slTest_SetLifetime(*emitter, 0.25f);
    {
        auto stopped = slTest_Instance(*emitter);
        // Stopped before its first frame, the emitter has no particle to wait for and finishes
        // within one frame.
        stopped->StopEmitting();
        EXPECT_EQ(stopped->GetDuration(), 0.0f);
        slTest_EmitterFrame(stopped.get(), 0.1f);
        EXPECT_EQ(stopped->GetGroup().GetCount(), 0u);
        EXPECT_EQ(stopped->GetState(), slEffectComponentState_Finished);
    }
    auto instance = slTest_Instance(*emitter);
    slTest_EmitterFrame(instance.get(), 0.1f);
    // 20 a second for 0.1 s gives two particles.
    EXPECT_EQ(instance->GetGroup().GetCount(), 2u);
    EXPECT_EQ(instance->GetState(), slEffectComponentState_Active);
    instance->StopEmitting();
    std::vector<int32_t> states;
    for (int frame = 0; frame < 4; ++frame)
    {
        slTest_EmitterFrame(instance.get(), 0.1f);
        states.push_back(instance->GetState());
    }
    // State 3 lasts while particles remain and 4 follows when they are gone. At the stop the two
    // are 0.1 s old. The next frames bring them to 0.2 and 0.3 s, past 0.25, and the third frame
    // removes them and finishes the emitter.
    EXPECT_EQ(states, (std::vector<int32_t>{3, 3, 4, 4}));
}

TEST(SlParticleEmitterInstance, NormalisedAgeFollowsTheSchedule)
{
    slTestEmitterFactories factories;
    auto emitter = slTest_MakeEmitter(slParticleDataType_Sprite, 1, {1}, 1.0f, -1.0f);
    // After three frames of 0.5 s the age is 1.5 s. A finite 3 s schedule gives 0.5, a finite 1 s
    // schedule stops at 1, and an infinite one is not limited and reaches 1.5.
    const struct
    {
        uint32_t flags;
        float lifetime;
        float expected;
    } cases[] = {{slEffectScheduleItem_Infinite, 1.0f, 1.5f}, {0, 1.0f, 1.0f}, {0, 3.0f, 0.5f}};
    for (const auto& c : cases)
    {
        slEffectScheduleItem item = {emitter.get(), 0.0f, c.lifetime, c.flags};
        auto instance = slTest_Instance(*emitter, &item);
        for (int frame = 0; frame < 3; ++frame)
            slTest_EmitterFrame(instance.get(), 0.5f);
        EXPECT_FLOAT_EQ(instance->GetNormalisedAge(), c.expected) << c.flags << " " << c.lifetime;
        // The duration comes from the schedule item: -1 stands for endless, otherwise it is the
        // item's lifetime.
        EXPECT_EQ(instance->GetDuration(), c.flags != 0 ? -1.0f : c.lifetime);
    }
}

TEST(SlParticleEmitterInstance, NoParticleMemoryFailsOnceAndIsNeverRetried)
{
    slTestEmitterFactories factories;
    auto effect = std::make_unique<slEffectPrototype>(nullptr);
    effect->SetName("huge");
    auto* emitter = new slParticleEmitterPrototype();
    emitter->SetName("big");
    emitter->SetParticleDataType(slParticleDataType_Sprite);
    // Even at a single float each, ten million particles need 40 MB, far more than the 1 MiB
    // system created below can give.
    emitter->maxParticles = 10000000;
    emitter->required.spawnRateMin = emitter->required.spawnRateMax = slEvaluator<float>::Constant(10.0f);
    emitter->Finalise();
    effect->AddComponent(emitter);
    slEffectScheduleItem& item = effect->GetSchedule().AddItem();
    item = {emitter, 0.0f, 5.0f, 0};

    slEffectSystem system(slEffectSystemSettings{1u << 20, 4, 4, 4});
    twLogCapture log;
    slEffectInstance* instance = system.CreateInstance(effect.get(), nullptr);
    ASSERT_NE(instance, nullptr);
    // Three frames give a retry the chance to show, as each further attempt would log the failure
    // again.
    for (int frame = 0; frame < 3; ++frame)
        slTest_Frame(system, 0.1f);
    const std::string text = log.Text();
    size_t failures = 0;
    // Counts occurrences by searching on from one character past the last match.
    for (size_t at = text.find("slParticleGroup::Init() Failed to allocate memory for particles"); at != std::string::npos;
         at = text.find("slParticleGroup::Init() Failed to allocate memory for particles", at + 1))
        ++failures;
    EXPECT_EQ(failures, 1u);
    // Only the slot fails. The effect instance itself still exists and can be queried.
    EXPECT_EQ(instance->GetSlots()[0].state, slEffectComponentState_Failed);
    EXPECT_EQ(emitter->GetInstancesExisting(), 0);
    // The failed emitter may not keep its pool cell, or repeated failures would slowly use up the
    // pool.
    EXPECT_EQ(factories.plain.GetPool().GetUsedCount(), 0);
}

TEST(SlParticleEmitterInstance, SubEmittersNeedASuperEmitter)
{
    // Without a super-emitter module there is no room: every request gives null.
    slTestEmitterFactories factories;
    auto emitter = slTest_MakeEmitter(slParticleDataType_Sprite, 100, {1}, 1.0f, -1.0f);
    auto child = slTest_MakeEmitter(slParticleDataType_Sprite, 1, {1}, 1.0f, -1.0f);
    auto instance = slTest_Instance(*emitter);
    EXPECT_EQ(instance->GetSubEmitterRoom(), 0u);
    EXPECT_EQ(instance->CreateSubEmitter(child.get()), nullptr);
    // The request is refused before an instance is made, so the child's count stays at zero.
    EXPECT_EQ(child->GetInstancesExisting(), 0);
}

TEST(SlParticleEmitterInstance, PoolHandsOutTheFirstFreeSlotAndRefusesStrangers)
{
    slTestEmitterFactories factories(1024);
    auto emitter = slTest_MakeEmitter(slParticleDataType_Sprite, 1, {1}, 1.0f, -1.0f);
    std::vector<slTestInstance> live;
    for (int i = 0; i < 1024; ++i)
        live.push_back(slTest_Instance(*emitter));
    ASSERT_NE(live.back(), nullptr);
    EXPECT_EQ(emitter->GetInstancesExisting(), 1024);
    {
        twReportEveryRepeat every;
        twLogCapture log;
        // With every cell taken the result is null and an error is logged, and the pool does not
        // grow.
        EXPECT_EQ(emitter->CreateComponentInstance(nullptr, nullptr), nullptr);
        EXPECT_NE(log.Text().find("slParticleEmitterPrototypeTypeFactory::AllocInstance() failed: All 1024 instances are "
                                  "used..."),
                  std::string::npos);
    }
    // Freed cells 700 and 3: the next instance takes cell 3.
    slParticleEmitterInstance* third = live[3].get();
    live[700].reset();
    live[3].reset();
    live[3] = slTest_Instance(*emitter);
    EXPECT_EQ(live[3].get(), third);

    slTestFatalScope fatal;
    twLogCapture log;
    // Raw bytes that were never constructed as an instance. The pool has to reject the address by
    // its range alone, before it touches what lies there.
    alignas(16) static uint8_t stranger[sizeof(slParticleEmitterInstance) + 16] = {};
    factories.plain.GetPool().Free(reinterpret_cast<slParticleEmitterInstance*>(stranger + 16));
    EXPECT_NE(log.Text().find("slParticleEmitterPrototypeTypeFactory::FreeInstance() failed, pointer doesn't belong to "
                              "this factory!?!"),
              std::string::npos);
    // 1,024 less the two freed, plus the one taken again, is 1,023. The refused pointer did not
    // change the count.
    EXPECT_EQ(factories.plain.GetPool().GetUsedCount(), 1023);
}

TEST(SlParticleEmitterInstance, ThePoolKeepsItsSlotsWhileAnInstanceIsInUse)
{
    // The slots are C library heap: made again under a live instance, its holder's next frame
    // would write into a freed block (a heap use after free under AddressSanitizer).
    slTestEmitterFactories factories(4);
    slParticleEmitterInstancePool& pool = factories.plain.GetPool();
    auto emitter = slTest_MakeEmitter(slParticleDataType_Sprite, 8, {1}, 10.0f, -1.0f);
    auto live = slTest_Instance(*emitter);
    ASSERT_NE(live, nullptr);
    {
        twLogCapture log;
        EXPECT_FALSE(pool.SetCapacity(16));
        EXPECT_NE(log.Text().find("slParticleEmitterInstancePool::SetCapacity(16) refused: 1 instances are in use"),
                  std::string::npos);
    }
    EXPECT_EQ(pool.GetCapacity(), 4);
    EXPECT_EQ(pool.IndexOf(live.get()), 0);
    // The instance must still work after the refusal: at 10 a second each 0.1 s frame has one
    // particle due.
    for (int frame = 0; frame < 3; ++frame)
        slTest_EmitterFrame(live.get(), 0.1f);
    EXPECT_GT(live->GetGroup().GetCount(), 0u);
    // Gives back the last used cell, after which the same resize is allowed.
    live.reset();
    EXPECT_TRUE(pool.SetCapacity(16));
    EXPECT_EQ(pool.GetCapacity(), 16);
    EXPECT_EQ(pool.GetUsedCount(), 0);
}

TEST(SlParticleGroup, AllocatesWhiteParticlesAndFreesInEveryChannel)
{
    slParticleGroup group;
    // 0x4D has bits 0, 2, 3 and 6 set, one for each channel wanted.
    ASSERT_TRUE(group.Init(0x4D, 100));
    // Channels lie one after the other in bit order, each with room for the full capacity. For 100
    // particles the elements take 12, 16, 12 and 4 bytes, so the offsets are 0, 1200, 2800 and
    // 4000 and the block ends at 4400.
    const int64_t offsets[] = {group.GetOffset(0), group.GetOffset(2), group.GetOffset(3), group.GetOffset(6)};
    EXPECT_EQ(std::vector<int64_t>(std::begin(offsets), std::end(offsets)), (std::vector<int64_t>{0, 1200, 2800, 4000}));
    EXPECT_EQ(group.GetDataSize(), 4400u);

    // Allocate returns the index of the first new particle, 0 in an empty group.
    EXPECT_EQ(group.Allocate(3), 0u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const float* colour = static_cast<const float*>(group.GetElement(2, i));
        EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{1, 1, 1, 1}));
        EXPECT_EQ(static_cast<const float*>(group.GetElement(0, i))[1], 0.0f);
        EXPECT_EQ(*static_cast<const float*>(group.GetElement(6, i)), 0.0f);
        // Tags each element with its channel and index, so particle 2 in channel 3 holds 32. After
        // the removal the tag tells which particle moved where.
        for (int32_t bit : {0, 2, 3, 6})
            *static_cast<float*>(group.GetElement(bit, i)) = float(10 * bit + int(i));
    }
    // Removing one particle at index 0 moves the later ones down in order, in every channel. Index
    // 0 then holds what was particle 1, hence the + 1 in the expected tags.
    group.Free(0, 1);
    ASSERT_EQ(group.GetCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i)
        for (int32_t bit : {0, 2, 3, 6})
            EXPECT_EQ(*static_cast<const float*>(group.GetElement(bit, i)), float(10 * bit + int(i) + 1)) << bit;

    slTestFatalScope fatal;
    twLogCapture log;
    // Two live plus 99 would be 101 in a group of 100. Nothing is added, not even the 98 that
    // would fit, and the returned index is just the current count.
    EXPECT_EQ(group.Allocate(99), 2u);
    EXPECT_NE(log.Text().find("ZOMG slParticleGroup pool is full! (99 100 2)"), std::string::npos);
    EXPECT_EQ(group.GetCount(), 2u);
}

TEST(SlParticleGroup, TakesItsBlockFromTheEffectSystemsHeap)
{
    slEffectSystem system(slEffectSystemSettings{1u << 20, 1, 1, 1});
    // Declared after the system, so the group gives its block back while the heap still exists.
    slParticleGroup group;
    ASSERT_TRUE(group.Init(0x4D, 100));
    const uint8_t* base = system.GetHeap().GetBase();
    EXPECT_GE(group.GetData(), base);
    EXPECT_LT(group.GetData(), base + system.GetHeap().GetSize());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(group.GetData()) % 16, 0u);
    // 64-bit sizes: a capacity whose block passes 4 GB is refused, not wrapped.
    twLogCapture log;
    // At 2^30 particles one channel of 4-byte elements already takes 2^32 bytes, which a 32-bit
    // size would turn into 0. The group held a block from the first Init, and after the failure it
    // holds none.
    EXPECT_FALSE(group.Init(0x7FFF, 0x40000000u));
    EXPECT_EQ(group.GetData(), nullptr);
    EXPECT_NE(log.Text().find("slParticleGroup::Init() Failed to allocate memory for particles"), std::string::npos);
}
