#pragma once
// The ground of a level without terrain: the plane at height 0 on which the physics keeps such a
// level's ground, drawn into the G-buffer around the camera (lit and fogged with the scene), so
// that the world below the horizon is not the empty fog colour.

#include <cstdint>

struct pmViewport;

// Draws the plane for the viewport's camera in the colour 0xRRGGBBAA.
void gfxDefaultGround_Render(const pmViewport* viewport, uint32_t colour);
// Gives back what the first draw took (the primitive shaders and declarations).
void gfxDefaultGround_Release();

// The ground's colour: the mean of the demo ground's two shades.
constexpr uint32_t gfxDefaultGround_Colour = 0x6B6A3FFFu;
