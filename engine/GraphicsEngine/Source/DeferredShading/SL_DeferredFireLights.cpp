/*
 * Keeps the fire lights in a fixed static array with a count; Clear resets only the count, so old
 * entries stay until Add overwrites them.
 */
#include "SL_DeferredFireLights.h"

namespace
{
float s_colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
slDeferredFireLight s_lights[slDeferredFireLights::kMaxLights];
int32_t s_count = 0;
} // namespace

void slDeferredFireLights::SetColour(const float colour[4])
{
    for (int32_t i = 0; i < 4; ++i)
        s_colour[i] = colour[i];
}

const float* slDeferredFireLights::GetColour()
{
    return s_colour;
}

bool slDeferredFireLights::Add(const maVector3D& position, float size, float secondSize)
{
    if (s_count >= kMaxLights)
        return false;
    s_lights[s_count++] = {position, size, secondSize};
    return true;
}

void slDeferredFireLights::Clear()
{
    s_count = 0;
}

int32_t slDeferredFireLights::GetCount()
{
    return s_count;
}

const slDeferredFireLight& slDeferredFireLights::Get(int32_t index)
{
    // Clamps the index to the filled part: with three lights, 7 gives entry 2 and -1 gives entry
    // 0. An empty list also gives entry 0.
    return s_lights[index < 0 ? 0 : (index >= s_count ? (s_count > 0 ? s_count - 1 : 0) : index)];
}
