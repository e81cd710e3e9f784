#pragma once
// The level's small sound managers (ocean, ace kill, entity sound effects, environment): the game
// sound manager makes them for a level, updates them in a fixed order and deletes them. Each counts
// its updates and resets and keeps the order stamp of its last update; the ocean, entity-effect and
// environment managers have no sound of their own yet.

#include <cstdint>

#include "Utility/CR_Singleton.h"

namespace SNV
{
class Filter;
class Sound;
class SoundProperties;
namespace Mixer
{
class DSP;
}
} // namespace SNV

struct soLevelManagerStamp
{
    // Counts an update with its time step and stamps it with the next number of the sequence
    // shared by every level manager (the update order reads back from the stamps).
    void Stamp(float timeStep);
    void StampReset() { ++resets; }

    uint32_t updates = 0;
    uint32_t resets = 0;
    uint32_t order = 0;
    float timeStep = 0.0f;
};

class soOcean : public crSingleton<soOcean>, public soLevelManagerStamp
{
};

// Follows the ace-kill mode with its own state machine: the enter, loop, exit, shot and breathing
// sounds, and a low-pass sweep over the game's sounds through the ace-kill filter.
class soAceKill : public crSingleton<soAceKill>, public soLevelManagerStamp
{
public:
    enum Sound : int32_t
    {
        Sound_Enter = 0,
        Sound_Loop = 1,
        Sound_Exit = 2,
        Sound_Shot = 3,
        Sound_Breathing = 4,
        Sound_Count = 5,
    };
    enum State : int32_t
    {
        State_None = 0,
        State_Charging = 1,
        State_Active = 2,
        State_Success = 3,
        State_Failure = 4,
        State_InTheZone = 5,
    };
    static constexpr float FullCutoff = 22050.0f;
    static constexpr const char* FilterPath = "Global/Sound/Filters/AceKill";

    soAceKill();
    ~soAceKill() override;
    soAceKill(const soAceKill&) = delete;
    soAceKill& operator=(const soAceKill&) = delete;

    // Reads the ace-kill manager's state, its tutorial value and whether the enemy kill zone is
    // on, then advances; nothing without both managers.
    void Update(float timeStep);
    // One update over given values: the filter sweep, the state machine, the sounds.
    void Advance(int32_t s, bool inTheZone, bool tutorial);
    void Reset();

    static const char* GetSoundName(int32_t sound);

    // Set while a successful ace kill plays out; in-game sounds follow the time scale otherwise.
    bool IsSuccess() const { return m_success; }
    void SetSuccess(bool success) { m_success = success; }
    bool IsActive() const { return m_active; }
    int32_t GetState() const { return m_state; }
    float GetTargetCutoff() const { return m_targetCutoff; }
    float GetCurrentCutoff() const { return m_currentCutoff; }
    float GetRampLength() const { return m_rampLength; }
    SNV::Filter* GetFilter() const { return m_filter; }
    SNV::Mixer::DSP* GetDSP() const { return m_dsp; }
    SNV::Sound* GetSound(int32_t sound) const { return m_sounds[sound]; }

private:
    void SweepFilter();
    void Step(int32_t s, bool inTheZone, bool tutorial);
    void UpdateSounds();
    void Enter(int32_t state, const char* name);
    void Invalid();
    void Ramp(float length, float target);
    // Created when missing; played, then paused when asked.
    SNV::Sound* Start(int32_t sound, bool paused);
    void StopEnterAndLoop();
    void SetMuted(int32_t sound, bool mute);
    static int32_t OnEnterEnd(SNV::Sound* sound, void* self);
    static int32_t OnExitEnd(SNV::Sound* sound, void* self);

    SNV::Sound* m_sounds[Sound_Count] = {};
    SNV::SoundProperties* m_properties[Sound_Count] = {};
    int32_t m_state = State_None;
    int32_t m_managerState = 0;
    bool m_killZone = false;
    SNV::Mixer::DSP* m_dsp = nullptr;
    SNV::Filter* m_filter = nullptr;
    float m_targetCutoff = FullCutoff;
    float m_currentCutoff = FullCutoff;
    float m_rampLength = 0.0f;
    float m_rampTime = 0.0f;
    bool m_active = false;
    bool m_enterFinished = false;
    bool m_success = false;
};

class soEntityEffectsListener : public crSingleton<soEntityEffectsListener>, public soLevelManagerStamp
{
};

class soEnvironmentEffectsManager : public crSingleton<soEnvironmentEffectsManager>, public soLevelManagerStamp
{
};
