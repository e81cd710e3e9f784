#pragma once
// The mission's cutscene manager: plays the mission's camera sequences through the engine's
// cutscene service and adds what a sequence does to the game while it plays: the player's
// controls and invulnerability, the letterbox, the cutscene camera slots, clip distances,
// rumble, the global time scale, engine sounds, the entities a sequence wakes or puts to sleep,
// the skip input and the per-frame script callback. Camera changes are in
// AI_CutsceneCamera.cpp, the sequence libraries in AI_CutsceneLibraries.cpp.
//
// Without a manager no cutscene runs.

#include <cstdint>
#include <memory>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "StandardGame/CS_CutsceneManager.h"
#include "systemsproxy/Utilities/UTL_Positionable.h"
#include "Utility/CR_Singleton.h"

class aiCutsceneRTUHelper;
class cameraDetails;
class ctlInputConnectionSet;
class dbFolder;
struct ctlInputData;

// What the manager asks of subsystems that reach it only through hooks (the in-game screen, the
// ace-kill mode, speech, plane streaming). A null hook skips its step.
struct aiCutsceneHooks
{
    // The in-game screen is paused.
    bool (*isGamePaused)() = nullptr;
    // The view jumped.
    void (*notifyCameraCut)() = nullptr;
    // Ends a running ace kill without clearing its gauge.
    void (*abortAceKillForCutscene)() = nullptr;
    // An ace-kill cutscene ended: the ace-kill state timer goes to its far value.
    void (*aceKillCutsceneEnded)() = nullptr;
    // The script took the time scale over from the ace-kill mode.
    void (*aceKillTimeScaleTakenByScript)() = nullptr;
    void (*stopAllSpeech)() = nullptr;
    // Switches an entity's engine sound (sound component 0); false when it has none.
    bool (*setEngineSound)(int32_t entityId, bool enabled) = nullptr;
    // Makes a playable sample of the sound properties "global/sound/<name>"; null when none.
    void* (*createSample)(const char* name) = nullptr;
    void (*playSample)(void* sample) = nullptr;
    void (*releaseSample)(void* sample) = nullptr;
    // Plane streaming: start streaming a plane type with a skin variant; reserve a skin slot.
    void (*preStreamPlane)(int32_t planeType, int32_t variant) = nullptr;
    bool (*requestSkin)(int32_t planeType, int32_t variant) = nullptr;
};
aiCutsceneHooks& aiCutsceneManager_GetHooks();

// A snapshot of a model locator's world transform.
class aiLocatorPositionable : public utlPositionable
{
public:
    maVector3D GetPosition() const override;
    maQuaternion GetOrientation() const override;
    maVector3D GetVelocity() const override { return maVector3D(0.0f, 0.0f, 0.0f); }

    maMatrix4x4 matrix = maMatrix4x4_Identity;
    int32_t group = -1;
    int32_t index = -1;
};

// Camera roles of a camera detail.
enum aiCutsceneCameraRole : int32_t
{
    aiCutsceneCameraRole_Position = 0,
    aiCutsceneCameraRole_Target = 1,
};

// The offset an ace-kill shot is placed around (the owner of a random-placement sequence).
struct aiCutsceneOwner
{
    maVector3D offset = maVector3D(0.0f, 0.0f, 0.0f);
};

class aiCutsceneManager : public csCutsceneManager, public crSingleton<aiCutsceneManager>
{
public:
    static constexpr float kAceKillNearClip = 7.5f;

    aiCutsceneManager();
    ~aiCutsceneManager() override;

    // ---- Virtual operations ----
    bool BeginCutscene() override;
    bool EndCutscene() override;
    void Update(float frameSeconds) override;
    bool IsRunning() const override { return running || IsSequenceRunning(); }
    bool HandleSkipInput(const void* input) override;
    void PrepareSequence(sequenceData* sequence) override { CollectSequenceEntities(sequence); }
    void PreloadSequence(sequenceData* sequence) override { PreloadSequenceSounds(sequence); }
    void OnSequenceStateChanged(sequenceData* sequence, bool started, bool stopped, uint8_t notifyFlag) override;
    void ApplyCameraChange(changeCamera* change, float elapsed, uint8_t cameraFlag, void* cameraContext,
                           int32_t changeIndex, bool continuing) override;

    static bool IsAnyRunning()
    {
        const aiCutsceneManager* manager = GetInstance();
        return manager != nullptr && manager->IsRunning();
    }

    // ---- Playing ----
    bool PlaySequence(const char* name, int32_t priority, bool bars, bool randomPlacement, aiCutsceneOwner* owner,
                      bool aceKill, bool inPlace, bool disableControls, bool restoreCamera);
    bool PlaySequenceOnEntity(const char* name, int32_t entity, bool randomPlacement, aiCutsceneOwner* owner,
                              bool aceKill);
    bool PlaySequenceWithDefaultCamera(const char* name, int32_t entity, bool randomPlacement, aiCutsceneOwner* owner);
    void ViewSequence(const char* name);
    void ResetOptions();
    bool OnSkipInput(const ctlInputData& data);
    void CollectSequenceEntities(sequenceData* sequence);
    void PreloadSequenceSounds(sequenceData* sequence);

    // ---- Optional cutscenes (offered by the HUD's prompt, played while its control is held) ----
    // Offers the named sequence; false when it is unknown or a cutscene runs.
    bool TriggerOptional(const char* name);
    // Plays the offered sequence; stops it, which ends the offer.
    bool PlayOptional();
    void StopOptional();
    // On offer, or playing as the optional one.
    bool IsOptionalRunning() const { return m_optionalOffered && (!m_optionalPlaying || IsSequenceRunning()); }
    const crString& GetOptionalName() const { return m_optionalName; }

    // ---- Camera changes ----
    void ChangeCamera(const changeCamera& change, float t, bool randomPlacement, aiCutsceneOwner* owner,
                      int32_t counter, bool reEvaluate);
    void SwitchCamera(float time, int32_t blendType);
    void SetCameraSway(bool on, float amplitudeA, float amplitudeB);
    void SetCameraRandomPlacement(const aiCutsceneOwner& owner, int32_t counter, maVector3D* positionOffset,
                                  maVector3D* targetOffset);
    void ApplyOrbit(const cameraDetails& details, float t, int32_t placement, aiCutsceneCameraRole role, bool spiral);
    void ApplyChunk(int32_t chunk, int32_t placement, const maVector3D& offset, aiCutsceneCameraRole role);
    void ApplyLocator(int32_t locator, int32_t placement, const maVector3D& offset, aiCutsceneCameraRole role);

    // ---- Sequence libraries and plane pre-streaming ----
    void CacheWads(int32_t memoryPool);
    // True: call again (a wad is still pending).
    bool LoadLevelSequences(int32_t memoryPool);
    void LoadPlaneDeathSequences();
    void LoadDeathSequencesFromSource();
    void LoadAceKillSequences(const char* wadName, int32_t memoryPool);
    void LoadLandmarkSequences(const char* wadName, int32_t memoryPool);
    void RegisterDeathSequences();
    void ResolvePlaneDeathCutscenes();
    void PreStreamPlaneByName(const char* name);
    void PreStreamPlaneByEntityId(int32_t entityId);
    void PreStreamPlaneBySwarmId(int32_t planeType);

    // ---- Script-facing ----
    void SetTimeScale(float scale);
    aiCutsceneRTUHelper* GetHelper() const { return m_helper; }
    const std::vector<int32_t>& GetEntityList(const sequenceData* sequence) const;
    const std::vector<int32_t>& GetSleepingList(const sequenceData* sequence) const;

    // ---- Fields ----
    int32_t cameraSlot = 1;
    int32_t entityOverride = -1;
    bool letterboxBars = true;
    bool barsSuppressed = false;
    bool inPlace = false;
    bool cameraChangesSuppressed = false;
    bool disableControls = true;
    bool restoreCamera = true;
    bool ignoreNextSkip = false;
    // Clear while a sequence hides the world: the frame builds no shadows and draws nothing.
    bool worldVisible = true;
    // The script update: while set, every update calls "On_CutsceneUpdate".
    bool running = false;
    aiLocatorPositionable positionLocator;
    aiLocatorPositionable targetLocator;
    bool aceKillCutscene = false;
    // Set by the debug sequence page before each sequence it plays.
    uint8_t debugTrigger = 0;
    float elapsedTime = 0.0f;
    bool randomSide = false;
    bool swayOn = false;
    float swayAmplitudeA = 0.0f;
    float swayAmplitudeB = 0.0f;
    float savedNearClip = 0.0f;
    float savedFarClip = 0.0f;

private:
    struct SequenceEntities
    {
        const sequenceData* sequence;
        std::vector<int32_t> entities;
        std::vector<int32_t> sleeping;
    };
    SequenceEntities& EntitiesOf(const sequenceData* sequence);
    void ApplyFakePlayer(const sequenceData* sequence);

    std::unique_ptr<ctlInputConnectionSet> m_skipHandler;
    crString m_optionalName;
    bool m_optionalOffered = false;
    bool m_optionalPlaying = false;
    aiCutsceneRTUHelper* m_helper = nullptr;
    dbFolder* m_rtuFolder = nullptr;
    dbFolder* m_aceKillFolder = nullptr;
    dbFolder* m_landmarkFolder = nullptr;
    dbFolder* m_deathFolder = nullptr;
    std::vector<SequenceEntities> m_sequenceEntities;
};
