/*
 * Hands a set's textures back to the pool, skipping null sets and slots.
 */
#include "GFX_RenderTargetSet.h"

void gfxRenderTargetSet_Release(pmRenderTargetSet* set)
{
    if (set == nullptr)
        return;
    for (pmTexture* texture : set->textures)
        if (texture != nullptr)
            pmRenderTargetPool_Release(texture);
}
