#pragma once
// What the airframe does, voiced: the common component (the local player's climb event and dive
// creak, other aircraft's fly-by past the camera), the dive component (the dive event by how hard
// the aircraft dives or how far it falls, the dive bomber's siren) and the local player's
// cockpit (a low-pass filter while the cockpit view has full weight, the ambience every 10 s).
// Main thread only.

#include <cstdint>

#include "Maths/MA_Quaternion.h"
#include "Sound/SO_EntityEffects.h"

// What the flight components read of their aircraft each update.
struct soFlightInput
{
    // Vertical part of the forward axis, nose up positive.
    float pitch = 0.0f;
    float speed = 0.0f;
    float maxAirSpeed = 0.0f;
    float climbMaxSpeedMultiplier = 0.0f;
    float diveMaxSpeedMultiplier = 0.0f;
    bool dying = false;
    bool dead = false;
    // An aircraft type a fly-by is heard of.
    bool aircraft = true;
    maVector3D camera{0.0f, 0.0f, 0.0f};
    // The stage of a complex AI aircraft's dive-bombing action (0 flip, 1 dive, 2 roll); -1 none.
    int32_t diveBombStage = -1;
};

// The vertical part of the forward axis of an orientation.
float soFlight_Pitch(const maQuaternion& orientation);
// How hard a nose-down aircraft dives: |p| x speed over the limit (0 unless p < -0.1).
float soFlight_DiveFactor(float pitch, float speed, float limit);
soFlightInput soFlight_Read(const aiEntity& entity);
// The effect set-up of the components' events: the ace-kill filter, then the component's pitch,
// volume and pause.
void soFlight_SetUpEffect(uint32_t effect, const soEntityEffectsComponent& component);

// Component 1 of every aircraft.
class soCommonComponent : public soEntityEffectsComponent
{
public:
    static constexpr float kFlybyRangeSquared = 90000.0f;

    soCommonComponent(const soComponentSetup& setup, const soPlaneType* soundType, bool localPlayer);
    ~soCommonComponent() override;

    void Update(const soComponentUpdateInfo& info) override;
    void UpdateWith(const soComponentUpdateInfo& info, const soFlightInput& input);
    void Activate() override { m_active = true; }
    void Deactivate() override;
    void OnEntityDying(const evEvent_EntityDying& event) override;
    void OnEntityDead(const evEvent_EntityDead&) override { Deactivate(); }

    static float ClimbValue(const soFlightInput& input);
    // True when an aircraft now within 300 m of the camera will be 300 to 1500 m away on its far
    // side in two seconds; the pitch rises with that distance (1..2).
    static bool Flyby(const maVector3D& camera, const maVector3D& position, const maVector3D& velocity,
                      float* pitch);

    uint32_t m_effect = 0;
    SNV::Sound* m_creakSample = nullptr;
    SNV::Sound* m_flybySample = nullptr;
    float m_diveFactor = 0.5f;
    float m_flybyPitch = 1.0f;
    const soPlaneType* m_soundType = nullptr;
    int32_t m_climbParameter = -1;
    // Creaks and fly-bys started (made or not).
    int32_t m_creakStarts = 0;
    int32_t m_flybyStarts = 0;

private:
    void ReleaseAll();
    SNV::SoundProperties* Properties() const;

    bool m_localPlayer = false;
};

// Component 8 of every aircraft.
class soDiveComponent : public soEntityEffectsComponent
{
public:
    static constexpr float kLowestHeight = 35.0f;
    static constexpr const char* kPlayerEventPath = "TrwSounds/Plane/Behavior/PlayerDive";
    static constexpr const char* kEventPath = "TrwSounds/Plane/Behavior/Dive";
    static constexpr const char* kSirenPath = "global/sound/effects/plane/stukadive";

    soDiveComponent(const soComponentSetup& setup, bool localPlayer);
    ~soDiveComponent() override;

    void Update(const soComponentUpdateInfo& info) override;
    void UpdateWith(const soComponentUpdateInfo& info, const soFlightInput& input);
    void Deactivate() override;
    // The dive value of this update (moves the build and the peak).
    float StepDiveValue(const soComponentUpdateInfo& info, const soFlightInput& input);

    float m_diveBuild = 0.0f;
    float m_diveValue = 0.0f;
    float m_peakHeight = 0.0f;
    uint32_t m_effect = 0;
    const char* m_eventPath = kEventPath;
    int32_t m_lastActionPhase = 3;
    SNV::Sound* m_sirenSample = nullptr;
    SNV::SoundProperties* m_sirenProperties = nullptr;
    // Sirens started (made or not).
    int32_t m_sirenStarts = 0;

private:
    bool m_registeredPath = false;
};

// Component 6 of the local player's aircraft when cockpits are enabled.
class soCockpit : public soEntityEffectsComponent
{
public:
    static constexpr const char* kFilterPath = "global/sound/filters/cockpit";
    static constexpr const char* kAmbiencePath = "global/sound/effects/plane/ambiance";
    static constexpr float kAmbiencePeriod = 10.0f;

    explicit soCockpit(const soComponentSetup& setup);
    ~soCockpit() override;

    void Update(const soComponentUpdateInfo& info) override;
    // One update with the cockpit camera's weight given.
    void UpdateWith(const soComponentUpdateInfo& info, float cameraWeight);
    void Activate() override;
    void Deactivate() override;

    SNV::Filter* GetFilter() const { return m_cockpitFilter; }

    SNV::Sound* m_ambienceStream = nullptr;
    SNV::Filter* m_cockpitFilter = nullptr;
    float m_ambienceTimer = 0.0f;
    SNV::SoundProperties* m_ambienceProperties = nullptr;
    int32_t m_ambienceStarts = 0;

private:
    SNV::Mixer::DSP* m_dsp = nullptr;
};
