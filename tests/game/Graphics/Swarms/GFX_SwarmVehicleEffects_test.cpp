// The simple vehicles' turret firing requests answered by the swarm pass, and the step's place
// in the swarm bridge's hooks.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "AI/Events/AI_SoundHooks.h"
#include "AI/Flight/AI_VehicleEntity.h"
#include "AI/World/AI_SwarmActorBridge.h"
#include "Graphics/Swarms/GFX_SwarmVehicleEffects.h"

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
