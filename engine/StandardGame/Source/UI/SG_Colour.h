#pragma once
// Colours of the standard game's overlays are 0xRRGGBBAA; the immediate 2-D vertex writers take
// 0xAARRGGBB.

#include <cstdint>

constexpr uint32_t sgColour_ToImmediate2D(uint32_t rgba)
{
    return (rgba >> 8) | (rgba << 24);
}
