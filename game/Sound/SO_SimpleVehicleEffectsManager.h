#pragma once
// Turret sounds of simple vehicles: sixteen wrappers, each holding one firing vehicle's sound.
// A wrapper plays its vehicle's firing sound while the vehicle fires within hearing, follows
// the vehicle, lets the sound end once the vehicle stops and is freed when it is silent.
// Exists while a level is loaded. Main thread only.

#include <cstdint>

#include "Sound/SO_LevelManagers.h"
#include "Utility/CR_Singleton.h"

namespace SNV
{
class Sample;
class SoundProperties;
} // namespace SNV
struct wsWeaponSpec;

class soSimpleVehicleEffectsManager : public crSingleton<soSimpleVehicleEffectsManager>, public soLevelManagerStamp
{
public:
    static constexpr int32_t kWrapperCount = 16;

    struct Wrapper
    {
        uint8_t firing = 0;
        SNV::SoundProperties* properties = nullptr;
        SNV::Sample* sample = nullptr;
        float audibleRangeSquared = 0.0f;
        int32_t entityId = -1;  // -1: free
    };

    soSimpleVehicleEffectsManager();
    ~soSimpleVehicleEffectsManager() override;
    soSimpleVehicleEffectsManager(const soSimpleVehicleEffectsManager&) = delete;
    soSimpleVehicleEffectsManager& operator=(const soSimpleVehicleEffectsManager&) = delete;

    // The first wrapper that is free or already the entity's takes it; false with none. The
    // sound is the gun sound type's "Fire" record of the weapon spec.
    bool StartFiring(int32_t entityId, const wsWeaponSpec* spec);
    // False when the entity has no wrapper.
    bool StopFiring(int32_t entityId);
    // Frees the wrapper (its sample released); an index past the last warns and does nothing.
    void ClearWrapper(int32_t index);
    void Update();
    // Frees every wrapper.
    void Reset();

    const Wrapper& GetWrapper(int32_t index) const { return m_wrappers[index]; }

private:
    Wrapper m_wrappers[kWrapperCount];
};

// What the simulation calls through the sound hooks: false while there is no manager.
bool soSimpleVehicle_StartFiring(int32_t entityId, const wsWeaponSpec* spec);
bool soSimpleVehicle_StopFiring(int32_t entityId);
