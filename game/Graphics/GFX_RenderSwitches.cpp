/*
 * Hands out one shared switch set, built on the first call.
 */
#include "Graphics/GFX_RenderSwitches.h"

gfxRenderSwitches& gfxRender_GetSwitches()
{
    static gfxRenderSwitches s_switches;
    return s_switches;
}
