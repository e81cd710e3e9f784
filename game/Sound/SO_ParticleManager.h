#pragma once
// Effect sounds: the schedule events of registered effect prototypes name sound records under
// "/global/sound/"; when such an event fires the standard effect handler starts the sound at the
// effect, the manager keeps it there while the effect lives and lets it end when the effect
// finishes. Looped sounds out of hearing wait unplayed; one-shots out of hearing are never made.
// Exists while a level is loaded. Main thread only.

#include <cstdint>

#include "SL_Effects.h"
#include "Sound/SO_LevelManagers.h"
#include "Utility/CR_Singleton.h"

namespace SNV
{
class Sample;
class SoundProperties;
} // namespace SNV

class soParticleManager : public crSingleton<soParticleManager>, public soLevelManagerStamp
{
public:
    static constexpr uint32_t kMaxBindings = 64;
    static constexpr uint32_t kMaxInstances = 256;

    struct Binding
    {
        SNV::SoundProperties* properties = nullptr;
        slEffectID prototype = nullptr;  // the first that needed it
    };

    struct Instance
    {
        SNV::Sample* sound = nullptr;
        slEffectInstance* effect = nullptr;  // cleared when the effect finishes
        slEffectID prototype = nullptr;      // the effect's prototype when the sound started
    };

    // The effect-event handler that effects (and the game's own handlers) pass events to.
    class soStandardSolvaneEffectEventHandler : public slEffectEventHandler
    {
    public:
        void OnEffectFinished(slEffectInstance* instance) override;
        void OnEffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event) override;

        // What it was handed: schedule events that are sounds, and finished effects.
        uint32_t soundEventCount = 0;
        uint32_t finishedCount = 0;
    };

    soParticleManager();
    ~soParticleManager() override;
    soParticleManager(const soParticleManager&) = delete;
    soParticleManager& operator=(const soParticleManager&) = delete;

    // Binds the prototype's sound events (their index into the bindings) to records found.
    void RegisterEffectPrototype(slEffectID prototype);
    // Its sound events bind to nothing; bindings and pool entries stay until the manager goes.
    void UnregisterEffectPrototype(slEffectID prototype);
    // Starts the sound of a bound event at the effect.
    void PlayEvent(slEffectInstance* effect, const slEffectScheduleEvent* event);
    // Every sound of the effect loses its link: it ends by itself and is released.
    void OnEffectFinished(slEffectInstance* effect);
    void Update();
    // Releases every sound.
    void Reset();

    uint32_t GetBindingCount() const { return m_bindingCount; }
    const Binding& GetBinding(uint32_t index) const { return m_bindings[index]; }
    uint32_t GetInstanceCount() const { return m_instanceCount; }
    const Instance& GetSoundInstance(uint32_t index) const { return m_instances[index]; }

    // Events whose type is not 0 are plain events, never sounds.
    static bool IsPlainEvent(const slEffectScheduleEvent& event) { return event.eventType != 0; }

private:
    Binding m_bindings[kMaxBindings];
    uint32_t m_bindingCount = 0;
    Instance m_instances[kMaxInstances];
    uint32_t m_instanceCount = 0;
};

using soStandardSolvaneEffectEventHandler = soParticleManager::soStandardSolvaneEffectEventHandler;

// What the sound hooks call: nothing while there is no manager.
void soParticleManager_RegisterEffectPrototype(slEffectID prototype);
void soParticleManager_UnregisterEffectPrototype(slEffectID prototype);
