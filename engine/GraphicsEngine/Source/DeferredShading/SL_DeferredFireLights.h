#pragma once
// The frame's deferred fire lights: one colour for all of them (a shader constant) and a list of
// fire lights, each a position with a size and a second (directional) size. The list holds at
// most kMaxLights; Clear empties it for a new frame. Main thread only.

#include <cstdint>

#include "Maths/MA_Vector.h"

struct slDeferredFireLight
{
    maVector3D position;
    float size;
    float secondSize;
};

class slDeferredFireLights
{
public:
    static constexpr int32_t kMaxLights = 64;

    static void SetColour(const float colour[4]);
    static const float* GetColour();
    // False (nothing added) when the list is full.
    static bool Add(const maVector3D& position, float size, float secondSize);
    static void Clear();
    static int32_t GetCount();
    static const slDeferredFireLight& Get(int32_t index);
};
