// Tracer systems over a projectile pool: a particle per tracer-asking shot of the system's class,
// carrying its slot, following its projectile, dying with it or when the slot is used again.
#include <gtest/gtest.h>

#include <memory>

#include "Graphics/Effects/GFX_Tracers.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Particles/System/SL_EmitterTestSupport.h"
#include "SL_EffectInstance.h"
#include "SL_EffectPrototype.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "WeaponSystem/WS_WeaponTypes.h"

namespace tracers_test
{
// Gives every test one effect with a single sprite emitter, bound to m_system for machine-gun
// tracers, and a projectile pool to fire into. The tests call gfxTracers_UpdateSystem themselves
// and read the outcome from the emitter's particle group. Frame() steps the effect system, and
// only that step removes particles already marked dead.
class TracerSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings are a global shared with other tests, so TearDown puts this copy back.
        m_savedSettings = gfxParticleEffectManager_Settings;
        gfxParticleEffectManager_Settings.maxEmittersPerEffect = 2;
        m_effects = std::make_unique<gfxParticleEffectManager>(gfxParticleEffectManager::kDefaultHeapSize);
        m_effects->CreateEffectSystem();
        // An effect whose first component is an emitter that would burst on its own.
        m_prototype = std::make_unique<slEffectPrototype>(nullptr);
        m_prototype->SetName("plane_mgtracerfire");
        auto emitter = slTest_MakeEmitter(slParticleDataType_Sprite, 16, {});
        // Taken before release(), which leaves the unique_ptr empty. The prototype holds the
        // emitter from then on, so this pointer must not be used once m_prototype is reset.
        m_emitter = emitter.get();
        m_prototype->AddComponent(emitter.release());
        slEffectScheduleItem& item = m_prototype->GetSchedule().AddItem();
        // The item starts with no component and no flags. The set-up below has to link the
        // emitter, move the begin to 0 and add the Infinite flag, as the first test checks.
        item = {nullptr, 0.5f, 1.0f, 0};
        wsWeaponSpec_Reset(&m_machineGun);
        m_machineGun.Type = wsWeaponType_MachineGun;
        wsWeaponSpec_Reset(&m_cannon);
        m_cannon.Type = wsWeaponType_Cannon;
        // Comes after the component and its schedule item are in place, because the set-up changes
        // both.
        gfxTracers_SetUp(m_system, m_prototype.get(), gfxTracer_MachineGun);
        Frame();
    }
    void TearDown() override
    {
        // Instances go first, then the manager, and the prototype they were made from last.
        m_effects->DestroyAllEffects();
        m_effects.reset();
        m_prototype.reset();
        gfxParticleEffectManager_Settings = m_savedSettings;
    }
    void Frame() { slTest_Frame(*m_effects->GetEffectSystem(), 1.0f / 30.0f); }
    // Null without an instance, with an instance that has no slots, or when its first component is
    // no particle emitter. LiveFor and AgeOf dereference the result unchecked, so tests assert it
    // before using them.
    slParticleEmitterInstance* Emitter() const
    {
        return m_system.instance != nullptr && m_system.instance->GetSlotCount() > 0
                   ? dynamic_cast<slParticleEmitterInstance*>(m_system.instance->GetComponent(0))
                   : nullptr;
    }
    // Only the spec's address is stored, so the spec must outlive the shot. The tracer request is
    // not set here: a freshly allocated shot already carries it.
    wsProjectile* Fire(const wsWeaponSpec& spec)
    {
        wsProjectile* shot = m_pool.Allocate(-1);
        shot->spec = &spec;
        return shot;
    }
    // Live particles (age below 1) carrying the slot.
    int32_t LiveFor(int32_t slot, float* age = nullptr) const
    {
        const slParticleGroup& group = Emitter()->GetGroup();
        int32_t live = 0;
        for (uint32_t i = 0; i < group.GetCount(); ++i)
        {
            // Element 6 is read as the age and element 14 as the slot number. With several live
            // matches the age of the last one is returned; with none, the caller's variable keeps
            // its value.
            const float a = *static_cast<const float*>(group.GetElement(6, i));
            if (*static_cast<const uint32_t*>(group.GetElement(14, i)) == uint32_t(slot) && a < 1.0f)
            {
                ++live;
                if (age != nullptr)
                    *age = a;
            }
        }
        return live;
    }
    // Returns a writable pointer into the group, or null when no particle carries the slot. Unlike
    // LiveFor it ignores the age, so after a slot is reused it may find the dead particle first.
    float* AgeOf(int32_t slot) const
    {
        const slParticleGroup& group = Emitter()->GetGroup();
        for (uint32_t i = 0; i < group.GetCount(); ++i)
            if (*static_cast<const uint32_t*>(group.GetElement(14, i)) == uint32_t(slot))
                return static_cast<float*>(group.GetElement(6, i));
        return nullptr;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    slTestEmitterFactories m_factories;
    std::unique_ptr<gfxParticleEffectManager> m_effects;
    std::unique_ptr<slEffectPrototype> m_prototype;
    slParticleEmitterPrototype* m_emitter = nullptr;
    slEffectSystemSettings m_savedSettings{};
    gfxTracerSystem m_system;
    wsProjectilePool m_pool;
    wsWeaponSpec m_machineGun{};
    wsWeaponSpec m_cannon{};
};

TEST_F(TracerSystemTest, TheEmitterIsFedByTheGameOnly)
{
    EXPECT_EQ(m_system.tracerClass, gfxTracer_MachineGun);
    EXPECT_EQ(m_system.emitter, m_emitter);
    // Room for one particle per pool slot, so even a full pool of tracer shots fits.
    EXPECT_EQ(m_emitter->maxParticles, wsProjectilePool_SlotCount);
    EXPECT_NE(m_emitter->GetParticleChannels() & slParticleChannel_Spare, 0u);
    EXPECT_FALSE(m_emitter->HasNoSpawnRate());
    const slEffectScheduleItem& item = m_prototype->GetSchedule().GetItem(0);
    EXPECT_EQ(item.component, m_emitter);
    EXPECT_NE(item.flags & slEffectScheduleItem_Infinite, 0u);
    EXPECT_EQ(item.begin, 0.0f);
    ASSERT_NE(Emitter(), nullptr);
    // Thirty frames of 1/30 s make one second.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(Emitter()->GetGroup().GetCount(), 0u) << "nothing spawns by itself";
    // A second set-up keeps the first effect and class.
    slEffectPrototype other(nullptr);
    // The second prototype is a local without components. Were the system to adopt it, its effect
    // pointer would dangle when this test returns.
    gfxTracers_SetUp(m_system, &other, gfxTracer_AntiAircraft);
    EXPECT_EQ(m_system.effect, m_prototype.get());
    EXPECT_EQ(m_system.tracerClass, gfxTracer_MachineGun);
}

TEST_F(TracerSystemTest, AShotAskingForATracerGetsOneParticleThatFollowsIt)
{
    ASSERT_NE(Emitter(), nullptr);
    wsProjectile* shot = Fire(m_machineGun);
    const int32_t slot = shot->slotIndex;
    shot->position = maVector3D(10.0f, 20.0f, 30.0f);
    shot->velocity = maVector3D(100.0f, 0.0f, -50.0f);
    gfxTracers_UpdateSystem(m_system, m_pool, 2.0f);
    // The request is used up by the spawn, which is why the next update adds no second particle.
    EXPECT_EQ(shot->flags & wsProjectileFlag_NeedsTracer, 0u);
    EXPECT_EQ(m_system.slots[slot], 1);
    EXPECT_EQ(LiveFor(slot), 1);
    const slParticleGroup& group = Emitter()->GetGroup();
    const float* position = static_cast<const float*>(group.GetElement(0, 0));
    const float* velocity = static_cast<const float*>(group.GetElement(1, 0));
    EXPECT_FLOAT_EQ(position[0], 10.0f);
    EXPECT_FLOAT_EQ(position[2], 30.0f);
    // The last argument of the update divides the velocity and 0.8 scales it: 100 / 2 * 0.8 = 40
    // and -50 / 2 * 0.8 = -20.
    EXPECT_FLOAT_EQ(velocity[0], 100.0f / 2.0f * 0.8f);
    EXPECT_FLOAT_EQ(velocity[2], -50.0f / 2.0f * 0.8f);
    // Later frames: no second particle, and the age stays at 0.75 at most while it flies.
    *AgeOf(slot) = 0.95f;
    shot->position = maVector3D(11.0f, 20.0f, 30.0f);
    gfxTracers_UpdateSystem(m_system, m_pool, 1.0f);
    float age = 0.0f;
    EXPECT_EQ(LiveFor(slot, &age), 1);
    EXPECT_FLOAT_EQ(age, gfxTracer_MaxFlyingAge);
    // Read through the pointer taken before the second update: the particle was moved in place. No
    // Frame() runs in between that could rearrange the group.
    EXPECT_FLOAT_EQ(position[0], 11.0f);
    // The shot ends: its particle dies the same frame and the slot is free.
    m_pool.Free(shot);
    gfxTracers_UpdateSystem(m_system, m_pool, 1.0f);
    EXPECT_EQ(LiveFor(slot), 0);
    EXPECT_EQ(m_system.slots[slot], 0);
}

TEST_F(TracerSystemTest, AReusedSlotKillsTheOldParticleFirst)
{
    ASSERT_NE(Emitter(), nullptr);
    wsProjectile* first = Fire(m_machineGun);
    const int32_t slot = first->slotIndex;
    gfxTracers_UpdateSystem(m_system, m_pool, 1.0f);
    ASSERT_EQ(LiveFor(slot), 1);
    // Freed and taken again between two updates: the new shot asks anew.
    m_pool.Free(first);
    wsProjectile* second = Fire(m_machineGun);
    // The case exists only if the pool hands the same slot out again, so anything else stops the
    // test.
    ASSERT_EQ(second->slotIndex, slot);
    gfxTracers_UpdateSystem(m_system, m_pool, 1.0f);
    EXPECT_EQ(LiveFor(slot), 1);
    EXPECT_EQ(Emitter()->GetGroup().GetCount(), 2u) << "the old particle is marked dead, not yet removed";
    // The group goes from two particles to one here, since stepping the effect system drops the
    // one whose age the update had pushed to its end.
    Frame();
    EXPECT_EQ(Emitter()->GetGroup().GetCount(), 1u);
    EXPECT_EQ(LiveFor(slot), 1);
}

TEST_F(TracerSystemTest, ShotsOfOtherClassesOrWithoutTheRequestAreLeftAlone)
{
    ASSERT_NE(Emitter(), nullptr);
    wsProjectile* cannon = Fire(m_cannon); // no aircraft owner: an anti-aircraft tracer
    wsProjectile* quiet = Fire(m_machineGun);
    // The class matches this time, so the missing request alone must keep the particle away.
    quiet->flags &= ~uint32_t(wsProjectileFlag_NeedsTracer);
    gfxTracers_UpdateSystem(m_system, m_pool, 1.0f);
    // The request has to stay set, or the system for the cannon's own class would never see it.
    EXPECT_NE(cannon->flags & wsProjectileFlag_NeedsTracer, 0u);
    EXPECT_EQ(Emitter()->GetGroup().GetCount(), 0u);
    EXPECT_EQ(m_system.slots[cannon->slotIndex], 0);
    EXPECT_EQ(m_system.slots[quiet->slotIndex], 0);
}

TEST_F(TracerSystemTest, WithoutAnEmitterInstanceNothingHappens)
{
    // Never set up, so it has no instance to spawn into. The update must leave the shot's request
    // pending instead of using it up.
    gfxTracerSystem idle;
    wsProjectile* shot = Fire(m_machineGun);
    gfxTracers_UpdateSystem(idle, m_pool, 1.0f);
    EXPECT_NE(shot->flags & wsProjectileFlag_NeedsTracer, 0u);
    EXPECT_EQ(idle.tracerClass, 3);
    // ClearSlots empties the game's three systems.
    gfxTracers_GetSystem(gfxTracer_AntiAircraft).slots[5] = 1;
    // These systems are global and outlive the fixture, unlike m_system, so the clear also removes
    // the mark set above.
    gfxTracers_ClearSlots();
    EXPECT_EQ(gfxTracers_GetSystem(gfxTracer_AntiAircraft).slots[5], 0);
}
} // namespace tracers_test
