#pragma once
// The native functions behind the mission scripts' effect functions. Each does nothing
// (returning false where a value is expected) while no particle-effect manager exists.
// A world effect is named by its placement id: the first world effect with that id.

#include <cstdint>

// "Effect_SetPosition"
void gfxParticleEffectManager_SetEffectPosition(int32_t placementId, float x, float y, float z);
// "_Effect_SetPositionUsingVector": the text holds "x,y,z" (missing components are 0).
void gfxParticleEffectManager_SetEffectPositionFromText(int32_t placementId, const char* position);
// "Effect_GetActive"
bool gfxParticleEffectManager_GetEffectActive(int32_t placementId);
// "Effect_SetActive"
void gfxParticleEffectManager_SetEffectActive(int32_t placementId, bool active);
// "Effect_SetLooping"
void gfxParticleEffectManager_SetEffectLooping(int32_t placementId, bool looping);
// "Effect_SetCurrentTime"
void gfxParticleEffectManager_SetEffectCurrentTime(int32_t placementId, float seconds);
// "Effect_SetStartTimeInEffect"
void gfxParticleEffectManager_SetEffectStartTime(int32_t placementId, float seconds);
// "_Effect_CreateNamedEffect": plays one instance of the named effect at the position.
void gfxParticleEffectManager_CreateNamedEffect(const char* name, const char* position);
