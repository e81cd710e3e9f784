#pragma once
// The player support's mission-time parts the flight step reads: its time scales and the
// speed-matching parameters published as large dataflow constant 64, and the per-frame owner of
// the wingmen's pending command and the speed-matching helper.

#include <cstdint>

#include <memory>

#include "AI/Mission/AI_MissionManagers.h"

class aiSpeedMatchingHelper;

// The player flight step's time scales: the intensity control's scale of the player's step (in
// the battle camera's modes 2 and 3) and the battle camera's position scale (1, or 1 - its
// slow-motion value in mode 3). Least form: factors set by their owner, 1 by default.
float aiPlayerIntensity_ScaleTimeStep(float timeStep, int32_t entityId);
float aiBattleCam_GetPositionScale();
void aiPlayerSupport_SetFlightTimeScales(float intensityScale, float positionScale);

// The speed-matching parameters of the mission's difficulty (52 bytes), as the flight step reads
// them from large dataflow constant 64. Defaults of the record's constructor.
struct aiSpeedMatchingParams
{
    int32_t enabled = 0;  // EnabledSinglePlayer or EnabledMultiPlayer, by the game's kind
    int32_t EnabledSinglePlayer = 0;
    int32_t EnabledMultiPlayer = 0;
    int32_t MovingAverageFrameCount = 10;
    float InterpolationStrength = 0.5f;
    float SpeedDifferentialFactor = 50.0f;
    float MaxAngleOff = 60.0f;       // degrees
    float MaxAngleToTarget = 45.0f;  // degrees
    float NearRampDistance = 100.0f;
    float FarRampDistance = 300.0f;
    int32_t maxCandidates = 16;
    float DistanceThreshold = 400.0f;
    float ConfidenceSpread = 100.0f;
};
static_assert(sizeof(aiSpeedMatchingParams) == 52);

// What the speed-matching helper publishes for the flight step. The record lives as long as the
// process, so that the registration (which keeps the first store of an id) never points at freed
// memory; constant 64 is registered once.
// Sets the parameters' enabled word for the game's kind and registers them as constant 64.
void aiPlayerSupport_PublishSpeedMatching(const aiSpeedMatchingParams& params, bool networkGame);
// The published parameters (the script side writes InterpolationStrength here).
aiSpeedMatchingParams& aiPlayerSupport_GetSpeedMatchingParams();

// Created with the entity manager: the speed-matching helper (parameters of the running
// difficulty) and, once a frame, the wingmen's pending command and the helper's update.
class aiPlayerSupport : public crSingleton<aiPlayerSupport>, public aiRecordedManager
{
public:
    aiPlayerSupport();
    ~aiPlayerSupport() override;
    void Update(float timeStep);
    aiSpeedMatchingHelper* GetSpeedMatching() const { return m_speedMatching.get(); }

private:
    std::unique_ptr<aiSpeedMatchingHelper> m_speedMatching;
};
