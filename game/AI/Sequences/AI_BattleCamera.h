#pragma once
// The battle camera: a short shot of an enemy about to attack the player. An offer shows the
// focus-camera icons for a moment; a press of the focus-camera button then nearly stops time,
// blends to the battle view of the enemy and turns it towards the player. Afterwards time returns
// to normal and the enemy takes free shots at the player: the less the player's controls changed
// during the shot, the more. One database record, also the singleton; updated once a frame by
// the player input on the main thread.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

class aiEntity;
class dbObjectType;

enum aiBattleCamState : int32_t
{
    aiBattleCamState_None = 0,
    aiBattleCamState_Available = 1,
    aiBattleCamState_Active = 2,
    aiBattleCamState_Returning = 3,
    aiBattleCamState_Exclusion = 4,
};

// Four samples of a control value and the next place to write.
struct aiBattleCamControlRing
{
    float values[4] = {};
    int32_t index = 0;

    void Push(float value);
    void Fill(float value);
    float Average() const;
};

// What the battle camera reads of the world each step; gathered from the mission by default
// (aiBattleCam::Update), given directly by tests.
struct aiBattleCamFrame
{
    float step = 0.0f;               // unscaled frame step
    float controls[3] = {};          // the player's pitch, yaw and roll demands
    bool aceKillInZone = false;      // the ace-kill manager is in its state 2
    float cameraWeight = 0.0f;       // weight of blender slot 20
    float targetDistance = 0.0f;     // player to target
};

class aiBattleCam : public dbNamedObject, public crSingleton<aiBattleCam>
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // The one record; a second is the fatal error "aiBattleCam created more than once".
    aiBattleCam();
    ~aiBattleCam() override;

    // ---- Operations ----
    void OfferBattleCam(aiEntity* entity);
    // The focus-camera button (after the player input's gates).
    void OnFocusCameraButton(bool pressed);
    void EnterBattleCam();
    void LeaveBattleCam();
    // Once a frame: reads the mission (aiBattleCamFrame) and steps.
    void Update();
    void Step(const aiBattleCamFrame& frame);

    // ---- Queries ----
    bool IsEnabled() const;
    int32_t GetState() const { return m_state; }
    aiEntity* GetTarget() const { return m_target; }
    int32_t GetTargetId() const;
    float GetIgnoreHitChance(const aiEntity* entity) const;
    void CountHitOnTarget(const aiEntity* entity);
    float GetReturnFade() const;
    float GetPlayerTimeStep(float step, int32_t entityId) const;
    float GetBattleTimeStep() const;

    float GetTimer() const { return m_timer; }
    float GetBlurStrength() const { return m_blurStrength; }
    bool IsLeaveRequested() const { return m_leaveRequested; }
    float GetReaction() const { return m_reaction; }
    int32_t GetPlannedShots() const { return m_plannedShots; }
    int32_t GetHitsOnTarget() const { return m_hitsOnTarget; }
    int32_t GetShotsTaken() const { return m_shotsTaken; }
    bool IsTargetFocused() const { return m_targetFocused; }
    const aiBattleCamControlRing& GetControlsBefore(int32_t i) const { return m_before[i]; }
    const aiBattleCamControlRing& GetControlsDuring(int32_t i) const { return m_during[i]; }

    // The reaction of the sampled rings: clamp(0.35 x the summed differences of the averages, 0, 1).
    float ComputeReaction() const;
    // Free shots for a reaction: the integer part of (0.5 - reaction) x 24, within 0..10.
    static int32_t PlannedShotsForReaction(float reaction);

    // ---- Attributes ----
    bool Enabled = true;
    float MaxTimeInBattleCam = 1.0f;
    float ExcludeNextBattleCamDuration = 5.0f;
    float InitialTransitionDuration = 0.5f;
    float ReturnTransitionDuration = 1.5f;
    float AvailabilityDuration = 0.75f;
    float MaxBlurStrength = 0.35f;

private:
    void ReadControls(float controls[3]) const;
    void StepActive(const aiBattleCamFrame& frame);
    void StepReturning(const aiBattleCamFrame& frame);
    void StepExclusion(const aiBattleCamFrame& frame);
    void TurnTargetToPlayer();
    void TakeFreeShot();

    int32_t m_state = aiBattleCamState_None;
    aiEntity* m_target = nullptr;
    float m_timer = 0.0f;
    float m_blurStrength = 0.0f;
    bool m_leaveRequested = false;
    float m_entryOrientation[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    aiBattleCamControlRing m_before[3];
    aiBattleCamControlRing m_during[3];
    float m_reaction = 0.0f;
    int32_t m_plannedShots = 0;
    int32_t m_hitsOnTarget = 0;
    int32_t m_shotsTaken = 0;
    bool m_targetFocused = false;
};
