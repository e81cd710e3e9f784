/*
 * Publishes the helper's methods to the database under their names, so that keyframes can call
 * them, and turns most calls into one call on the cutscene manager, the cutscene camera or the
 * full-screen effects. The methods hold little state of their own: a pause flag shared by the
 * whole program, and a list of samples that PreloadSound fills, PlaySound searches and the
 * destructor releases. A sound therefore has to be preloaded before a keyframe can play it. The
 * bool results say only that the call was taken, not that it had an effect.
 */
#include "AI/Sequences/AI_CutsceneRTUHelper.h"

#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_Entity.h"
#include "Database/DB_Registration.h"
#include "Graphics/Scene/Cameras/GFX_CutsceneCamera.h"
#include "Metagame/State/ME_GameState.h"

DB_REGISTER_CLASS(aiCutsceneRTUHelper, dbNamedObject)
{
    DB_METHOD(PlaySequenceRTU);
    DB_METHOD(PauseSequenceRTU);
    DB_METHOD(ShakeRangePos);
    DB_METHOD(ShakeRangeTarget);
    DB_METHOD(ShakeFreqRange);
    DB_METHOD(ShakeDuration);
    DB_METHOD(SetClipPlanes);
    DB_METHOD(SetFOV);
    DB_METHOD(SetFOVOverTime);
    DB_METHOD(StartDepthOfFieldInterpolationToDepth);
    DB_METHOD(SetDepthOfFieldParametersWithDepth);
    DB_METHOD(RestoreDepthOfFieldOverTime);
    DB_METHOD(End);
    // PlaySound has two overloads, so its bare name is ambiguous as a member pointer. The cast
    // picks the one taking a crString.
    dbReg.Method("PlaySound", static_cast<bool (aiCutsceneRTUHelper::*)(crString)>(&aiCutsceneRTUHelper::PlaySound));
    DB_METHOD(PlayAnimatedLandmark);
    DB_METHOD(DisableEngineSounds);
    DB_METHOD(EnableEngineSounds);
}

dbObjectType* aiCutsceneRTUHelper::GetStaticObjectType()
{
    return dbClassTypeCache<aiCutsceneRTUHelper>::Get();
}

namespace
{
bool s_gamePaused = false;

// A missing game state counts as sound disabled, so nothing is preloaded or switched before one
// exists.
bool SoundEnabled()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->IsSoundEnabled();
}
}  // namespace

bool aiCutsceneRTUHelper::IsGamePaused() { return s_gamePaused; }
void aiCutsceneRTUHelper::SetGamePaused(bool paused) { s_gamePaused = paused; }

aiCutsceneRTUHelper::~aiCutsceneRTUHelper()
{
    const aiCutsceneHooks& hooks = aiCutsceneManager_GetHooks();
    for (Sound& sound : m_sounds)
        if (sound.sample != nullptr && hooks.releaseSample != nullptr)
            hooks.releaseSample(sound.sample);
}

// Clears a pause left from an earlier preview, then plays at priority 2 with letterbox bars,
// controls disabled and the camera restored. The jump to the given time comes after the start, so
// it acts on the sequence just asked for.
bool aiCutsceneRTUHelper::PlaySequenceRTU(crString name, float time)
{
    s_gamePaused = false;
    aiCutsceneManager* manager = aiCutsceneManager::GetInstance();
    if (manager == nullptr)
        return true;
    manager->PlaySequence(name.c_str(), 2, true, false, nullptr, false, false, true, true);
    manager->SetTime(time);
    return true;
}

// This is a toggle and the name plays no part: a second call resumes.
bool aiCutsceneRTUHelper::PauseSequenceRTU(crString)
{
    s_gamePaused = !s_gamePaused;
    return true;
}

bool aiCutsceneRTUHelper::ShakeRangePos(float a, float b, float c, float d)
{
    gfxCutsceneCamera_SetShakeRangePosition(a, b, c, d);
    return true;
}

bool aiCutsceneRTUHelper::ShakeRangeTarget(float a, float b, float c, float d)
{
    gfxCutsceneCamera_SetShakeRangeTarget(a, b, c, d);
    return true;
}

bool aiCutsceneRTUHelper::ShakeFreqRange(float a, float b)
{
    gfxCutsceneCamera_SetShakeFrequencyRange(a, b);
    return true;
}

bool aiCutsceneRTUHelper::ShakeDuration(float seconds)
{
    gfxCutsceneCamera_SetShakeDuration(seconds);
    return true;
}

bool aiCutsceneRTUHelper::SetClipPlanes(float nearPlane, float farPlane)
{
    gfxCamera_SetClipPlanes(nearPlane, farPlane);
    return true;
}

bool aiCutsceneRTUHelper::SetFOV(float degrees)
{
    gfxCutsceneCamera_SetFieldOfView(degrees);
    return true;
}

bool aiCutsceneRTUHelper::SetFOVOverTime(float fromDegrees, float toDegrees, float time, int blendType)
{
    gfxCutsceneCamera_SetFieldOfViewOverTime(fromDegrees, toDegrees, time, blendType);
    return true;
}

bool aiCutsceneRTUHelper::StartDepthOfFieldInterpolationToDepth(float depth, float p1, float p2, float)
{
    gfxFullScreenEffects_SetDepthOfFieldFocus(1, depth, p1, p2);
    return true;
}

bool aiCutsceneRTUHelper::SetDepthOfFieldParametersWithDepth(float depth, float p1, float p2)
{
    gfxFullScreenEffects_SetDepthOfFieldFocus(1, depth, p1, p2);
    return true;
}

bool aiCutsceneRTUHelper::RestoreDepthOfFieldOverTime(float)
{
    gfxFullScreenEffects_ResetDepthOfField();
    return true;
}

bool aiCutsceneRTUHelper::End()
{
    if (aiCutsceneManager* manager = aiCutsceneManager::GetInstance())
        manager->EndCutscene();
    return true;
}

bool aiCutsceneRTUHelper::PlaySound(crString name)
{
    // Passing c_str() selects the const char* overload. Passing the crString itself would call
    // this method again without end.
    PlaySound(name.c_str());
    return true;
}

bool aiCutsceneRTUHelper::PlayAnimatedLandmark(crString, float)
{
    return true;
}

bool aiCutsceneRTUHelper::DisableEngineSounds()
{
    SetEngineSounds(false);
    return true;
}

bool aiCutsceneRTUHelper::EnableEngineSounds()
{
    SetEngineSounds(true);
    return true;
}

// Entity ids are walked as slots, and empty ones are passed over. With sound disabled neither
// direction does anything.
void aiCutsceneRTUHelper::SetEngineSounds(bool enabled)
{
    const aiCutsceneHooks& hooks = aiCutsceneManager_GetHooks();
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (!SoundEnabled() || hooks.setEngineSound == nullptr || entities == nullptr)
        return;
    for (int32_t id = 0; id < entities->GetEntityCount(); ++id)
        if (entities->GetEntity(id) != nullptr)
            hooks.setEngineSound(id, enabled);
}

// The list holds each name once, so two sequences sharing a sound share one sample. A name that
// gives no sample is not recorded, and a later call tries it again.
void aiCutsceneRTUHelper::PreloadSound(const char* name)
{
    if (!SoundEnabled() || name == nullptr)
        return;
    for (const Sound& sound : m_sounds)
        if (sound.name == name)
            return;
    const aiCutsceneHooks& hooks = aiCutsceneManager_GetHooks();
    void* sample = hooks.createSample != nullptr ? hooks.createSample(name) : nullptr;
    if (sample == nullptr)
        return;
    m_sounds.push_back(Sound{crString(name), sample});
}

// Nothing is created here: a name that was never preloaded plays nothing. The search stops at the
// first match because names are unique in the list.
void aiCutsceneRTUHelper::PlaySound(const char* name)
{
    if (name == nullptr)
        return;
    const aiCutsceneHooks& hooks = aiCutsceneManager_GetHooks();
    for (const Sound& sound : m_sounds)
    {
        if (sound.name == name)
        {
            if (sound.sample != nullptr && hooks.playSample != nullptr)
                hooks.playSample(sound.sample);
            return;
        }
    }
}
