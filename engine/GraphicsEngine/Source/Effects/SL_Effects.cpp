#include "SL_Effects.h"

// ---------------------------------------------------------------------------
// Particle renderer

namespace
{
slParticleRenderState s_render = {0, 0, false, 0.0f, 0.0f, crString()};
}

void slParticleRender_Startup(const char* shaderFolder, void*, uint32_t vertexDataSize, bool disableStallProtection)
{
    ++s_render.startCount;
    s_render.vertexDataSize = vertexDataSize;
    s_render.disableStallProtection = disableStallProtection;
    s_render.shaderFolder = crString(shaderFolder);
}

void slParticleRender_StartupWithDefaults(const char* shaderFolder, void* viewport)
{
    slParticleRender_Startup(shaderFolder, viewport, 2097152u, false);
}

void slParticleRender_Shutdown()
{
    if (s_render.startCount > 0)
        --s_render.startCount;
}

void slParticleRender_SetMinPixelCoverage(float value)
{
    s_render.minPixelCoverage = value;
}

void slParticleRender_SetFullPixelCoverage(float value)
{
    s_render.fullPixelCoverage = value;
}

const slParticleRenderState& slParticleRender_GetState()
{
    return s_render;
}
