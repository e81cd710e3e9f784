#pragma once
// The water of a running level: start and stop, the frame's visibility test and reflection
// targets, the reflection mirror and the depth constants of the river and lake passes.

#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class gfxLevelWater;
class gfxOceanSettings;
struct gfxRiver;
struct gfxWaterVertex;
class gfxShinyWaterSettings;
struct pmTexture;
struct pmViewport;

// What the reflection pass draws into the mirrored view, the mirror being on the matrix stack:
// the opaque pieces (the landmarks), the ships when the ocean asks for them (with the ocean's
// "m_shipReflectionColorMultiplier"), then the effects with depth writes off.
struct gfxWaterReflectionContents
{
    std::function<void(float mirrorHeight)> opaque;
    std::function<void()> ships;
    std::function<void(pmViewport* reflectionViewport)> effects;
    // False when none of the above can draw this frame: the pass is then left out. Unset: it runs.
    std::function<bool()> anything;
};

// A river's vertices as drawn over a ground (its height at x, z; null: the file's banks): each
// bank's outline point moves along its cross line, from half the half width out to where the ground
// stands 4 above the surface (at most 12 half widths), and its inner row with it, so that the
// banks are the water's height line. The collision keeps the file's banks.
std::vector<gfxWaterVertex> gfxWater_RiverBanksOnGround(const gfxRiver& river, float (*groundHeight)(float x, float z));

// The sphere each river segment (18 indices) is culled by, around the vertices it draws: the
// centre of their box and half its diagonal. A segment with an index past the vertices gets none
// (radius -1, never seen).
std::vector<maBoundingSphere> gfxWater_RiverSegmentSpheres(const std::vector<gfxWaterVertex>& drawn,
                                                           const std::vector<uint32_t>& indices);

namespace gfxWater
{
// Fatal when already started. Keeps the shiny settings (not owned) and the ocean's water colour.
void Startup(bool createOcean, const gfxOceanSettings* oceanSettings, const gfxShinyWaterSettings* shinySettings);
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
// 1 / (depth + 1.1920929e-7): a depth of 0 gives no division by zero.
float OneOverDepth(float depth);
// The depth a river or lake is drawn with: the settings' when they ask for the global one.
float OneOverVisibleDepth(const gfxShinyWaterSettings* settings, float ownMaxVisibleDepth);

// The GL side (each does nothing without a device that loaded the water's shaders).
// The level's rivers and lakes, drawn by Render: their meshes are made on the device now (null
// drops them). The water does not own the level water.
void SetLevelWater(const gfxLevelWater* water);
// The main view the passes follow (its camera, projection and visibility volume).
void SetMainViewport(pmViewport* viewport);
// Seconds of the frame's water animation (0 while paused); advanced by each pass set-up.
void SetFrameTimeStep(float seconds);
float GetWaterTime();
// The water's and the sea's animation clocks back to 0 (a mission starting again).
void ResetTime();

// The mirrored pass into the reflection targets: nothing unless started, with reflections on
// and the frame's targets acquired. While it draws its contents the rendering-reflection flag is
// set and the mirror about y = ReflectionHeight is pushed on the matrix stack: the passes place
// their models under the stack's top (so through the mirror, once) and cull the other winding.
void RenderReflection(const gfxWaterReflectionContents& contents);
// The off-screen phase: the test on the main view's planes, then the frame's targets and the
// reflection pass when started and visible.
void RenderOffscreen(const gfxWaterReflectionContents& contents);
pmViewport* GetReflectionViewport();
// The states, shader and constants of pass 0 (rivers) or 1 (lakes).
void SetupPass(int32_t pass);
// Rivers (segment by segment) then lakes (by their boxes) with the scene's colour copy and depth
// (either may be null).
void Render(pmTexture* refractionTexture, pmTexture* depthTexture);
// The scene's colour so far (colour target 0 of the scene viewport, which is being drawn) copied
// into a pooled texture of its size for the forward pass's refraction; EndFrame gives it back.
// Null when the water is not drawn this frame, when no river segment or lake is in view, or when
// no texture is free.
pmTexture* CopySceneColour(pmViewport* scene);
// Whether Render would draw anything: started, visible, and a river segment or a lake that passes
// the view's tests (all of them with the culling off).
bool AnySurfaceInView();
// Render then EndFrame, when started and visible.
void RenderFrame(pmTexture* refractionTexture, pmTexture* depthTexture);
// "m_shipReflectionColorMultiplier" from the ocean's record.
void ApplyShipReflectionColour();
// Developer switch: rivers and lakes tested against the view (on by default); off draws them all.
void SetCullingEnabled(bool enabled);
// Draw calls of the last Render: river segments and lake fans.
uint32_t GetLastDrawCount();
// The shader of a pass: "water_Stream" for shiny water, else "water" (0) or "water_lake" (1).
const char* PassShaderName(const gfxShinyWaterSettings* settings, int32_t pass);

// The rivers and lakes the level's water file gave and the sum of their heights (kept by
// SetLevelWater, zeroed by Startup).
int32_t GetSurfaceCount();
float GetSurfaceHeightSum();
// The water debug page's text: "Water reflection height: %f" (the ocean's), and below it, when the
// file gave surfaces, "Suggested water reflection height: %f" (their mean height).
std::vector<std::string> DebugPageLines();

const float* GetWaterColour();
void SetWaterColour(const maVector4D& colour);
const gfxShinyWaterSettings* GetShinySettings();
const gfxOceanSettings* GetOceanSettings();
} // namespace gfxWater
