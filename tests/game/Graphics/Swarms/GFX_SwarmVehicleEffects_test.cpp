// The simple vehicles' turret firing requests answered by the swarm pass, their muzzle flashes in
// the instances' effect slots, and the step's place in the swarm bridge's hooks.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "AI/Events/AI_SoundHooks.h"
#include "AI/Flight/AI_VehicleEntity.h"
#include "AI/World/AI_SwarmActorBridge.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Swarms/GFX_SwarmVehicleEffects.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "SL_EffectInstance.h"
#include "SL_EffectReference.h"

namespace
{
std::vector<std::pair<int32_t, const wsWeaponSpec*>> s_starts;
std::vector<int32_t> s_stops;
void RecordStart(int32_t entityId, const wsWeaponSpec* spec)
{
    s_starts.emplace_back(entityId, spec);
}
void RecordStop(int32_t entityId)
{
    s_stops.push_back(entityId);
}

// Stands for each turret's spec: its index as an address, none for turret 4.
const wsWeaponSpec* FakeSpec(const aiVehicleEntity&, int32_t turret)
{
    return turret == 4 ? nullptr : reinterpret_cast<const wsWeaponSpec*>(uintptr_t(0x1000 + turret));
}

class SwarmVehicleEffectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = aiSound_GetHooks();
        aiSound_GetHooks().simpleVehicleStartFiring = &RecordStart;
        aiSound_GetHooks().simpleVehicleStopFiring = &RecordStop;
        s_starts.clear();
        s_stops.clear();
        vehicle.entityID = 7;
        vehicle.type = aiEntityType_SimpleVehicle;
    }
    void TearDown() override { aiSound_GetHooks() = saved; }

    aiSoundHooks saved;
    aiVehicleEntity vehicle;
};
} // namespace

TEST_F(SwarmVehicleEffectsTest, RequestsBecomeFiringOrIdleAndStartOrStopTheSoundOnce)
{
    const aiVehicleTurretFiring before[] = {aiVehicleTurretFiring_StartRequested, aiVehicleTurretFiring_StopRequested,
                                            aiVehicleTurretFiring_Firing, aiVehicleTurretFiring_Idle,
                                            aiVehicleTurretFiring_StartRequested};
    const aiVehicleTurretFiring after[] = {aiVehicleTurretFiring_Firing, aiVehicleTurretFiring_Idle,
                                           aiVehicleTurretFiring_Firing, aiVehicleTurretFiring_Idle,
                                           aiVehicleTurretFiring_Firing};
    for (int32_t i = 0; i < aiVehicle_TurretCount; ++i)
        vehicle.SetTurretFiring(i, before[i]);
    gfxSwarmVehicleEffects_StepTurrets(vehicle, &FakeSpec);
    for (int32_t i = 0; i < aiVehicle_TurretCount; ++i)
        EXPECT_EQ(vehicle.GetTurretFiring(i), after[i]) << i;
    // Scripts asking "is it firing" now get an answer.
    EXPECT_TRUE(vehicle.IsTurretFiring(-1));
    ASSERT_EQ(s_starts.size(), 2u);
    EXPECT_EQ(s_starts[0], std::make_pair(int32_t(7), FakeSpec(vehicle, 0)));
    // A turret without a spec still fires; the sound gets no spec.
    EXPECT_EQ(s_starts[1], std::make_pair(int32_t(7), static_cast<const wsWeaponSpec*>(nullptr)));
    EXPECT_EQ(s_stops, std::vector<int32_t>{7});

    // Nothing is requested any more: a second step calls nothing.
    gfxSwarmVehicleEffects_StepTurrets(vehicle, &FakeSpec);
    EXPECT_EQ(s_starts.size(), 2u);
    EXPECT_EQ(s_stops.size(), 1u);
}

TEST_F(SwarmVehicleEffectsTest, WithoutSoundTheStatesStillChange)
{
    aiSound_GetHooks() = aiSoundHooks();
    vehicle.SetTurretFiring(-1, aiVehicleTurretFiring_StartRequested);
    gfxSwarmVehicleEffects_StepTurrets(vehicle, &FakeSpec);
    for (int32_t i = 0; i < aiVehicle_TurretCount; ++i)
        EXPECT_EQ(vehicle.GetTurretFiring(i), aiVehicleTurretFiring_Firing) << i;
}

TEST_F(SwarmVehicleEffectsTest, TheHookStepsSimpleVehiclesOnly)
{
    vehicle.SetTurretFiring(0, aiVehicleTurretFiring_StartRequested);
    vehicle.type = aiEntityType_ComplexVehicle;
    gfxSwarmVehicleEffects_Step(vehicle, 0.1f);
    EXPECT_EQ(vehicle.GetTurretFiring(0), aiVehicleTurretFiring_StartRequested);
    vehicle.type = aiEntityType_SimpleVehicle;
    // Without a physics record the turret has no spec, yet it fires.
    gfxSwarmVehicleEffects_Step(vehicle, 0.1f);
    EXPECT_EQ(vehicle.GetTurretFiring(0), aiVehicleTurretFiring_Firing);
    ASSERT_EQ(s_starts.size(), 1u);
    EXPECT_EQ(s_starts[0].second, nullptr);
}

TEST_F(SwarmVehicleEffectsTest, InstallingReplacesOnlyTheEffectsHookAndUninstallingRestores)
{
    const aiSwarmBridgeHooks* before = &aiSwarmBridge_GetHooks();
    gfxSwarmVehicleEffects_Install();
    const aiSwarmBridgeHooks& installed = aiSwarmBridge_GetHooks();
    EXPECT_EQ(installed.stepEffects, &gfxSwarmVehicleEffects_Step);
    EXPECT_EQ(installed.stepCrews, before->stepCrews);
    EXPECT_EQ(installed.updateTaxiing, before->updateTaxiing);
    // A second installation changes nothing.
    gfxSwarmVehicleEffects_Install();
    EXPECT_EQ(&aiSwarmBridge_GetHooks(), &installed);
    gfxSwarmVehicleEffects_Uninstall();
    EXPECT_EQ(&aiSwarmBridge_GetHooks(), before);
    gfxSwarmVehicleEffects_Uninstall();
    EXPECT_EQ(&aiSwarmBridge_GetHooks(), before);
}

// The muzzle flashes through the instance's effect slots: started at the turret on a start
// request with the looping handler, following the turret while it fires, stopped and dropped on a
// stop request; a turret without an effect starts none.
namespace
{
slEffectPrototype s_flash{nullptr};
slEffectID FlashOf(const aiVehicleEntity&, int32_t turret)
{
    return turret == 3 ? nullptr : &s_flash;
}

maMatrix4x4 At(float x, float y, float z)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}
} // namespace

TEST_F(SwarmVehicleEffectsTest, MuzzleFlashesStartAtTheTurretFollowItAndStopInTheirSlots)
{
    gfxParticleEffectManager effects(gfxParticleEffectManager::kDefaultHeapSize);
    effects.CreateEffectSystem();
    gfxSwarmActorVehicle actor(2);
    gfxSwarmVehicleInstance* instance = actor.GetInstance(1);
    ASSERT_NE(instance, nullptr);
    instance->SetWorldMatrix(At(10.0f, 2.0f, -5.0f));
    gfxSwarmVehicleMuzzles muzzles;
    muzzles.actor = &actor;
    muzzles.instance = instance;
    muzzles.effectOf = &FlashOf;

    vehicle.SetTurretFiring(0, aiVehicleTurretFiring_StartRequested);
    vehicle.SetTurretFiring(3, aiVehicleTurretFiring_StartRequested);
    gfxSwarmVehicleEffects_StepTurrets(vehicle, &FakeSpec, &muzzles);
    slEffectInstance* flash = instance->GetEffect(0);
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(instance->GetEffect(3), nullptr) << "no effect named";
    EXPECT_EQ(effects.GetEffectSystem()->GetInstanceCount(), 1u);
    EXPECT_EQ(flash->GetPrototype(), &s_flash);
    EXPECT_NE(flash->GetHandler(), nullptr);
    EXPECT_EQ(flash->useCount, 1) << "the slot's use only";
    EXPECT_FLOAT_EQ(flash->GetPosition()[0], 10.0f);
    EXPECT_FLOAT_EQ(flash->GetPosition()[1], 2.0f);
    EXPECT_FLOAT_EQ(flash->GetPosition()[2], -5.0f);
    EXPECT_EQ(s_starts.size(), 2u) << "the sounds start as before";

    // Firing: the flash goes where the turret goes.
    instance->SetWorldMatrix(At(12.0f, 2.0f, -1.0f));
    gfxSwarmVehicleEffects_StepTurrets(vehicle, &FakeSpec, &muzzles);
    EXPECT_EQ(instance->GetEffect(0), flash);
    EXPECT_FLOAT_EQ(flash->GetPosition()[0], 12.0f);
    EXPECT_FLOAT_EQ(flash->GetPosition()[2], -1.0f);

    // Stopped: its particles die out, the slot lets it go.
    vehicle.SetTurretFiring(0, aiVehicleTurretFiring_StopRequested);
    gfxSwarmVehicleEffects_StepTurrets(vehicle, &FakeSpec, &muzzles);
    EXPECT_EQ(instance->GetEffect(0), nullptr);
    EXPECT_EQ(flash->useCount, 0);
    EXPECT_NE(flash->GetFlags() & slEffectInstanceFlag_Stopping, 0u);
    EXPECT_EQ(vehicle.GetTurretFiring(0), aiVehicleTurretFiring_Idle);

    // Without an instance the states and sounds still change, and no flash starts.
    vehicle.SetTurretFiring(1, aiVehicleTurretFiring_StartRequested);
    gfxSwarmVehicleMuzzles none;
    gfxSwarmVehicleEffects_StepTurrets(vehicle, &FakeSpec, &none);
    EXPECT_EQ(vehicle.GetTurretFiring(1), aiVehicleTurretFiring_Firing);
    EXPECT_EQ(instance->GetEffect(1), nullptr);
    effects.DestroyAllEffects();
}

TEST_F(SwarmVehicleEffectsTest, ResettingAnInstanceReleasesItsEffectsAndAnEmptiedSystemsAreLeftAlone)
{
    gfxParticleEffectManager effects(gfxParticleEffectManager::kDefaultHeapSize);
    effects.CreateEffectSystem();
    gfxSwarmActorVehicle actor(1);
    gfxSwarmVehicleInstance* instance = actor.GetInstance(0);
    ASSERT_NE(instance, nullptr);
    const auto start = [&](int32_t slot) {
        slEffectInstance* made = nullptr;
        effects.CreateEffect(&made, &s_flash, nullptr);
        instance->SetEffect(slot, made);
        slEffectPointer{made}.Release();
        return made;
    };
    slEffectInstance* first = start(0);
    slEffectInstance* last = start(gfxSwarmVehicleInstance_EffectSlots - 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(instance->GetEffect(gfxSwarmVehicleInstance_EffectSlots - 1), last);
    // Slots out of range hold nothing and take nothing.
    instance->SetEffect(gfxSwarmVehicleInstance_EffectSlots, first);
    instance->SetEffect(-1, first);
    EXPECT_EQ(instance->GetEffect(gfxSwarmVehicleInstance_EffectSlots), nullptr);
    EXPECT_EQ(first->useCount, 1);
    // Replacing a slot's effect moves the use.
    instance->SetEffect(0, last);
    EXPECT_EQ(first->useCount, 0);
    EXPECT_EQ(last->useCount, 2);
    instance->Reset();
    EXPECT_EQ(instance->GetEffect(0), nullptr);
    EXPECT_EQ(instance->GetEffect(gfxSwarmVehicleInstance_EffectSlots - 1), nullptr);
    EXPECT_EQ(last->useCount, 0);

    // The system emptied while a slot held an effect: the slot reads empty and a reset does not
    // touch the instance (DestroyAll took its use already).
    slEffectInstance* held = start(5);
    ASSERT_NE(held, nullptr);
    effects.DestroyAllEffects();
    EXPECT_EQ(instance->GetEffect(5), nullptr);
    held->useCount = 7;
    instance->Reset();
    EXPECT_EQ(held->useCount, 7);
    held->useCount = 0;
}
