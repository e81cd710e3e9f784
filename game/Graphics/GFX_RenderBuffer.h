#pragma once
// The frame's off-screen scene target: one viewport with two colour targets (scene colour
// A8R8G8B8, view depth R32F) and a D24S8 depth-stencil target at the render resolution, whose
// textures come from the render-target pool each frame. Counted start-up. Also the frame's
// lighting constants and the thin render-pass entry points that reach the level environment
// (each does nothing without one).

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Projection.h"
#include "PM_RenderTargetPool.h"

struct pmViewport;
struct pmTexture;
struct gfxWaterReflectionContents;

void gfxRenderBuffer_Startup(int32_t antiAliasingMode);
void gfxRenderBuffer_Shutdown();
int32_t gfxRenderBuffer_GetStartupCount();
// Fills the target description for the mode and makes the off-screen viewport (null on failure).
pmViewport* gfxRenderBuffer_CreateViewport(int32_t antiAliasingMode);
// Looks up the ids of the frame's lighting constants in the shader-symbol table (the mission
// load's "Render States" step, the asset viewer).
void gfxRenderBuffer_ResolveFrameSymbols();
// Whether every frame lighting id is valid in the symbol table as it is now.
bool gfxRenderBuffer_AreFrameSymbolsResolved();

// The render-target pool's set-up (the pool's creation callback): the render buffer's three
// targets at the anti-aliasing manager's sampling size, the post-processing targets at the
// window size and the two 512 x 256 bloom buffers. A mission's list adds its own targets (the
// scene shadows' map, the water's mirror, the sea's normal map, the refraction copy) and the plane
// shadows at the mission's sizes; the front end's the plane shadows at the front-end sizes (the
// network menu's customisation preview draws a plane on it), and the plane screens' list adds the
// plane view's colour and depth at the window size cut to 16:9.
void gfxRenderBuffer_DescribeTargetPool(uint32_t width, uint32_t height);

// The list the pool is made with: the front end's, a mission's or the plane screens'. The front
// end's from the start; a mission's flow takes the mission's at its entry, each front-end screen
// its own as it is entered.
enum gfxTargetPoolMode : int32_t
{
    gfxTargetPoolMode_FrontEnd = 0,
    gfxTargetPoolMode_InGame = 1,
    gfxTargetPoolMode_PlaneSelect = 2,
};
// A size cut to 16:9: a wider one loses width, a narrower one height (rounded).
void gfxRenderBuffer_FitToWidescreen(int32_t& width, int32_t& height);
gfxTargetPoolMode gfxRenderBuffer_GetTargetPoolMode();
// Destroys the render-target pool and makes it again with the mode's list, inside the mode's
// memory pool (only the mode is kept while no pool exists and none was destroyed here: the
// device's creation makes it). Targets still held are an error: they came from the old pool and
// can no longer go back to it.
void gfxRenderBuffer_RecreateTargetPool(gfxTargetPoolMode mode);
// Takes the pool down until the next recreation (before the memory pool it lives in goes).
void gfxRenderBuffer_DestroyTargetPool();
// The memory-pool type the mode's list is made in: "RenderTargets" for a mission's, "PlaneSelect"
// for the plane screens', "FrontEndCommon" for the front end's; Global while that pool does not
// exist.
int32_t gfxRenderBuffer_GetTargetPoolMemoryPool(gfxTargetPoolMode mode);

// Per frame.
void gfxRenderBuffer_AcquireRenderTargets();
void gfxRenderBuffer_BeginRender(const maMatrix4x4& cameraMatrix, const maProjection& projection);
void gfxRenderBuffer_BindGBuffer();
void gfxRenderBuffer_EndRender();
void gfxRenderBuffer_ReleaseColorTarget();
void gfxRenderBuffer_ReleaseDepthTargets();
void gfxRenderBuffer_SetFrameLightingConstants();

pmViewport* gfxRenderBuffer_GetViewport();
// Referenced textures: the caller destroys (drops) them after use. Null when not acquired.
pmTexture* gfxRenderBuffer_GetColorTexture();
pmTexture* gfxRenderBuffer_GetViewDepthTexture();
pmTexture* gfxRenderBuffer_GetDepthStencilTexture();
// The pool request (the target description, sampling kept only for super-sampling) and the
// failed acquisitions counted so far.
const pmRenderTargetRequest& gfxRenderBuffer_GetPoolRequest();
int32_t gfxRenderBuffer_GetAcquireFailureCount();

// Render-pass entry points: nothing without the level environment (or when its guard is off).
void gfxRender_TerrainOffscreen();
void gfxRender_Terrain();
// The terrain step's view jobs kicked ahead for the viewport it will draw (when the step will
// draw), so that they run beside the passes before it; and waited for at the frame's end.
void gfxRender_KickTerrainCull(pmViewport* viewport);
void gfxRender_FinishTerrainCull();
void gfxRender_TerrainShadowTexture(pmTexture* texture, const maMatrix4x4& matrix);
// The water's off-screen phase with the contents below (counted; the burning districts alone
// without the water).
void gfxRender_WaterReflection();
// What the water's mirrored pass draws: the landmarks' reflection pass at the highest water, the
// ships alone (gfxRender_OtherSwarms), the burning districts.
gfxWaterReflectionContents gfxRender_WaterReflectionContents();
// The instanced vehicles and soldiers, then the ships; with shipsOnly just the ships. The instances
// drawn.
int32_t gfxRender_OtherSwarms(bool shipsOnly);
void gfxRender_Water(pmTexture* colourTexture, pmTexture* depthTexture);
void gfxRender_WaterEnd();
void gfxRender_SkyDome();
void gfxRender_SunOcclusion();
bool gfxRender_HasCityScape();
void gfxRender_CityScapeBegin();
void gfxRender_CityScapeModels();
void gfxRender_CityScapeImpostors();
void gfxRender_CityScapeImpostorUpdate();
void gfxRender_CityScapeEnd();
// The frame's dynamic lights, after the light manager started its frame (none yet: the muzzle
// flares and fires add theirs here).
void gfxRender_AddFrameLights();
