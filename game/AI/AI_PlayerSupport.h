#pragma once
// Least forms of the player's companions that the player's aircraft owns: its effects handler,
// token statistics and intensity control settings. They keep what they are told so the
// aircraft's behaviour can be followed; their own working comes with the player support code.

#include <cstdint>

struct aiPhysics;
class aiEntity;

class aiPlayerEffectsHandler
{
public:
    void Update(int32_t warSpeedState, float timeStep)
    {
        lastWarSpeedState = warSpeedState;
        elapsed += timeStep;
    }
    void Reset() { ++resets; }

    int32_t lastWarSpeedState = 0;
    float elapsed = 0.0f;
    int32_t resets = 0;
};

// "global/playerintensitycontrolsettings": the intensity the player's situation reaches and the
// rates it rises and falls at. Least form: the four terms are set, not evaluated.
class aiPlayerIntensityControlSettings
{
public:
    void Start() { started = true; }
    void Clear();
    void Update(float timeStep) { elapsed += timeStep; }
    // The four terms for the entity; the target is clamp(first, 0, 1) + the other three.
    void Evaluate(const aiEntity& entity, float terms[4]) const;
    void OnHit() { ++hits; }

    float riseRate = 0.1f;
    float fallRate = 0.05f;
    float terms[4] = {};
    float elapsed = 0.0f;
    bool started = false;
    int32_t hits = 0;
};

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

// Least form of what the speed-matching helper publishes for the flight step. The record lives
// as long as the process, so that the registration (which keeps the first store of an id)
// never points at freed memory.
// Sets the parameters' enabled word for the game's kind and registers them as constant 64.
void aiPlayerSupport_PublishSpeedMatching(const aiSpeedMatchingParams& params, bool networkGame);
// The published parameters (the script side writes InterpolationStrength here).
aiSpeedMatchingParams& aiPlayerSupport_GetSpeedMatchingParams();
