/*
 * Registers the attributes of the four ace-kill tuning classes with the database and finds their
 * records by name in one folder. A lookup goes from the object manager to the folder, then to the
 * named object, and ends with a type check that makes the later cast valid. Loading the full set
 * reports each record it can't get, while the single lookups return null silently. Nothing found
 * is stored here, so each call searches again, and callers receive pointers to the database's own
 * objects, not copies.
 */
#include "AI/Sequences/AI_AceKillParams.h"

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Tracing/CR_Log.h"

// An entry whose data gives no ExperienceLevel keeps -1, so FindModifiers passes over it for
// levels from 0 up.
DB_REGISTER_CLASS(aiAceKillXPModifiers, dbNamedObject)
{
    DB_ATTRIBUTE(ExperienceLevel);
    DB_ATTRIBUTE(TimeDilationModifier);
    DB_ATTRIBUTE(CrosshairSpeedModifier);
}

// The list doesn't follow the declaration order of the class: GaugeFillMultiplierLastQuarter, for
// one, stands much earlier here. Compare the two by name when adding or removing a member.
DB_REGISTER_CLASS(aiAceKillParams, dbNamedObject)
{
    DB_ATTRIBUTE(SelectTargetAngleMax);
    DB_ATTRIBUTE(SelectTargetAngleLateralMultiplier);
    DB_ATTRIBUTE(SelectTargetDistanceMax);
    DB_ATTRIBUTE(SelectTargetDistanceMin);
    DB_ATTRIBUTE(SelectTargetDistanceHeadOnMultiplier);
    DB_ATTRIBUTE(SelectTargetLookAheadTimeMax);
    DB_ATTRIBUTE(SlowDownTimeScaleHeadOn);
    DB_ATTRIBUTE(SlowDownTimeScaleOnTail);
    DB_ATTRIBUTE(SlowDownTimeScaleStage2);
    DB_ATTRIBUTE(SwitchToAKZCameraTime);
    DB_ATTRIBUTE(SwitchFromAKZCameraTime);
    DB_ATTRIBUTE(SwitchAKZToAKZCameraTime);
    DB_ATTRIBUTE(GaugeFillMultiplierLastQuarter);
    DB_ATTRIBUTE(AutoCharge);
    DB_ATTRIBUTE(AutoEnterZone);
    DB_ATTRIBUTE(GaugeFillDuration);
    DB_ATTRIBUTE(GaugeFillDurationHeadOn);
    DB_ATTRIBUTE(GaugeFillOnSuccessfulAK);
    DB_ATTRIBUTE(GaugeFillOnSuccessfulAKFillTime);
    DB_ATTRIBUTE(GaugeFillRampInDistance);
    DB_ATTRIBUTE(GaugeFillRampInSlowDownFactor);
    DB_ATTRIBUTE(GaugeFillMax);
    DB_ATTRIBUTE(GaugeDrainDuration);
    DB_ATTRIBUTE(GaugeDrainDurationInTheZone);
    DB_ATTRIBUTE(GaugeDrainDurationInvalidTarget);
    DB_ATTRIBUTE(GaugeDrainPercentWhenMissInTheZone);
    DB_ATTRIBUTE(GaugeDrainWhileZoomingInForAK);
    DB_ATTRIBUTE(GaugeBonusRefill);
    DB_ATTRIBUTE(GaugeBonusDrain);
    DB_ATTRIBUTE(GaugeBonusDrainInTheZone);
    DB_ATTRIBUTE(GaugeValueAfterCollision);
    DB_ATTRIBUTE(GaugeMinimumToEnterAK);
    DB_ATTRIBUTE(FOVFadeRateInTheZone);
    DB_ATTRIBUTE(FovDropWhenGaugeCharging);
    DB_ATTRIBUTE(AimAssistTargetVelocityFactor);
    DB_ATTRIBUTE(AimAssistOrientThreshold);
    DB_ATTRIBUTE(AimAssistCrosshairVelocityThreshold);
    DB_ATTRIBUTE(AimAssistCrosshairVelocityStrength);
    // ResolveHit starts its slow motion at this scale and derives the rate of return to 1 from it.
    DB_ATTRIBUTE(SuperSlowMotionTimeScale);
    DB_ATTRIBUTE(SuperSlowMotionHoldTime);
    DB_ATTRIBUTE(Stage1TargetOnScreenFraction);
    DB_ATTRIBUTE(Stage2CameraFOV);
    DB_ATTRIBUTE(Stage2DistanceBehindTarget);
    DB_ATTRIBUTE(Stage1VerticalOffset);
    DB_ATTRIBUTE(Stage2VerticalOffset);
    DB_ATTRIBUTE(TutorialActiveAKFOV);
    DB_ATTRIBUTE(TutorialFillDuration);
    DB_ATTRIBUTE(BubbleInnerRadius);
    DB_ATTRIBUTE(BubbleOuterRadius);
    DB_ATTRIBUTE(CrosshairMovementSensitivity);
    DB_ATTRIBUTE(CrosshairMovementInertia);
    DB_ATTRIBUTE(CrosshairConstrainThreshold);
    DB_ATTRIBUTE(CrosshairConstraintRepelStrength);
    DB_ATTRIBUTE(CrosshairConstraintDampStrength);
    DB_ATTRIBUTE(BoundingEllipseScale);
    DB_ATTRIBUTE(DOF_FocalRange);
    DB_ATTRIBUTE(DOF_BlurSize);
    DB_ATTRIBUTE(DOF_BlurSizeMaxWhenCharging);
    DB_ATTRIBUTE(DOF_OvershootTransitionTime);
    DB_ATTRIBUTE(DOF_OvershootCorrectionTime);
    DB_ATTRIBUTE(DOF_OvershootDistance);
    DB_ATTRIBUTE(DOFShouldChangeWhileCharging);
    DB_ATTRIBUTE(VignettingFadeRateInTheZone);
    DB_ATTRIBUTE(VignettingMaxOpacityWhileCharging);
    DB_ATTRIBUTE(VignettingMaxOpacityWhileActive);
    DB_ATTRIBUTE(VignettingMaxSizeWhileCharging);
    DB_ATTRIBUTE(VignettingMaxSizeWhileActive);
    DB_ATTRIBUTE(RedMistMaxOpacityWhenCharging);
    DB_ATTRIBUTE(RedMistMaxOpacityWhenActive);
    DB_ATTRIBUTE(GlowAlpha);
    DB_ATTRIBUTE(GlowAlphaPulseSize);
    DB_ATTRIBUTE(GlowAlphaPulsePeriod);
    DB_ATTRIBUTE(GlowAlphaPulsePeriodOnMaxCharge);
    DB_ATTRIBUTE(MinSpeedHeadOn);
    DB_ATTRIBUTE(ReEnterAKViaKeypress);
    // A list of nested records. Its order counts when two entries share a level, because
    // FindModifiers takes the first.
    DB_ATTRIBUTE(AceKillModifiers);
}

// Unlike those of aiAceKillParams, many of these members start at non-zero defaults, such as a
// MaxDuration of 1.5, which stay in place when the data leaves the attribute out.
DB_REGISTER_CLASS(aiAceKillOldCutsceneParams, dbNamedObject)
{
    DB_ATTRIBUTE(FirstCameraType);
    DB_ATTRIBUTE(SecondCameraType);
    DB_ATTRIBUTE(FirstCameraTypeName);
    DB_ATTRIBUTE(SecondCameraTypeName);
    DB_ATTRIBUTE(CameraOffset);
    DB_ATTRIBUTE(TargetOffset);
    DB_ATTRIBUTE(ViewFiringTimeFraction);
    DB_ATTRIBUTE(TransitionTime);
    DB_ATTRIBUTE(MaxDuration);
    DB_ATTRIBUTE(OverrideKillDelay);
    DB_ATTRIBUTE(UseHitLocation);
}

DB_REGISTER_CLASS(aiAceKillTargetTypeParams, dbNamedObject)
{
    DB_ATTRIBUTE(CutsceneDelayDuration);
    DB_ATTRIBUTE(RequiredHitDuration);
    DB_ATTRIBUTE(BlurFadeDuration);
    // Zero here turns off the slow motion after a hit on this type; the default is 4.
    DB_ATTRIBUTE(SlowMotionSuccessDuration);
    // Held by value, so each target type carries its own complete set of cutscene parameters.
    DB_ATTRIBUTE(DefaultCutsceneParams);
    DB_ATTRIBUTE(RechargeAKAmount);
    DB_ATTRIBUTE(Enabled);
}

// Both the virtual GetObjectType and the record lookups go through this function, so an object and
// the type it is tested against come from the same source.
dbObjectType* aiAceKillXPModifiers::GetStaticObjectType()
{
    return dbClassTypeCache<aiAceKillXPModifiers>::Get();
}

dbObjectType* aiAceKillParams::GetStaticObjectType()
{
    return dbClassTypeCache<aiAceKillParams>::Get();
}

dbObjectType* aiAceKillOldCutsceneParams::GetStaticObjectType()
{
    return dbClassTypeCache<aiAceKillOldCutsceneParams>::Get();
}

// The eight type records share this one class; only their names tell them apart.
dbObjectType* aiAceKillTargetTypeParams::GetStaticObjectType()
{
    return dbClassTypeCache<aiAceKillTargetTypeParams>::Get();
}

// Searches from the front and stops at the first match, so of two entries for level 2 the later
// one is never used. The pointer refers to an element of AceKillModifiers and is valid only while
// that list is unchanged.
const aiAceKillXPModifiers* aiAceKillParams::FindModifiers(int32_t level) const
{
    for (uint32_t i = 0; i < AceKillModifiers.size(); ++i)
        if (int32_t(AceKillModifiers[i].ExperienceLevel) == level)
            return &AceKillModifiers[i];
    return nullptr;
}

namespace
{
// The folder's record of the name when it is of the type; null otherwise.
dbNamedObject* FindRecordQuietly(const dbFolder* folder, const char* name, dbObjectType* type)
{
    dbNamedObject* object = folder != nullptr ? folder->FindObject(name) : nullptr;
    // The order of the tests matters: the object is checked before its type is read, and that type
    // before IsA is called on it. Callers use static_cast, which checks nothing at run time, so
    // this test is what keeps a record of another class from being misread.
    if (object == nullptr || type == nullptr || object->GetObjectType() == nullptr ||
        !object->GetObjectType()->IsA(type))
        return nullptr;
    return object;
}

// The same, with an error naming a missing record.
dbNamedObject* FindRecord(const dbFolder* folder, const char* name, dbObjectType* type)
{
    dbNamedObject* object = FindRecordQuietly(folder, name, type);
    // A missing folder, a missing record and a record of the wrong type all give this same
    // message, so "no record" can also mean that the name exists with another type.
    if (object == nullptr)
        crLog_Error("aiAceKillZoneManager - no record \"%s/%s\"\n", aiAceKill_ParamsFolder, name);
    return object;
}

// Null when there is no object manager or no such folder; FindRecordQuietly accepts that null and
// finds nothing.
const dbFolder* ParamsFolder()
{
    const dbObjectManager* objects = dbObjectManager::GetInstance();
    return objects != nullptr ? objects->FindObject(aiAceKill_ParamsFolder) : nullptr;
}
} // namespace

// Looks up the folder once and uses it for all nine records. A failure doesn't stop the load: with
// no folder, nine errors are logged and the set comes back with null pointers, so callers must
// test each one.
aiAceKillParamSet aiAceKillParams_Load(bool networkGame)
{
    aiAceKillParamSet set;
    const dbFolder* folder = ParamsFolder();
    set.params = static_cast<aiAceKillParams*>(FindRecord(folder, networkGame ? "AKParamsMultiPlayer" : "AKParams",
                                                          aiAceKillParams::GetStaticObjectType()));
    // The type number is both the slot and the source of the record name, so GetTypeParams-style
    // access by type depends on the names matching the records.
    for (int32_t type = 0; type < cnAKZTargetType_Count; ++type)
        set.types[type] = static_cast<aiAceKillTargetTypeParams*>(
            FindRecord(folder, cnAKZTargetType_GetName(type), aiAceKillTargetTypeParams::GetStaticObjectType()));
    return set;
}

// Uses the same two record names as aiAceKillParams_Load; a renamed record must be changed in both
// places.
const aiAceKillParams* aiAceKillParams_Find(bool networkGame)
{
    return static_cast<const aiAceKillParams*>(FindRecordQuietly(
        ParamsFolder(), networkGame ? "AKParamsMultiPlayer" : "AKParams", aiAceKillParams::GetStaticObjectType()));
}

const aiAceKillTargetTypeParams* aiAceKillParams_FindType(int32_t type)
{
    // Checked before the name is asked for, so -1 or 8 returns null without reaching
    // cnAKZTargetType_GetName.
    if (type < 0 || type >= cnAKZTargetType_Count)
        return nullptr;
    return static_cast<const aiAceKillTargetTypeParams*>(FindRecordQuietly(
        ParamsFolder(), cnAKZTargetType_GetName(type), aiAceKillTargetTypeParams::GetStaticObjectType()));
}
