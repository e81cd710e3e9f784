#pragma once
// A flak marker: a point ahead of an aircraft that one gun of a battery fires a number of
// shots at, one interval apart after its fuse.

#include <cstdint>

#include "Maths/MA_Vector.h"

constexpr int32_t aiFlakMarkerKind_AI = 0;
constexpr int32_t aiFlakMarkerKind_Player = 1;

struct aiFlakMarker
{
    // The aim point.
    maVector3D position;
    // aiFlakMarkerKind_Player or aiFlakMarkerKind_AI.
    int32_t kind;
    // Seconds to the next shot.
    float timer;
    // Index of the battery member that fires at it.
    int32_t member;
    // Shots left.
    int32_t shots;
};
static_assert(sizeof(aiFlakMarker) == 28);
