#pragma once
// The ace-kill tuning records of "global/ai/acekill": the mode's parameters ("AKParams", or
// "AKParamsMultiPlayer" in a network game), the per-pilot-level modifiers and one record per
// ace-kill target type, named after the type ("None" .. "Engine").

#include <cstdint>

#include "AI/Decisions/AI_LogicProperties.h"
#include "Collision/CN_HitLocation.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Vector.h"
#include "String/CR_String.h"

class dbObjectType;

// Degrees to radians, as the tuning data is converted.
constexpr float aiAceKill_DegreesToRadians = 0.017453292f;

class aiAceKillXPModifiers : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiAceKillXPModifiers() override {}

    // -1 matches no level.
    aiExperienceLevel ExperienceLevel = aiExperienceLevel(-1);
    float TimeDilationModifier = 1.0f;
    float CrosshairSpeedModifier = 1.0f;
};

class aiAceKillParams : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiAceKillParams() override {}

    // The first modifier entry of the level; null when none matches.
    const aiAceKillXPModifiers* FindModifiers(int32_t level) const;

    // Every value comes from the record: a record missing an attribute leaves it 0.
    float SelectTargetAngleMax = 0.0f;
    float SelectTargetAngleLateralMultiplier = 0.0f;
    float SelectTargetDistanceMax = 0.0f;
    float SelectTargetDistanceMin = 0.0f;
    float SelectTargetDistanceHeadOnMultiplier = 0.0f;
    float SelectTargetLookAheadTimeMax = 0.0f;
    float SlowDownTimeScaleHeadOn = 0.0f;
    float SlowDownTimeScaleOnTail = 0.0f;
    float SlowDownTimeScaleStage2 = 0.0f;
    float SwitchToAKZCameraTime = 0.0f;
    float SwitchFromAKZCameraTime = 0.0f;
    float SwitchAKZToAKZCameraTime = 0.0f;
    bool AutoCharge = false;
    bool AutoEnterZone = false;
    float GaugeFillDuration = 0.0f;
    float GaugeFillDurationHeadOn = 0.0f;
    float GaugeFillRampInDistance = 0.0f;
    float GaugeFillRampInSlowDownFactor = 0.0f;
    float GaugeFillMax = 0.0f;
    float GaugeDrainDuration = 0.0f;
    float GaugeDrainDurationInTheZone = 0.0f;
    float GaugeDrainDurationInvalidTarget = 0.0f;
    float GaugeDrainPercentWhenMissInTheZone = 0.0f;
    bool GaugeDrainWhileZoomingInForAK = false;
    float GaugeFillMultiplierLastQuarter = 0.0f;
    bool GaugeFillOnSuccessfulAK = false;
    float GaugeFillOnSuccessfulAKFillTime = 0.0f;
    float GaugeBonusRefill = 0.0f;
    float GaugeBonusDrain = 0.0f;
    float GaugeBonusDrainInTheZone = 0.0f;
    float GaugeValueAfterCollision = 0.0f;
    float GaugeMinimumToEnterAK = 0.0f;
    float FovDropWhenGaugeCharging = 0.0f;
    float FOVFadeRateInTheZone = 0.0f;
    float AimAssistTargetVelocityFactor = 0.0f;
    float AimAssistOrientThreshold = 0.0f;
    float AimAssistCrosshairVelocityThreshold = 0.0f;
    float AimAssistCrosshairVelocityStrength = 0.0f;
    float SuperSlowMotionTimeScale = 0.0f;
    float SuperSlowMotionHoldTime = 0.0f;
    float Stage1TargetOnScreenFraction = 0.0f;
    float Stage2CameraFOV = 0.0f;
    float Stage2DistanceBehindTarget = 0.0f;
    float Stage1VerticalOffset = 0.0f;
    float Stage2VerticalOffset = 0.0f;
    float TutorialFillDuration = 0.0f;
    float TutorialActiveAKFOV = 0.0f;
    float BubbleInnerRadius = 0.0f;
    float BubbleOuterRadius = 0.0f;
    float CrosshairMovementSensitivity = 0.0f;
    float CrosshairMovementInertia = 0.0f;
    float CrosshairConstrainThreshold = 0.0f;
    float CrosshairConstraintRepelStrength = 0.0f;
    float CrosshairConstraintDampStrength = 0.0f;
    float BoundingEllipseScale = 0.0f;
    float DOF_FocalRange = 0.0f;
    float DOF_BlurSize = 0.0f;
    float DOF_BlurSizeMaxWhenCharging = 0.0f;
    float DOF_OvershootTransitionTime = 0.0f;
    float DOF_OvershootCorrectionTime = 0.0f;
    float DOF_OvershootDistance = 0.0f;
    bool DOFShouldChangeWhileCharging = false;
    float VignettingFadeRateInTheZone = 0.0f;
    float VignettingMaxOpacityWhileCharging = 0.0f;
    float VignettingMaxOpacityWhileActive = 0.0f;
    float VignettingMaxSizeWhileCharging = 0.0f;
    float VignettingMaxSizeWhileActive = 0.0f;
    float RedMistMaxOpacityWhenCharging = 0.0f;
    float RedMistMaxOpacityWhenActive = 0.0f;
    uint32_t GlowAlpha = 0;
    float GlowAlphaPulseSize = 0.0f;
    float GlowAlphaPulsePeriod = 0.0f;
    float GlowAlphaPulsePeriodOnMaxCharge = 0.0f;
    float MinSpeedHeadOn = 0.0f;
    dbVector<aiAceKillXPModifiers> AceKillModifiers;
    bool ReEnterAKViaKeypress = false;
};

class aiAceKillOldCutsceneParams : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiAceKillOldCutsceneParams() override {}

    uint32_t FirstCameraType = 1;
    uint32_t SecondCameraType = 8;
    crString FirstCameraTypeName = crString("Orbit");
    crString SecondCameraTypeName = crString("FreeMoveTrackTarget");
    maVector3D CameraOffset = maVector3D(7.057f, 1.413f, 0.537f);
    maVector3D TargetOffset = maVector3D(0.142f, 0.885f, 0.906f);
    float ViewFiringTimeFraction = 0.5f;
    float TransitionTime = 0.0f;
    float MaxDuration = 1.5f;
    float OverrideKillDelay = -1.0f;
    bool UseHitLocation = false;
};

class aiAceKillTargetTypeParams : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~aiAceKillTargetTypeParams() override {}

    float CutsceneDelayDuration = 1.75f;
    float RequiredHitDuration = 0.0f;
    float BlurFadeDuration = 1.0f;
    float SlowMotionSuccessDuration = 4.0f;
    float RechargeAKAmount = 0.0f;
    bool Enabled = true;
    aiAceKillOldCutsceneParams DefaultCutsceneParams;
};

// The folder of the tuning records.
constexpr const char* aiAceKill_ParamsFolder = "global/ai/acekill";

// What the manager loads once: the parameters and the eight type records (slot = type). A
// missing record leaves its pointer null and is reported as an error naming it.
struct aiAceKillParamSet
{
    aiAceKillParams* params = nullptr;
    aiAceKillTargetTypeParams* types[cnAKZTargetType_Count] = {};
};
aiAceKillParamSet aiAceKillParams_Load(bool networkGame);
// The parameters of a single-player or network game, and one type's record, for readers outside
// the manager; null without a report when missing or of another type.
const aiAceKillParams* aiAceKillParams_Find(bool networkGame);
const aiAceKillTargetTypeParams* aiAceKillParams_FindType(int32_t type);
