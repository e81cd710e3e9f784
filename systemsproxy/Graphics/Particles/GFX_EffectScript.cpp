/*
 * Gives mission scripts plain functions that act on placed world effects by placement id, or start
 * a one-off effect by name. The placement functions look the effect up through the particle-effect
 * manager on every call and keep no pointer between calls. An unknown id is reported by the two
 * position functions and passed over silently by the others. Creating a named effect goes past the
 * world effects: it takes a prototype from the library and an instance straight from the effect
 * system.
 */
#include "Particles/GFX_EffectScript.h"

#include <cstring>

#include "Particles/GFX_ParticleEffectManager.h"
#include "Particles/GFX_WorldEffect.h"
#include "systemsproxy/Utilities/UTL_AttributeReaders.h"
#include "systemsproxy/Utilities/UTL_ErrorReport.h"

namespace
{
// Null means either that there is no manager or that no effect has the id. Callers that must tell
// the two apart test the manager first.
gfxWorldEffect* Find(int32_t placementId)
{
    gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance();
    return manager != nullptr ? manager->FindWorldEffect(placementId) : nullptr;
}

// The first 255 characters, split at commas.
maVector3D ReadPosition(const char* text)
{
    char copy[256];
    // strncpy writes no terminator when the text fills all 255 characters, so the last byte is set
    // by hand. Null text is read as an empty string.
    std::strncpy(copy, text != nullptr ? text : "", sizeof(copy) - 1);
    copy[sizeof(copy) - 1] = '\0';
    return utlParseVector3(copy);
}

// The sound system's standard handler plays an effect's schedule sounds; until it exists
// named effects run without one.
slEffectEventHandler* SoundHandler()
{
    return nullptr;
}
}  // namespace

void gfxParticleEffectManager_SetEffectPosition(int32_t placementId, float x, float y, float z)
{
    // Without this test a missing manager would be reported as a missing effect, because Find
    // returns null for both.
    if (gfxParticleEffectManager::GetInstance() == nullptr)
        return;
    if (gfxWorldEffect* effect = Find(placementId))
        effect->SetPosition(maVector3D(x, y, z));
    else
        utlReportError("script", "Effect_SetPosition(%d, %f, %f, %f) - effect not found\n", int(placementId),
                       double(x), double(y), double(z));
}

void gfxParticleEffectManager_SetEffectPositionFromText(int32_t placementId, const char* position)
{
    if (gfxParticleEffectManager::GetInstance() == nullptr)
        return;
    if (gfxWorldEffect* effect = Find(placementId))
        effect->SetPosition(ReadPosition(position));
    else
        utlReportError("script", "_Effect_SetPositionUsingVector(%d, %s) - effect not found\n", int(placementId),
                       position != nullptr ? position : "");
}

bool gfxParticleEffectManager_GetEffectActive(int32_t placementId)
{
    const gfxWorldEffect* effect = Find(placementId);
    return effect != nullptr && effect->IsActive();
}

void gfxParticleEffectManager_SetEffectActive(int32_t placementId, bool active)
{
    // Goes through the manager and not straight to the effect, because the manager also has to
    // list a newly activated effect for its per-frame update. GetInstance cannot be null here,
    // since Find has just returned an effect from it.
    if (gfxWorldEffect* effect = Find(placementId))
        gfxParticleEffectManager::GetInstance()->SetWorldEffectActive(effect, active);
}

void gfxParticleEffectManager_SetEffectLooping(int32_t placementId, bool looping)
{
    if (gfxWorldEffect* effect = Find(placementId))
        effect->SetLooping(looping);
}

void gfxParticleEffectManager_SetEffectCurrentTime(int32_t placementId, float seconds)
{
    if (gfxWorldEffect* effect = Find(placementId))
        effect->SeekToTime(seconds);
}

void gfxParticleEffectManager_SetEffectStartTime(int32_t placementId, float seconds)
{
    if (gfxWorldEffect* effect = Find(placementId))
        effect->SetStartTime(seconds);
}

void gfxParticleEffectManager_CreateNamedEffect(const char* name, const char* position)
{
    // The manager, library, prototype, effect system and instance are tested in turn, and the
    // function gives up at the first one that is null.
    gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance();
    if (manager == nullptr || gfxParticleEffectManager_GetPrototypeLibrary() == nullptr)
        return;
    const slEffectID prototype = gfxParticleEffectManager_GetEffect(name, true);
    if (prototype == nullptr)
        return;
    slEffectSystem* system = manager->GetEffectSystem();
    slEffectInstance* instance = system != nullptr ? system->CreateInstance(prototype, SoundHandler()) : nullptr;
    if (instance == nullptr)
        return;
    // The use count marks the instance as held while it is being set up. It is lowered again at
    // the end, because no pointer is kept that could release it later.
    ++instance->useCount;
    const maVector3D at = ReadPosition(position);
    // The position is set ahead of Restart, so the effect begins at the requested place.
    instance->SetPosition(at.x, at.y, at.z);
    instance->Restart();
    // The script keeps nothing: the effect system reclaims the instance when it finishes.
    --instance->useCount;
}
