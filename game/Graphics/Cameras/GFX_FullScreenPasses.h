#pragma once
// The frame's full-screen passes: two post-processing viewports ("current" and "other") through
// which the blur pass chain ping-pongs, two 512 x 256 bloom buffers with the bright pass and two
// Gaussian steps, the final combine into the viewport being rendered (bloom, glare, vignetting
// and colour grading by shader variant), the overlays, the fade, and the resolve of a
// super-sampled render buffer. Each frame's draws are also kept as a record (tests and the debug
// pages read it).

#include <cstdint>
#include <vector>

#include "Maths/MA_Vector.h"

struct pmViewport;
struct pmShader;
struct pmTexture;

// Pass kinds of the blur modes' pass lists (10 ends a list).
enum gfxFullScreenPassKind : int32_t
{
    gfxFullScreenPass_Monochrome = 0,
    gfxFullScreenPass_Inverse = 1,
    gfxFullScreenPass_VerticalBlur = 2,
    gfxFullScreenPass_HorizontalBlur = 3,
    gfxFullScreenPass_BrightPass = 4,
    gfxFullScreenPass_Combine = 5,
    gfxFullScreenPass_DownScale = 6,
    gfxFullScreenPass_UpScale = 7,
    gfxFullScreenPass_RadialBlur = 8,
    gfxFullScreenPass_DepthOfField = 9,
    gfxFullScreenPass_End = 10,
};

// The graphics settings' switches the passes read (all on by default).
struct gfxFullScreenQuality
{
    uint8_t pass[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t bloom = 1;
    uint8_t glare = 1;
    uint8_t vignetting = 1;
};
void gfxFullScreenEffects_SetQuality(const gfxFullScreenQuality& quality);
const gfxFullScreenQuality& gfxFullScreenEffects_GetQuality();

// The debug pages' switches (both off): the quincunx pass after the chain, and the render-debug
// view (the combines draw the plain image in white instead of their shaders, and the final pass
// keeps the bloom and post-processing targets).
struct gfxFullScreenDebugToggles
{
    bool quincunx = false;
    bool renderDebug = false;
};
gfxFullScreenDebugToggles& gfxFullScreenEffects_GetDebugToggles();

// The blur mode's pass list (ended by 10): "None" none, "DepthOfField" 9, "RadialBlur" 8.
const int32_t* gfxFullScreenEffects_GetPassList(int32_t blurMode);

// Viewport kinds of the blits: 0 current, 1 other, 2 and 3 the bloom buffers, 4 the main viewport.
struct gfxFullScreenBlit
{
    float source[4];       // u, v, width, height
    float destination[4];  // x, y, width, height as fractions of the destination
    int32_t shader;        // 0 bright pass, 1 Gaussian blur, 2 final combiner
    int32_t from;
    int32_t to;
};
const gfxFullScreenBlit& gfxFullScreenEffects_GetBlit(int32_t step);
// A blit's destination rectangle in whole pixels of a destination of the given size.
void gfxFullScreenEffects_GetBlitPixels(const gfxFullScreenBlit& blit, uint32_t width, uint32_t height, int32_t out[4]);

// The 13-tap kernel over |x| + |y| <= 2: offsets (x / width, y / height, 0, 1) and weights
// normalised to sum to the multiplier. Returns 13; the arrays hold 16 entries of four floats.
int32_t gfxFullScreenEffects_BuildGaussianKernel(float width, float height, float multiplier, float deviation,
                                                 float offsets[16][4], float weights[16][4]);
float gfxFullScreenEffects_Gaussian(float x, float y, float deviation);
// The combine shader variant: b + 2g + 4v.
int32_t gfxFullScreenEffects_GetCombineVariant(bool bloom, bool glare, bool vignetting);

// The overlays' textures: "RedMistPlain", "vignette", "deathEffectRadial", "deathEffectNoise"
// (referenced; null lets go). False for another name. The shut-down lets them go.
bool gfxFullScreenEffects_SetOverlayTexture(const char* name, pmTexture* texture);

// Life cycle: the start-up needs the render buffer (else an error and nothing); the overlays
// at mission start; the shut-down at mission end.
void gfxFullScreenEffects_Startup();
void gfxFullScreenEffects_CreateOverlays();
void gfxFullScreenEffects_Shutdown();
bool gfxFullScreenEffects_IsStarted();

// Per frame.
void AcquirePostProcessingRenderTargets(int32_t index);
void ReleasePostProcessingRenderTargets(int32_t index);
// Lends the render buffer's colour and depth-stencil textures to post-processing viewport 0
// (when not super-sampling).
void gfxFullScreenEffects_LendRenderBufferTargets();
void gfxFullScreenEffects_AcquireBloomTargets();
void gfxFullScreenEffects_ReleaseBloomTargets();
void gfxFullScreenEffects_SwapViewports();
// Copies the super-sampled render buffer into the viewport being rendered (filtered down).
void gfxFullScreenEffects_ResolveSuperSampling(pmViewport* renderBufferViewport);
// The render buffer's scene colour into the viewport being rendered with the filtered copy (no
// pass state needed): the frame drawn straight into the main viewport takes its scene this way.
void gfxFullScreenEffects_CopySceneImage(pmViewport* renderBufferViewport);
// The pass chain of the active blur mode, then bloom and the combine into the current viewport,
// which is left being rendered.
void gfxFullScreenEffects_Render();
void gfxFullScreenEffects_RenderPasses(const int32_t* passList);
// With the quincunx toggle on: the current image filtered into the other viewport (half the
// pixel, an eighth of each diagonal neighbour), which then becomes current. Nothing otherwise.
void gfxFullScreenEffects_QuincunxPass();
// The current image with bloom buffer 1 ("fullscreen_bloom") into the viewport being rendered.
void gfxFullScreenEffects_CompositeBloom();
// "Final Fullscreen Pass": the combine into the viewport being rendered, then the overlays. With a
// viewport given, its depth and stencil are cleared after the combine (which writes every pixel
// opaque and leaves the depth alone).
void gfxFullScreenEffects_FinalPass(pmViewport* clearDepthAfterCombine = nullptr);
void gfxFullScreenEffects_FinalCombine(bool vignetting);
// The scene image into the current post-processing viewport, which is left being rendered:
// resolved from the super-sampled render buffer (targets acquired), or the buffer's textures lent.
void gfxFullScreenEffects_TakeSceneImage();
// After the passes: ends the current viewport, begins the main viewport, runs the final pass into
// it (its colour all the combine's, its depth and stencil cleared) and gives the frame's
// render-buffer and post-processing targets back.
void gfxFullScreenEffects_ComposeInto(pmViewport* mainViewport);
// The fade, last in the frame.
void gfxFullScreenEffects_DrawFade();

pmViewport* gfxFullScreenEffects_GetCurrentViewport();
pmViewport* gfxFullScreenEffects_GetOtherViewport();
// Kind 0..4 (see the blits), null otherwise.
pmViewport* gfxFullScreenEffects_GetViewport(int32_t kind);
// Kind 1 the render resolution, 2 and 3 a bloom buffer's size, otherwise empty.
void gfxFullScreenEffects_GetTargetRect(int32_t kind, uint32_t* width, uint32_t* height);

// The main camera's near and far distances and position, set by the frame before the passes.
void gfxFullScreenEffects_SetCamera(float nearDistance, float farDistance, const maVector3D& position);

// Engages or lets go of the war-speed boost (hand-held camera mode, speed-line rate) and drives the
// radial blur from the amount (the frame, before the passes).
void gfxFullScreenEffects_ApplyWarSpeed();

// What the last frame drew.
struct gfxFullScreenPassDraw
{
    int32_t kind;
    uint32_t width;   // the quad's pixels
    uint32_t height;
    float uvExtent;   // texture coordinates 0..uvExtent
};
struct gfxFullScreenFrameRecord
{
    std::vector<gfxFullScreenPassDraw> passes;
    int32_t blitPixels[3][4] = {};
    int32_t blits = 0;
    bool combined = false;
    int32_t combineVariant = -1;
    bool redMist = false;
    bool deathEffect = false;
    bool crosshairVignette = false;
    bool fade = false;
    bool resolved = false;
    bool quincunx = false;
    bool compositeBloom = false;
    // The final pass asked for the rain drops on the lens; the drops it drew.
    bool splatter = false;
    int32_t splatterQuads = 0;
};
const gfxFullScreenFrameRecord& gfxFullScreenEffects_GetFrameRecord();
void gfxFullScreenEffects_ClearFrameRecord();
