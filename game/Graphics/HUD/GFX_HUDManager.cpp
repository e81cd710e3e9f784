#include "Graphics/HUD/GFX_HUDManager.h"

void gfxHUDManager_SetLetterboxMode(bool on)
{
    if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
        hud->SetLetterboxMode(on);
}

void gfxHUDManager_SetDamageSource(int32_t entityId)
{
    if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
        hud->SetDamageSource(entityId);
}
