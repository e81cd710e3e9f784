#pragma once
// The arithmetic of a searchlight's visible beam: how many depth-sorted segments it is cut into,
// where each segment sorts, how many camera-facing quads it is drawn with and how it fades with
// the camera's distance. Segment i covers the beam from (i/n)^2 to ((i+1)/n)^2 of its length, so
// segments are shorter near the origin.

#include <cstdint>

#include "Maths/MA_Vector.h"

constexpr int32_t gfxSpotLightBeam_MaxSegments = 6;
constexpr float gfxSpotLightBeam_ReferenceLength = 3600.0f;
constexpr float gfxSpotLightBeam_QuadFactor = 120.0f;

// 1 + floor(horizontal extent / 1000), at most 6.
int32_t gfxSpotLightBeam_SegmentCount(const maVector3D& direction, float length);
// The midpoint of segment i's stretch, as a fraction of the beam's length.
float gfxSpotLightBeam_SortParameter(int32_t segment, int32_t segments);
// max(2, int(sqrt(length / 3600) x 120)).
int32_t gfxSpotLightBeam_QuadCount(float length);
// 1 - the fade at the camera's distance: 1 up to the fade start, falling by up to fadeMax until
// the fade peak; 0 (the segment is not drawn) at the peak and beyond.
float gfxSpotLightBeam_Visibility(float distance, float fadeStart, float fadePeak, float fadeMax);

class gfxSpotLight;
class gfxSpotlightSettings;
struct pmShader;
struct pmTexture;

// Draws segment i of the beam's n (nothing for a light in state 0 or a camera at or beyond the
// fade peak): premultiplied blending, depth test without writes, no culling, the glow texture on
// the diffuse symbol given (-1: the common diffuse texture) with linear wrapped sampling; shader
// null: the "Im3D_PCT_NoFog" simple shader. Grey levels StartColor and EndColor x the fade x
// length / reference length, radii StartSize and EndSize x the width scale. Returns the quads.
int32_t gfxSpotLightBeam_DrawSegment(const gfxSpotLight& light, int32_t segment, int32_t segments,
                                     const gfxSpotlightSettings& settings, float cameraDistance, pmTexture* glow,
                                     pmShader* shader, int32_t diffuseSymbol = -1);

class gfxSpotLightManager;
class slSortedRenderPhase;
struct pmVisibilityVolume;

// The frame's beams: the manager's frame copies (taken before the searchlight jobs were kicked)
// are copied again for the draws, then each beam that is on and visible in the volume (null:
// every beam) updates its segment count and pushes its segments into the phase at their sort
// points. Returns the segments queued.
int32_t gfxSpotLightBeams_Queue(const gfxSpotLightManager& lights, slSortedRenderPhase& phase,
                                const pmVisibilityVolume* volume);
// What the queued segments draw with: the settings, the camera's position (for the fade), the
// glow texture and its symbol (-1: the common diffuse texture) and the shader (null: the simple
// shader).
void gfxSpotLightBeams_SetDrawContext(const gfxSpotlightSettings* settings, const maVector3D& camera, pmTexture* glow,
                                      pmShader* shader, int32_t diffuseSymbol = -1);
// Quads drawn by the queued segments since the last queue.
int32_t gfxSpotLightBeams_GetDrawnQuads();
struct pmViewport;
// The in-game frame's beams, after the trails, while the switch is on (the default): queued
// against the viewport's visibility volume, sorted far to near among themselves and drawn with
// the level's spotlight settings and the manager's "lightglow" texture.
void gfxSpotLightBeams_SetEnabled(bool enabled);
bool gfxSpotLightBeams_IsEnabled();
void gfxSpotLightBeams_Render(const gfxSpotLightManager& lights, pmViewport* viewport);
