// The effect and world script functions: placed world effects, full-screen fades, the world's
// time dilation, contrast, brightness, vignetting and red mist, aircraft crews and smoke trails,
// blood splats kept for old scripts, landmark animations and the cutscene camera's basic shake.

#include <cmath>
#include <cstring>
#include <iterator>

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/World/AI_CrewManager.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "Core/CO_TimeManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraModifiers.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Scene/Environmental/GFX_WorldAppearance.h"
#include "Particles/GFX_EffectScript.h"

namespace
{
// Blends of the screen's appearance.
constexpr int32_t kAppearanceBlend = 6;
// Lower limit of the time factor: a request of zero or below still leaves the clock creeping
// forward instead of standing still or running backwards.
constexpr float kMinimumTimeDilation = 0.0001f;

// The script passes the three amplitudes as one text, which is parsed into a vector before the
// shake is added on the basic layer. The script gets true whatever the text held, so the result
// says nothing about the parse.
bool AddBasicShake(const char* amplitude)
{
    gfxCamera_AddShake(aiScript_ParsePosition(amplitude, maVector3D(0.0f, 0.0f, 0.0f)), gfxShakeLayerSettings_Basic);
    return true;
}

// ---------------------------------------------------------------------------
// Screen, time and world appearance

void FadeInDefault() { gfxFullScreenEffects_FadeDefault(true); }
// The first argument of the fade calls picks the direction, true for in and false for out. The
// time goes through exactly as the script gave it; the default forms leave it to the effect.
void FadeIn(float time) { gfxFullScreenEffects_Fade(true, time); }
void FadeOutDefault() { gfxFullScreenEffects_FadeDefault(false); }
void FadeOut(float time) { gfxFullScreenEffects_Fade(false, time); }

// The player and the world have separate time scales. Both get the same value here, so that a
// script's slow motion never leaves one of them running at the old speed. Without a time manager
// the request is dropped silently.
void SetBothTimeScales(float scale)
{
    if (coTimeManager* time = coTimeManager::GetInstance())
    {
        time->SetRequestedScale(coTimeScale_Player, scale);
        time->SetRequestedScale(coTimeScale_World, scale);
    }
}

// Finite factors are only limited from below: 0.5 stays 0.5, while 0 and -2 both become 0.0001.
// The finite test must come before that limit, because a NaN compares false with the minimum and
// would pass through it unchanged.
void SetTimeDilation(float factor)
{
    // NaN or an infinity would stop or race the clock for good.
    if (!std::isfinite(factor))
    {
        dsReportError("script", "World_SetTimeDilation(%f) - the factor is not a finite number\n", double(factor));
        return;
    }
    SetBothTimeScales(factor < kMinimumTimeDilation ? kMinimumTimeDilation : factor);
}
// Goes back to normal speed for both scales. The float is ignored, but it is part of the signature
// under which the function is bound.
void ResetTimeDilation(float) { SetBothTimeScales(1.0f); }
// The amount goes to an add operation of the world's appearance, so do not assume that it replaces
// the contrast already there. Brightness below works the same way.
void SetContrast(float amount) { gfxWorldAppearance_AddContrast(amount); }
void SetBrightness(float amount) { gfxWorldAppearance_AddBrightness(amount); }
// The immediate form: size and opacity are both set at once, with no blend, unlike the forms that
// take a time.
void SetVignetting(float size, float opacity)
{
    gfxFullScreenVignetting_SetSize(size);
    gfxFullScreenVignetting_SetOpacity(opacity);
}
// The size given with the timed form has no effect.
void SetVignettingOverTime(float, float opacity, float time)
{
    gfxFullScreenVignetting_BlendOpacity(opacity, time, kAppearanceBlend);
}
// Blends the opacity alone and makes the same call as the timed form above, so the two script
// names behave alike for equal opacity and time.
void SetVignettingOpacityOverTime(float opacity, float time)
{
    gfxFullScreenVignetting_BlendOpacity(opacity, time, kAppearanceBlend);
}
// The way for a script to change the size over time; the opacity stays out of it.
void SetVignettingSizeOverTime(float size, float time)
{
    gfxFullScreenVignetting_BlendSize(size, time, kAppearanceBlend);
}
void SetRedMistOverTime(float opacity, float time) { gfxFullScreenAKZ_BlendOpacity(opacity, time, kAppearanceBlend); }

// ---------------------------------------------------------------------------
// Crews

// The loaded test comes first; a placement id that names no entity touches nothing.
template <bool Pilot>
void PlayCrew(const char* notLoaded, int32_t placement, int32_t crew, const char* name, float start, bool looped)
{
    // The name is turned into an animation index first, with -1 for none. Only this failure is
    // reported, under the script function's name that the caller passes in.
    const int32_t animation = aiCrewAnimation_Find(name);
    if (animation == -1)
    {
        dsReportError("script", "%s(%d, %d, %s) - Animation not loaded!", notLoaded, placement, crew, name);
        return;
    }
    // An unknown placement or a missing crew manager ends the call without a report.
    const aiEntity* entity = aiScript_FindEntity(placement);
    aiCrewManager* crews = aiCrewManager::GetInstance();
    if (entity == nullptr || crews == nullptr)
        return;
    // Pilot is a template constant, so each instance always takes the same branch. The crew
    // manager is addressed by entity id, not by the placement id the script used, hence the lookup
    // above.
    if (Pilot)
        crews->PlayPilotAnimation(entity->GetId(), crew, animation, start, looped);
    else
        crews->PlayGunnerAnimation(entity->GetId(), crew, animation, start, looped);
}

// The eight wrappers differ only in what they pass on. The text is used for the report alone; the
// last two arguments decide where the animation starts and whether it loops. Forms without a time
// start at 0.
void PilotOnce(int32_t p, int32_t c, const char* n) { PlayCrew<true>("PilotPlayAnimationOnce", p, c, n, 0.0f, false); }
void PilotLooped(int32_t p, int32_t c, const char* n) { PlayCrew<true>("PilotPlayAnimationOnce", p, c, n, 0.0f, true); }
void PilotOnceFrom(int32_t p, int32_t c, const char* n, float t)
{
    PlayCrew<true>("PilotPlayAnimationOnce", p, c, n, t, false);
}
void PilotLoopedFrom(int32_t p, int32_t c, const char* n, float t)
{
    PlayCrew<true>("PilotPlayAnimationLooped", p, c, n, t, true);
}
void GunnerOnce(int32_t p, int32_t c, const char* n) { PlayCrew<false>("GunnerPlayAnimationOnce", p, c, n, 0.0f, false); }
void GunnerLooped(int32_t p, int32_t c, const char* n)
{
    PlayCrew<false>("GunnerPlayAnimationOnce", p, c, n, 0.0f, true);
}
void GunnerOnceFrom(int32_t p, int32_t c, const char* n, float t)
{
    PlayCrew<false>("GunnerPlayAnimationOnce", p, c, n, t, false);
}
void GunnerLoopedFrom(int32_t p, int32_t c, const char* n, float t)
{
    PlayCrew<false>("GunnerPlayAnimationLooped", p, c, n, t, true);
}

// Hands the crew member back to its default animation. No animation name is involved, so the only
// conditions are the entity and the crew manager, and a missing one is ignored silently as in
// PlayCrew.
template <bool Pilot> void RestoreCrew(int32_t placement, int32_t crew)
{
    const aiEntity* entity = aiScript_FindEntity(placement);
    aiCrewManager* crews = aiCrewManager::GetInstance();
    if (entity == nullptr || crews == nullptr)
        return;
    if (Pilot)
        crews->RestorePilotAnimation(entity->GetId(), crew);
    else
        crews->RestoreGunnerAnimation(entity->GetId(), crew);
}

// ---------------------------------------------------------------------------
// Smoke trails, blood splats, landmarks

bool ScriptFunctionsWorldIsAircraft(const aiEntity& entity)
{
    // PlaneOrReport casts to aiAircraftEntity on the strength of this list. A type may be added
    // only if its entities really are of that class.
    return entity.type == aiEntityType_SimpleAIAircraft || entity.type == aiEntityType_ComplexAIAircraft ||
           entity.type == aiEntityType_PlayerAircraft || entity.type == aiEntityType_DyingAircraft;
}

// The aircraft, or null after the report of a missing entity or one that is no plane.
aiAircraftEntity* PlaneOrReport(int32_t placement, const char* invalidId, const char* notPlane, int32_t type,
                                bool withType)
{
    aiEntity* entity = aiScript_FindEntity(placement);
    // Picks the one message that applies, or null for a usable aircraft. The null test has to
    // stand first, since the type test dereferences the entity.
    const char* message = entity == nullptr ? invalidId : !ScriptFunctionsWorldIsAircraft(*entity) ? notPlane : nullptr;
    if (message != nullptr)
    {
        // withType selects the start form of the report, which prints the trail type; the stop
        // form has no type and leaves it out.
        if (withType)
            dsReportError("script", "%s(%d, %d) - %s", "Plane_StartSmokeTrail", placement, type, message);
        else
            dsReportError("script", "%s(%d) - %s", "Plane_StopSmokeTrail", placement, message);
        return nullptr;
    }
    // The cast is unchecked at run time and relies on the type test above having passed.
    return static_cast<aiAircraftEntity*>(entity);
}

// Trail types are 0, 1 and 2; -1 or 3 is reported. This test precedes the lookup, so a call with
// both a bad type and a bad placement reports only the type.
void StartSmokeTrail(int32_t placement, int32_t type)
{
    if (type < 0 || type >= 3)
    {
        dsReportError("script", "Plane_StartSmokeTrail(%d, %d) - Invalid smoke trail type.", placement, type);
        return;
    }
    aiAircraftEntity* aircraft = PlaneOrReport(placement, "Invalid id.", "Entity with specified id is not a plane.",
                                               type, true);
    // A plane that is inactive or dead is no script error: the call is dropped without a report.
    if (aircraft != nullptr && aircraft->IsActive() && !aircraft->IsDead())
        aircraft->StartSmokeTrail(type);
}

// The 0 fills the type parameter, which is not read because withType is false.
void StopSmokeTrail(int32_t placement)
{
    aiAircraftEntity* aircraft =
        PlaneOrReport(placement, "Invalid id.", "Entity with specified id is not a plane.", 0, false);
    if (aircraft != nullptr && aircraft->IsActive() && !aircraft->IsDead())
        aircraft->StopSmokeTrail();
}

// Kept for old scripts: the blood splats do nothing.
void BloodSplat(int32_t) {}
// The empty functions differ only in their parameters, so that each old script name stays bound
// with the arguments its callers pass.
void BloodSplatProjection(int32_t, float, float) {}
void BloodSplatVector(int32_t, float, float, float) {}
void BloodSplatFromCrew(int32_t, int32_t, float, float, float) {}
void BloodSplatFromDirection(int32_t, float, float, float, float) {}

// A missing entity is reported by the lookup, but an entity that exists and is no landmark is
// passed over silently. The form by name reports both.
void LandMarkPlayAnimation(int32_t placement)
{
    const aiEntity* entity = aiScript_FindEntityOrReport(placement, "%d - entity not found\n", placement);
    if (entity != nullptr && entity->type == aiEntityType_LandMark)
        gfxLandMarkAnimation_Play(entity->GetId());
}

void LandMarkPlayAnimationByName(const char* name)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    // -1 stands for no match, and also for a missing entity manager, so that every failure ends in
    // the single report below.
    const int32_t id = entities != nullptr ? entities->FindEntityIdByName(name, 0) : -1;
    const aiEntity* entity = entities != nullptr && id != -1 ? entities->GetEntity(id) : nullptr;
    if (entity == nullptr || entity->type != aiEntityType_LandMark)
    {
        dsReportError("script", "LandMark_PlayAnimationByName() - Failed to find a landmark entity named [%s]\n", name);
        return;
    }
    gfxLandMarkAnimation_Play(entity->GetId());
}

constexpr aiScriptFamily kWorldCutsceneFamily = aiScriptFamily_Cutscene;
// Pairs each name that scripts use with its function. The effect entries bind the particle
// functions directly; the others go through the wrappers above. One function may serve several
// names, as BloodSplatVector does for offset and orientation.
constexpr aiScriptFunctionEntry kWorldFamily[] = {
    aiScriptEntry<&AddBasicShake>("_Cutscene_AddBasicShake", kWorldCutsceneFamily),
    // World effects
    aiScriptEntry<&gfxParticleEffectManager_SetEffectPosition>("Effect_SetPosition", kWorldCutsceneFamily),
    aiScriptEntry<&gfxParticleEffectManager_SetEffectPositionFromText>("_Effect_SetPositionUsingVector", kWorldCutsceneFamily),
    aiScriptEntry<&gfxParticleEffectManager_GetEffectActive>("Effect_GetActive", kWorldCutsceneFamily),
    aiScriptEntry<&gfxParticleEffectManager_SetEffectActive>("Effect_SetActive", kWorldCutsceneFamily),
    aiScriptEntry<&gfxParticleEffectManager_SetEffectLooping>("Effect_SetLooping", kWorldCutsceneFamily),
    aiScriptEntry<&gfxParticleEffectManager_SetEffectCurrentTime>("Effect_SetCurrentTime", kWorldCutsceneFamily),
    aiScriptEntry<&gfxParticleEffectManager_SetEffectStartTime>("Effect_SetStartTimeInEffect", kWorldCutsceneFamily),
    aiScriptEntry<&gfxParticleEffectManager_CreateNamedEffect>("_Effect_CreateNamedEffect", kWorldCutsceneFamily),
    // Screen, time and world appearance
    aiScriptEntry<&FadeInDefault>("FullScreenFadeInDefault", kWorldCutsceneFamily),
    aiScriptEntry<&FadeIn>("FullScreenFadeIn", kWorldCutsceneFamily),
    aiScriptEntry<&FadeOutDefault>("FullScreenFadeOutDefault", kWorldCutsceneFamily),
    aiScriptEntry<&FadeOut>("FullScreenFadeOut", kWorldCutsceneFamily),
    aiScriptEntry<&SetTimeDilation>("World_SetTimeDilation", kWorldCutsceneFamily),
    aiScriptEntry<&ResetTimeDilation>("World_ResetTimeDilation", kWorldCutsceneFamily),
    aiScriptEntry<&SetContrast>("World_SetContrast", kWorldCutsceneFamily),
    aiScriptEntry<&SetBrightness>("World_SetBrightness", kWorldCutsceneFamily),
    aiScriptEntry<&SetVignetting>("World_SetVignettingProperites", kWorldCutsceneFamily),
    aiScriptEntry<&SetVignettingOverTime>("World_SetVignettingProperitesOverTime", kWorldCutsceneFamily),
    aiScriptEntry<&SetVignettingOpacityOverTime>("World_SetVignettingOpacityOverTime", kWorldCutsceneFamily),
    aiScriptEntry<&SetVignettingSizeOverTime>("World_SetVignettingSizeOverTime", kWorldCutsceneFamily),
    aiScriptEntry<&SetRedMistOverTime>("World_SetRedMistOpacityOverTime", kWorldCutsceneFamily),
    // Crews, smoke trails, blood splats and landmarks
    aiScriptEntry<&PilotOnce>("PilotPlayAnimationOnce", kWorldCutsceneFamily),
    aiScriptEntry<&PilotLooped>("PilotPlayAnimationLooped", kWorldCutsceneFamily),
    aiScriptEntry<&PilotOnceFrom>("PilotPlayAnimationOnceFromTime", kWorldCutsceneFamily),
    aiScriptEntry<&PilotLoopedFrom>("PilotPlayAnimationLoopedFromTime", kWorldCutsceneFamily),
    aiScriptEntry<&GunnerOnce>("GunnerPlayAnimationOnce", kWorldCutsceneFamily),
    aiScriptEntry<&GunnerLooped>("GunnerPlayAnimationLooped", kWorldCutsceneFamily),
    aiScriptEntry<&GunnerOnceFrom>("GunnerPlayAnimationOnceFromTime", kWorldCutsceneFamily),
    aiScriptEntry<&GunnerLoopedFrom>("GunnerPlayAnimationLoopedFromTime", kWorldCutsceneFamily),
    aiScriptEntry<&RestoreCrew<true>>("PilotRestoreDefaultAnimationBehaviour", kWorldCutsceneFamily),
    aiScriptEntry<&RestoreCrew<false>>("GunnerRestoreDefaultAnimationBehaviour", kWorldCutsceneFamily),
    aiScriptEntry<&StartSmokeTrail>("Plane_StartSmokeTrail", kWorldCutsceneFamily),
    aiScriptEntry<&StopSmokeTrail>("Plane_StopSmokeTrail", kWorldCutsceneFamily),
    aiScriptEntry<&BloodSplat>("PlaneStartBloodSplat", kWorldCutsceneFamily),
    aiScriptEntry<&BloodSplat>("PlaneDisableBloodSplat", kWorldCutsceneFamily),
    aiScriptEntry<&BloodSplatProjection>("PlaneSetBloodSplatProjection", kWorldCutsceneFamily),
    aiScriptEntry<&BloodSplatVector>("PlaneSetBloodSplatOffset", kWorldCutsceneFamily),
    aiScriptEntry<&BloodSplatVector>("PlaneSetBloodSplatEulerOrientation", kWorldCutsceneFamily),
    aiScriptEntry<&BloodSplatFromCrew>("PlaneSetBloodSplatOffsetFromPilot", kWorldCutsceneFamily),
    aiScriptEntry<&BloodSplatFromCrew>("PlaneSetBloodSplatOffsetFromGunner", kWorldCutsceneFamily),
    aiScriptEntry<&BloodSplatFromDirection>("PlaneSetBloodSplatEulerOrientationFromDirection", kWorldCutsceneFamily),
    aiScriptEntry<&LandMarkPlayAnimation>("LandMark_PlayAnimation", kWorldCutsceneFamily),
    aiScriptEntry<&LandMarkPlayAnimationByName>("LandMark_PlayAnimationByName", kWorldCutsceneFamily),
};
// Guards against an entry lost or added by accident: 1 shake, 8 effects, 13 for screen, time and
// appearance, 10 crew, 2 smoke, 8 blood splat and 2 landmark entries make 44. Change the number
// together with the table.
static_assert(std::size(kWorldFamily) == 44);
} // namespace

// The span points into the static table, so it stays valid for the whole run and nothing is
// copied.
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetWorldFamily() { return kWorldFamily; }
