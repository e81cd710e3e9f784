#pragma once
// The level's small sound managers (ocean, ace kill, environment): the game sound manager makes
// them for a level, updates them in a fixed order and deletes them. Each counts its updates and
// resets and keeps the order stamp of its last update.

#include <cstdint>

#include "Maths/MA_Vector.h"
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
class gfxOceanSettings;
class gfxStageSettings;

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

// Finds the sea around a low camera (three points a frame on a growing ring) and plays the sea's
// stream between the last two points over water; released after more than ten frames without sea.
class soOcean : public crSingleton<soOcean>, public soLevelManagerStamp
{
public:
    static constexpr float kMaximumCameraHeight = 350.0f;
    static constexpr float kRingStep = 35.0f;
    static constexpr int32_t kSearchSteps = 10;
    static constexpr int32_t kMaximumMisses = 10;

    // The terrain height under a point (x and z read).
    using TerrainHeight = float (*)(const maVector3D& point, void* user);

    soOcean();
    ~soOcean() override;
    soOcean(const soOcean&) = delete;
    soOcean& operator=(const soOcean&) = delete;

    // The level's ocean (the environment's record; its Enabled and Height are read). Null: none.
    void SetOcean(const gfxOceanSettings* ocean) { m_ocean = ocean; }
    const gfxOceanSettings* GetOcean() const { return m_ocean; }
    // Over the main camera and the physics scene's terrain; nothing without them, an ocean that is
    // present or the sea properties.
    void Update(float timeStep);
    // One search from the camera against the terrain heights.
    void Advance(const maVector3D& camera, TerrainHeight terrainHeight, void* user);
    // The stream is released; the search goes on from where it was.
    void Reset();

    SNV::Sound* GetStream() const { return m_stream; }
    SNV::SoundProperties* GetProperties() const { return m_properties; }
    int32_t GetSearchStep() const { return m_searchStep; }
    int32_t GetBestStep() const { return m_bestStep; }
    int32_t GetMisses() const { return m_misses; }
    const maVector3D& GetShorePoint(int32_t slot) const { return m_shore[slot]; }
    // The middle of the two shore points, where the stream sits.
    maVector3D GetSoundPosition() const;

private:
    void ReleaseStream();

    const gfxOceanSettings* m_ocean = nullptr;
    SNV::Sound* m_stream = nullptr;
    SNV::SoundProperties* m_properties = nullptr;
    int32_t m_searchStep = 0;
    int32_t m_bestStep = -1;
    int32_t m_misses = 0;
    bool m_directionToggle = false;
    bool m_slotToggle = false;
    maVector3D m_shore[2] = {maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f)};
};

// Follows the ace-kill mode with its own state machine: the enter, loop, exit, shot and breathing
// sounds, and a low-pass sweep over the game's sounds through the ace-kill filter, which it places
// in the filter system without a shape while it lives (an ambient filter then applies everywhere).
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
    // The filter's entry in the filter system (no shape) is ours.
    bool m_placed = false;
    float m_targetCutoff = FullCutoff;
    float m_currentCutoff = FullCutoff;
    float m_rampLength = 0.0f;
    float m_rampTime = 0.0f;
    bool m_active = false;
    bool m_enterFinished = false;
    bool m_success = false;
};

// The level's one weather event (rain, else snow, else wind, by the stage in force), made on the
// first update with stage settings and driven by the player's speed and height over the ground.
class soEnvironmentEffectsManager : public crSingleton<soEnvironmentEffectsManager>, public soLevelManagerStamp
{
public:
    static constexpr float kSpeedScale = 200.0f;

    // What the effect's parameters follow.
    struct PlayerMotion
    {
        float speed = 0.0f;
        float groundDistance = 0.0f;
    };

    soEnvironmentEffectsManager() = default;
    ~soEnvironmentEffectsManager() override;
    soEnvironmentEffectsManager(const soEnvironmentEffectsManager&) = delete;
    soEnvironmentEffectsManager& operator=(const soEnvironmentEffectsManager&) = delete;

    // Over the level environment's stage and the player entity.
    void Update(float timeStep);
    // Step 1 while no stage was taken: the stage in force (null: none yet, warned) chooses the
    // event, which starts with the player's id stored.
    void TakeStage(const gfxStageSettings* stage, int32_t playerId);
    // Step 2 with the stored player's motion: the effect's parameters, pitch, volume and pause.
    void Drive(const PlayerMotion& player);
    void Reset();

    // The event path for a stage: rain above 0 beats snow above 0, else wind.
    static const char* ChoosePath(const gfxStageSettings& stage, const char* rain, const char* snow, const char* wind);
    static float SpeedNormalised(float speed);

    uint32_t GetEffect() const { return m_effect; }
    bool HasStage() const { return m_hasStage; }
    int32_t GetPlayerId() const { return m_playerId; }

private:
    void ApplyContext();
    void StopEffect();

    bool m_hasStage = false;
    int32_t m_playerId = -1;
    uint32_t m_effect = 0;
};
