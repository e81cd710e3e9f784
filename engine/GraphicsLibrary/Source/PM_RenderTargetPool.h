#pragma once
// The render-target pool: the game describes its intermediate render-target textures once
// (from a creation callback given the requested window size); the pool creates them all up
// front, hands them out to matching requests during the frame, takes them back, and is
// rebuilt from the callback after a device reset.

#include <cstdint>

#include "PM_Target.h"

struct pmRenderTargetPoolEntry
{
    uint32_t width;
    uint32_t height;
    uint32_t levels;
    pmTextureFormat format;
    uint32_t multisampleMode;
};

// A request: target parameters, then the wanted level counts of colour 0..3 and depth
// (0 accepts any).
struct pmRenderTargetRequest
{
    pmTargetParameters params;
    uint32_t levels[5];
};

// The textures handed out: colour 0..3, then depth.
struct pmRenderTargetSet
{
    pmTexture* textures[5];
};

typedef void (*pmRenderTargetPoolCallback)(uint32_t width, uint32_t height);

void pmRenderTargetPool_SetCreationCallback(pmRenderTargetPoolCallback callback);
void pmRenderTargetPool_Create();
void pmRenderTargetPool_SetEntries(const pmRenderTargetPoolEntry* entries, int32_t count);
void pmRenderTargetPool_Destroy();
bool pmRenderTargetPool_Exists();
// The number of requested textures no free entry matched (0: the request was met).
int32_t pmRenderTargetPool_Acquire(pmRenderTargetSet* set, const pmRenderTargetRequest* request);
void pmRenderTargetPool_Release(pmTexture* texture);
void pmRenderTargetPool_RequestStats();
void pmRenderTargetPool_PrintStats();
int32_t pmRenderTargetPool_GetEntryCount();
pmTexture* pmRenderTargetPool_GetEntryTexture(int32_t index);
// The entries acquired and not yet released (0 without a pool).
int32_t pmRenderTargetPool_GetInUseCount();
// The render control's device handlers.
void pmRenderTargetPool_OnDeviceLost();
void pmRenderTargetPool_OnDeviceReset();
