#pragma once
// Render targets: up to four colour targets of one bit depth and a depth-stencil target,
// with a multisampling (modes 1, 2) or supersampling (3 height doubled, 4 both doubled)
// mode, a viewport and a scissor rectangle. The pixels live in attached textures, or for
// a front-buffer target in the render control's back buffer. Targets nest: begin
// remembers the current target, end makes it current again.

#include <cstddef>
#include <cstdint>

#include "PM_Texture.h"
#include "PM_Viewport.h"

struct pmTarget;
struct pmTargetMap;

struct pmTargetParameters
{
    uint32_t width;
    uint32_t height;
    uint32_t colourCount;  // 0..4
    pmTextureFormat colourFormats[4];  // pmTextureFormat_None = none
    pmTextureFormat depthFormat;
    uint32_t multisampleMode;
    uint32_t extra;
};

struct pmTargetClear
{
    uint32_t flags;  // 0x80 all; 0x08..0x40 colour targets 0..3; 0x02 depth; 0x04 stencil
    float red;
    float green;
    float blue;
    float alpha;
    float depth;
    int32_t stencil;
};

struct pmTargetScissorRect
{
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

pmTarget* pmTarget_Create(const pmTargetParameters* params, pmTargetMap* map);
void pmTarget_Destroy(pmTarget* target);
int32_t pmTarget_Reset(pmTarget* target);
void pmTarget_SetTargetParameters(pmTarget* target, const pmTargetParameters* params);
const pmTargetParameters* pmTarget_GetTargetParameters(const pmTarget* target);
void pmTarget_ReleaseAll();
void pmTarget_ResetAll();
int32_t pmTarget_GetLiveCount();

void pmTarget_Begin(pmTarget* target, const pmTargetClear* request);
void pmTarget_End(pmTarget* target);
void pmTarget_Clear(pmTarget* target, const pmTargetClear* request);
pmTarget* pmTarget_GetCurrent();

void pmTarget_SetColorTexture(pmTarget* target, pmTexture* texture, int32_t index);
pmTexture* pmTarget_GetColorTexture(pmTarget* target, int32_t index);
void pmTarget_SetDepthStencilTexture(pmTarget* target, pmTexture* texture);
pmTexture* pmTarget_GetDepthStencilTexture(pmTarget* target);
pmTexture* pmTarget_CreateMatchingColorTexture(const char* name, pmTarget* target, int32_t index, uint32_t levels);
pmTexture* pmTarget_CreateMatchingDepthStencilTexture(const char* name, pmTarget* target, uint32_t levels);
// Copies what colour target `index` holds so far into a 2-D texture (stretched when the sizes
// differ); the target stays current. False without a surface or texture to copy.
bool pmTarget_CopyColorToTexture(pmTarget* target, int32_t index, pmTexture* texture);
// The target's depth and stencil into the target being rendered, or into the back buffer's
// letterbox when no target is (the same size in pixels and depth format; false otherwise, or
// without a depth-stencil texture to copy).
bool pmTarget_CopyDepthStencilToCurrent(pmTarget* target);
int32_t pmTarget_DoesTextureMatchColorTarget(const pmTarget* target, int32_t index, const pmTexture* texture);
int32_t pmTarget_DoesTextureMatchDepthStencilTarget(const pmTarget* target, const pmTexture* texture);

void pmTarget_SetViewportRect(pmTarget* target, const pmViewportRect* rect);
pmViewportRect pmTarget_GetViewportRect(const pmTarget* target);
void pmTarget_SetScissorRect(pmTarget* target, const pmTargetScissorRect* rect);
pmTargetScissorRect pmTarget_GetScissorRect(const pmTarget* target);
uint32_t pmTarget_GetWidth(const pmTarget* target);
uint32_t pmTarget_GetHeight(const pmTarget* target);
// The render size: width and height scaled by the supersampling mode.
uint32_t pmTarget_GetRenderWidth(const pmTarget* target);
uint32_t pmTarget_GetRenderHeight(const pmTarget* target);

// The size of the colour-0 surface that pmTarget_GetPixels reads; false when there is none.
bool pmTarget_GetPixelSize(const pmTarget* target, uint32_t* width, uint32_t* height);
// Reads the colour-0 surface as tightly packed rows (top row first) of 32-bit A8R8G8B8 words (of
// 32-bit floats for an R32F texture);
// writes at most bufferSize bytes: a buffer short of width x height x 4 is refused.
int32_t pmTarget_GetPixels(pmTarget* target, void* buffer, size_t bufferSize);
int32_t pmTarget_SaveColorAsDDS(pmTarget* target, int32_t index, const char* fileName);

pmTargetMap* pmTargetMap_Create();
void pmTargetMap_Destroy(pmTargetMap* map);
void pmTargetMap_Add(pmTargetMap* map, pmTarget* target);

void pmTarget_PlatformBegin(pmTarget* target);
void pmTarget_PlatformEnd(pmTarget* target);
