// The super emitter (class 26): which component it resolves, the sub-emitters its particles get
// (made on the main thread, moved with their particles, stopped when they die, freed after their
// own last particle), and the range its passes touch.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../System/SL_EmitterTestSupport.h"
#include "Particles/Modules/SL_ParticleModuleLifetime.h"
#include "Particles/Modules/SL_ParticleModuleSuperEmitter.h"
#include "Particles/Modules/Motion/SL_ParticleModuleVelocity.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "SL_ModuleTestSupport.h"
#include "System/SL_EffectComponentRegistry.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr int32_t kPosition = 0;
constexpr int32_t kVelocity = 1;
// This is a class id, used in module lists and registry lookups, while the two constants above are
// channel numbers.
constexpr int32_t kSuperEmitter = 26;

// An effect of three components: 0 the parent emitter with the super emitter, 1 the child emitter
// (10 particles a second), 2 a timed component that is no particle emitter.
class SlParticleModuleSuperEmitter : public ::testing::Test
{
protected:
    // parentRate < 0: a burst.
    void Build(int32_t emitterIndex, int32_t parentCapacity, float parentRate, bool velocities = false,
               float parentLife = 0.5f, float childLife = 0.5f)
    {
        // Build may be called several times in one test. It replaces the effect and then sets the
        // three plain pointers again, so pointers kept from an earlier call must not be used.
        effect = std::make_unique<slEffectPrototype>(nullptr);
        effect->SetName("firework");
        parent = (velocities ? slTest_MakeEmitter(slParticleDataType_Sprite, parentCapacity, {0, 1, 7, kSuperEmitter},
                                                  parentRate, -1.0f)
                             : slTest_MakeEmitter(slParticleDataType_Sprite, parentCapacity, {0, 1, kSuperEmitter},
                                                  parentRate, -1.0f))
                     .release();
        parent->SetName("shell");
        // Equal minimum and maximum give the particles one known lifetime, so the tests can
        // predict the frame in which they die.
        slTest_Module<slParticleModuleLifetime>(*parent)->SetLifetimeMin(parentLife);
        slTest_Module<slParticleModuleLifetime>(*parent)->SetLifetimeMax(parentLife);
        module = slTest_Module<slParticleModuleSuperEmitter>(*parent);
        module->SetEmitterIndex(emitterIndex);
        // release() gives up ownership before the prototype goes to AddComponent. The fixture
        // keeps the plain pointer for access and never deletes it.
        child = slTest_MakeEmitter(slParticleDataType_Sprite, 8, {0, 1}, 10.0f, -1.0f).release();
        child->SetName("sparks");
        slTest_Module<slParticleModuleLifetime>(*child)->SetLifetimeMin(childLife);
        slTest_Module<slParticleModuleLifetime>(*child)->SetLifetimeMax(childLife);
        // The order of these calls sets the component indices that emitterIndex refers to: 0
        // parent, 1 child, 2 the timed component.
        effect->AddComponent(parent);
        effect->AddComponent(child);
        effect->AddComponent(new slTimedComponentPrototype(1.0f));
        utlRandom random;
        utlRandom_Seed(&random, 666);
        // The emitter index is resolved to a component here, so the index must be set and the
        // components added beforehand. The fixed seed keeps runs repeatable.
        effect->PrepareComponents(&random);
    }

    // Reads the slot of particle i. It holds null for no sub-emitter, the PendingEntry() marker
    // for one that is still to be made, or the instance itself; the marker only serves for
    // comparison.
    slEffectComponentInstance* Entry(const slTestInstance& instance, uint32_t i)
    {
        return *slParticleModuleSuperEmitter::GetEntries(&instance->GetGroup(), i);
    }

    // Declared first, so it is built before the effect and destroyed after it.
    slTestEmitterFactories factories;
    std::unique_ptr<slEffectPrototype> effect;
    slParticleEmitterPrototype* parent = nullptr;
    slParticleEmitterPrototype* child = nullptr;
    slParticleModuleSuperEmitter* module = nullptr;
};
}  // namespace

TEST_F(SlParticleModuleSuperEmitter, ClassComesFromTheListWithItsFactoryAndForms)
{
    slEffectComponentModuleTypeFactory* factory = slEffectComponentRegistry::FindModuleFactory("slParticleModuleSuperEmitter");
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<slParticleModule> made(dynamic_cast<slParticleModule*>(factory->CreateModule()));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassID(), kSuperEmitter);
    // Bits 0, 6 and 13; velocity, bit 1, is not required, which is why a parent without a velocity
    // module can carry this class.
    EXPECT_EQ(made->GetChannelMask(), 0x2041u);
    EXPECT_TRUE(made->HasSpawn());
    EXPECT_TRUE(made->HasUpdate());
    EXPECT_TRUE(made->HasKill());
    EXPECT_EQ(made->GetUpdateJobId(), -1);
    // Lookup by class id must lead to the same factory as the lookup by name above.
    EXPECT_EQ(slParticleModuleRegistry_GetFactory(kSuperEmitter), made->GetTypeFactory());
    EXPECT_STREQ(made->GetParameterSourceText().c_str(),
                 "\tcrInt32 slParticleModuleSuperEmitter_EmitterIndex = GetEmitterIndex();\n");

    auto* super = static_cast<slParticleModuleSuperEmitter*>(made.get());
    {
        slTestWrittenText out;
        super->SaveXML(out.File(), 0);
        EXPECT_EQ(out.Text(), "<EmitterIndex>-1</EmitterIndex>\n");
    }
    slTestXml xml("<slParticleModule><EmitterIndex>3</EmitterIndex></slParticleModule>");
    super->LoadXML(xml.Root());
    EXPECT_EQ(super->GetEmitterIndex(), 3);
    // A missing element keeps the current value: the index stays 3 from the previous load and does
    // not fall back to -1.
    slTestXml empty("<slParticleModule/>");
    super->LoadXML(empty.Root());
    EXPECT_EQ(super->GetEmitterIndex(), 3);
    slTestWrittenText out;
    super->SaveXML(out.File(), 0);
    EXPECT_EQ(out.Text(), "<EmitterIndex>3</EmitterIndex>\n");
}

TEST_F(SlParticleModuleSuperEmitter, PrepareResolvesOnlyAnotherParticleEmitter)
{
    // Only an index that is in range, is not the emitter's own and names something other than a
    // particle emitter is reported. With three components, 3 is the first index out of range, and
    // it is dropped silently like -1 and 0.
    const struct
    {
        int32_t index;
        int32_t resolved;  // component index, -1 none
        bool warned;
    } cases[] = {
        {-1, -1, false},  // the default
        {3, -1, false},   // the component count
        {0, -1, false},   // its own component
        {1, 1, false},
        {2, -1, true},    // a component that is no particle emitter
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        twReportEveryRepeat every;
        // The capture has to exist before Build, because the message is written while the
        // components are prepared.
        twLogCapture log;
        Build(c.index, 4, 1.0f);
        EXPECT_EQ(module->GetResolvedComponent(), c.resolved < 0 ? nullptr : effect->GetComponent(c.resolved));
        EXPECT_EQ(log.Text().find("slParticleModuleSuperEmitter referencing non-slParticleEmitterPrototype prototype") !=
                      std::string::npos,
                  c.warned)
            << log.Text();
    }
    // Defaults change only the index.
    Build(1, 4, 1.0f);
    // The index and the resolved component are separate state. Resetting the index after
    // preparation leaves the resolved child in place.
    module->SetDefaults();
    EXPECT_EQ(module->GetEmitterIndex(), -1);
    EXPECT_EQ(module->GetResolvedComponent(), child);
}

TEST_F(SlParticleModuleSuperEmitter, UnresolvedIndexMakesNoSubEmitters)
{
    for (int32_t index : {-1, 0, 2, 3})
    {
        SCOPED_TRACE(index);
        Build(index, 4, 20.0f);
        // The instance is local to one pass of the loop, so it is gone before the next Build
        // replaces the prototype it runs on.
        auto instance = slTest_Instance(*parent);
        for (int frame = 0; frame < 10; ++frame)
            slTest_EmitterFrame(instance.get(), 0.05f);
        // Without living particles the loop over the entries below would pass without checking
        // anything.
        ASSERT_GT(instance->GetGroup().GetCount(), 0u);
        EXPECT_TRUE(instance->GetSubEmitters().empty());
        // Entries must be null and not pending: with nothing resolved, the particles are not even
        // marked for the main thread.
        for (uint32_t i = 0; i < instance->GetGroup().GetCount(); ++i)
            EXPECT_EQ(Entry(instance, i), nullptr);
        EXPECT_EQ(child->GetInstancesExisting(), 0);
    }
}

TEST_F(SlParticleModuleSuperEmitter, SubEmitterFollowsItsParticleStopsWithItAndIsFreedAfterItsLastParticle)
{
    Build(1, 1, -1.0f);  // one particle, born on the first frame
    auto instance = slTest_Instance(*parent);
    // The steps of the first frame are called one by one, so that the state between spawning and
    // the main-thread step can be seen.
    instance->Advance(0.1f);
    instance->SpawnAndKill(true, 0.1f);
    // Born in the spawn step (a job in the game), the particle waits for the main thread.
    ASSERT_EQ(instance->GetGroup().GetCount(), 1u);
    EXPECT_EQ(Entry(instance, 0), slParticleModuleSuperEmitter::PendingEntry());
    EXPECT_EQ(child->GetInstancesExisting(), 0);
    // This step turns the pending marker into a real instance and places it at the particle.
    instance->PostUpdate(0.1f);
    ASSERT_EQ(instance->GetSubEmitters().size(), 1u);
    // This plain pointer is good only until the instance is freed by the Advance near the end of
    // the test; nothing may read it after that.
    slEffectComponentInstance* sub = instance->GetSubEmitters()[0];
    EXPECT_EQ(Entry(instance, 0), sub);
    const float* p = slTest_Channel(instance.get(), kPosition);
    EXPECT_EQ(sub->jobView.worldTransform.m[3][0], p[0]);
    EXPECT_EQ(sub->jobView.worldTransform.m[3][1], p[1]);
    EXPECT_EQ(sub->jobView.worldTransform.m[3][2], p[2]);
    // Without a velocity channel its own velocity stays zero.
    EXPECT_EQ(sub->localVelocity.x, 0.0f);
    EXPECT_EQ(sub->jobView.worldVelocity.y, 0.0f);
    // The sub-emitter has no end of its own, so it runs until its particle dies and it is told to
    // stop.
    EXPECT_EQ(sub->GetScheduleItem()->flags & slEffectScheduleItem_Infinite, slEffectScheduleItem_Infinite);

    // The particle lives 0.5 s; its sub-emitter spawns meanwhile.
    int frame = 1;
    // Counting starts at 1 for the frame done by hand. A life of 0.5 s takes about five steps of
    // 0.1 s; the limit of 7 leaves room for rounding, and 20 keeps a failure from looping forever.
    for (; instance->GetGroup().GetCount() > 0 && frame < 20; ++frame)
        slTest_EmitterFrame(instance.get(), 0.1f);
    EXPECT_LE(frame, 7);
    auto* sparks = static_cast<slParticleEmitterInstance*>(sub);
    // Stopping is not freeing. The child makes 10 particles a second that live 0.5 s, so some are
    // still alive when the parent particle dies, and the instance stays in the list in the
    // stopping state.
    EXPECT_TRUE(sparks->IsStopped());
    ASSERT_GT(sparks->GetGroup().GetCount(), 0u);
    EXPECT_EQ(sparks->GetState(), slEffectComponentState_Stopping);
    ASSERT_EQ(instance->GetSubEmitters().size(), 1u);
    // Its particles run out, then it finishes and the next advance frees it.
    while (sparks->GetState() != slEffectComponentState_Finished && frame < 40)
    {
        slTest_EmitterFrame(instance.get(), 0.1f);
        ++frame;
        // The state may turn to finished within the frame just run, so the particle count is
        // checked only if it has not. A sub-emitter that is not finished must still have
        // particles.
        if (sparks->GetState() != slEffectComponentState_Finished)
        {
            EXPECT_GT(sparks->GetGroup().GetCount(), 0u);
        }
    }
    EXPECT_EQ(sparks->GetState(), slEffectComponentState_Finished);
    // A finished sub-emitter is still listed until the next Advance removes it, which is why its
    // state could be read just above.
    EXPECT_EQ(instance->GetSubEmitters().size(), 1u);
    instance->Advance(0.1f);
    EXPECT_TRUE(instance->GetSubEmitters().empty());
    EXPECT_EQ(child->GetInstancesExisting(), 0);
}

TEST_F(SlParticleModuleSuperEmitter, SubEmittersTakeTheirParticlesVelocity)
{
    // At 20 particles a second and 0.05 s a frame one particle is born per frame, so four frames
    // fill the capacity of 4, well before the first dies at 0.5 s.
    Build(1, 4, 20.0f, true);
    auto instance = slTest_Instance(*parent);
    for (int frame = 0; frame < 4; ++frame)
        slTest_EmitterFrame(instance.get(), 0.05f);
    const uint32_t count = instance->GetGroup().GetCount();
    ASSERT_EQ(count, 4u);
    ASSERT_EQ(instance->GetSubEmitters().size(), 4u);
    for (uint32_t i = 0; i < count; ++i)
    {
        slEffectComponentInstance* sub = Entry(instance, i);
        ASSERT_NE(sub, nullptr);
        const float* p = slTest_Channel(instance.get(), kPosition, i);
        const float* v = slTest_Channel(instance.get(), kVelocity, i);
        // Position and velocity are copied, not recomputed, so exact equality is expected, for the
        // local and the world velocity alike.
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_EQ(sub->jobView.worldTransform.m[3][a], p[a]);
            EXPECT_EQ((&sub->localVelocity.x)[a], v[a]);
            EXPECT_EQ((&sub->jobView.worldVelocity.x)[a], v[a]);
        }
    }
}

TEST_F(SlParticleModuleSuperEmitter, FullSubEmitterRoomLeavesANewParticleWithoutOne)
{
    // One particle of 1 s at a time: the next one is born while the stopped sub-emitter still has
    // particles (of 0.3 s), gets none, and keeps none after that sub-emitter is freed.
    Build(1, 1, 100.0f, false, 1.0f, 0.3f);
    auto instance = slTest_Instance(*parent);
    slTest_EmitterFrame(instance.get(), 0.1f);
    ASSERT_EQ(instance->GetSubEmitters().size(), 1u);
    slEffectComponentInstance* first = instance->GetSubEmitters()[0];
    EXPECT_EQ(Entry(instance, 0), first);
    int frame = 1;
    // The loop ends when the slot no longer names the first sub-emitter, which means its particle
    // died and a new one took the slot.
    for (; Entry(instance, 0) == first && frame < 30; ++frame)
        slTest_EmitterFrame(instance.get(), 0.1f);
    ASSERT_EQ(instance->GetGroup().GetCount(), 1u);
    // The new particle has null and not the pending marker, so its request was dropped and is not
    // waiting for room.
    EXPECT_EQ(Entry(instance, 0), nullptr);
    ASSERT_EQ(instance->GetSubEmitters().size(), 1u);
    EXPECT_EQ(instance->GetSubEmitters()[0], first);
    EXPECT_TRUE(static_cast<slParticleEmitterInstance*>(first)->IsStopped());
    for (; !instance->GetSubEmitters().empty() && frame < 60; ++frame)
    {
        slTest_EmitterFrame(instance.get(), 0.1f);
        EXPECT_EQ(Entry(instance, 0), nullptr);
    }
    EXPECT_TRUE(instance->GetSubEmitters().empty());
    EXPECT_EQ(child->GetInstancesExisting(), 0);
    // There is room again in this frame, yet the living particle still gets nothing: the attempt
    // is made once, at birth.
    slTest_EmitterFrame(instance.get(), 0.1f);
    EXPECT_EQ(Entry(instance, 0), nullptr);
    EXPECT_TRUE(instance->GetSubEmitters().empty());
    // The particle after it tries again.
    for (; instance->GetSubEmitters().empty() && frame < 90; ++frame)
        slTest_EmitterFrame(instance.get(), 0.1f);
    ASSERT_EQ(instance->GetSubEmitters().size(), 1u);
    EXPECT_EQ(Entry(instance, 0), instance->GetSubEmitters()[0]);
}

TEST_F(SlParticleModuleSuperEmitter, PassesTouchOnlyTheirRangeAndKeepSetEntries)
{
    Build(1, 4, 20.0f);
    auto instance = slTest_Instance(*parent);
    slParticleGroup& group = instance->GetGroup();
    // The particles are allocated by hand and no frame is run, so the entries change only through
    // the direct calls below.
    group.Allocate(4);
    slEffectComponentInstance** entries = slParticleModuleSuperEmitter::GetEntries(&group, 0);
    const maMatrix4x4& world = maMatrix4x4_Identity;
    const float still[3] = {0.0f, 0.0f, 0.0f};

    // The range is given as first particle and count: 1 and 2 mark particles 1 and 2 and leave 0
    // and 3 alone.
    module->Spawn(instance.get(), &group, 0.1f, 1, 2, world, still);
    EXPECT_EQ(entries[0], nullptr);
    EXPECT_EQ(entries[1], slParticleModuleSuperEmitter::PendingEntry());
    EXPECT_EQ(entries[2], slParticleModuleSuperEmitter::PendingEntry());
    EXPECT_EQ(entries[3], nullptr);
    // Only particle 2 is in this range. Particle 1 keeps its marker, which shows that an update
    // does not pick up pending entries elsewhere.
    module->Update(instance.get(), &group, 0.1f, 2, 1, nullptr, world);
    ASSERT_EQ(instance->GetSubEmitters().size(), 1u);
    slEffectComponentInstance* made = instance->GetSubEmitters()[0];
    EXPECT_EQ(entries[1], slParticleModuleSuperEmitter::PendingEntry());
    EXPECT_EQ(entries[2], made);

    // A spawn over a set entry keeps it.
    module->Spawn(instance.get(), &group, 0.1f, 2, 1, world, still);
    EXPECT_EQ(entries[2], made);
    EXPECT_EQ(instance->GetSubEmitters().size(), 1u);

    // Kill clears pending and set entries alike, and stops only its range's sub-emitter, with or
    // without a resolved component.
    *module->GetResolvedComponentAddress() = nullptr;
    // Particle 1 is only pending, so there is nothing to stop; the entry is cleared and particle
    // 2's sub-emitter runs on.
    module->Kill(instance.get(), &group, 1, 1);
    EXPECT_EQ(entries[1], nullptr);
    EXPECT_FALSE(static_cast<slParticleEmitterInstance*>(made)->IsStopped());
    module->Kill(instance.get(), &group, 2, 1);
    EXPECT_EQ(entries[2], nullptr);
    EXPECT_TRUE(static_cast<slParticleEmitterInstance*>(made)->IsStopped());
    // The particles were allocated by hand, so they are given back by hand once their entries are
    // cleared.
    group.Free(0, 4);
}

TEST_F(SlParticleModuleSuperEmitter, DestroyingTheEmitterStopsAndFreesItsSubEmitters)
{
    Build(1, 4, 20.0f);
    {
        // The inner scope destroys the instance while its particles and sub-emitters are still
        // alive, and before the effect goes.
        auto instance = slTest_Instance(*parent);
        for (int frame = 0; frame < 6; ++frame)
            slTest_EmitterFrame(instance.get(), 0.05f);
        // Six frames are run, but the capacity of 4 limits the particles and with them the
        // sub-emitters.
        EXPECT_EQ(child->GetInstancesExisting(), 4);
    }
    EXPECT_EQ(child->GetInstancesExisting(), 0);
    // Besides the child's own count, the pool must show nothing in use, so the storage was
    // returned as well.
    EXPECT_EQ(factories.plain.GetPool().GetUsedCount(), 0);
}
