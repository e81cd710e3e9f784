#include "Graphics/Effects/GFX_PlaneEffects.h"

bool gfxPlaneEffectsHandler::StartBreakOff(int32_t, bool, bool)
{
    return false;
}
