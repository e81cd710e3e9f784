#pragma once
// The water of a running level: start and stop, the frame's visibility test and reflection
// targets, the reflection mirror and the depth constants of the river and lake passes.

#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

#include <cstdint>

class gfxOceanSettings;
class gfxShinyWaterSettings;
class pmTexture;

namespace gfxWater
{
// Fatal when already started. Keeps the shiny settings (not owned) and the ocean's water colour.
void Startup(bool createOcean, gfxOceanSettings* oceanSettings, gfxShinyWaterSettings* shinySettings);
void Shutdown();
bool IsStarted();
bool IsVisible();
bool IsRenderingReflection();

// The graphics setting "ReflectionsQuality", handed down by the game (0: no reflection pass).
void SetReflectionsQuality(int32_t quality);
int32_t GetReflectionsQuality();

// Visible when some side edge of the view frustum points below the horizon. The planes are the
// six of the main view's visibility volume (left, right, bottom, top, near, far); null keeps the flag.
void TestVisibility(const maPlane* planes);
bool TestFrustumLooksDown(const maPlane planes[6]);
// Clears the frame's targets when not started or without reflections; else acquires them.
void BeginFrame();
// The test, then the frame's targets when started and visible.
void RenderOffscreen(const maPlane* planes);
void EndFrame();
bool HasReflectionTargets();

// The reflection colour target, or the engine's black transparent texture without reflections.
pmTexture* GetReflectionTexture();

// The mirror about the plane y = height (row vectors).
maMatrix4x4 MakeReflectionMirror(float height);
// The mirrored drawing of the reflection pass, into whatever target is being rendered: from
// Begin to End the rendering-reflection flag is set and the passes that draw into the reflection
// (ships, landmarks) place their models through the mirror about y = height and cull the other
// winding. Begin while a reflection runs replaces the mirror.
void BeginReflection(float height);
void EndReflection();
const maMatrix4x4& GetReflectionMirror();
// 1 / (depth + 1.1920929e-7): a depth of 0 gives no division by zero.
float OneOverDepth(float depth);
// The depth a river or lake is drawn with: the settings' when they ask for the global one.
float OneOverVisibleDepth(const gfxShinyWaterSettings* settings, float ownMaxVisibleDepth);

const float* GetWaterColour();
void SetWaterColour(const maVector4D& colour);
gfxShinyWaterSettings* GetShinySettings();
gfxOceanSettings* GetOceanSettings();
} // namespace gfxWater
