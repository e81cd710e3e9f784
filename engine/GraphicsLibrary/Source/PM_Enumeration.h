#pragma once
// Adapters, display modes and device combinations, and the ranked search for valid
// device settings that every device creation, reset and move goes through. Adapters come
// from SDL's displays when its video is up, else one adapter of the headless device; a
// script can name them instead (tests).

#include <cstdint>
#include <vector>

#include "PM_RenderControl.h"

// Per-field match options, each 0 ignore, 1 preserve, 2 closest.
enum : uint32_t
{
    pmMatch_Ignore = 0,
    pmMatch_Preserve = 1,
    pmMatch_Closest = 2,
};
struct pmMatchOptions
{
    uint32_t adapterOrdinal;
    uint32_t deviceType;
    uint32_t windowed;
    uint32_t adapterFormat;
    uint32_t vertexProcessing;
    uint32_t resolution;
    uint32_t backBufferFormat;
    uint32_t backBufferCount;
    uint32_t multiSample;
    uint32_t swapEffect;
    uint32_t depthFormat;
    uint32_t stencilFormat;
    uint32_t presentFlags;
    uint32_t refreshRate;
    uint32_t presentInterval;
};

struct pmDisplayMode
{
    uint32_t width;
    uint32_t height;
    uint32_t refreshRate;
    uint32_t format;
};

// What a platform adapter offers (SDL display, headless device, or a test's script).
struct pmAdapterDescription
{
    const char* description;
    pmDisplayMode desktop;
    std::vector<pmDisplayMode> modes;   // every mode, unfiltered
    std::vector<uint32_t> multiSampleTypes;  // supported types (0 always)
    std::vector<uint32_t> depthFormats;      // supported depth-stencil formats
    uint32_t presentIntervalCaps;            // bits of the intervals 1, 2, 4, 8 and immediate
    bool hardwareTransformAndLighting;
    int32_t workX, workY, workWidth, workHeight;  // usable bounds of its monitor
};

struct pmEnumDeviceCombo
{
    uint32_t adapterOrdinal;
    uint32_t deviceType;
    uint32_t adapterFormat;
    uint32_t backBufferFormat;
    uint32_t windowed;
    std::vector<uint32_t> depthFormats;
    std::vector<uint32_t> multiSampleTypes;
    std::vector<uint32_t> multiSampleQualities;
    std::vector<uint32_t> presentIntervals;
};

struct pmEnumDeviceInfo
{
    uint32_t deviceType;
    bool hardwareTransformAndLighting;
    std::vector<pmEnumDeviceCombo> combos;
};

struct pmEnumAdapterInfo
{
    uint32_t adapterOrdinal;
    char description[101];
    char uniqueDescription[256];
    pmDisplayMode desktop;
    std::vector<pmDisplayMode> modes;
    std::vector<uint32_t> adapterFormats;
    std::vector<pmEnumDeviceInfo> devices;
    int32_t workX, workY, workWidth, workHeight;
};

struct pmEnumeration
{
    std::vector<pmEnumAdapterInfo> adapters;
};

// Scripted adapters replace the platform's (null restores them).
void pmEnumeration_SetScript(const std::vector<pmAdapterDescription>* adapters);
// Creates and fills the object on first use; with reenumerate, fills it again.
pmEnumeration* pmEnumeration_Get(pmRenderControl* control, bool reenumerate);
int32_t pmEnumeration_Enumerate(pmEnumeration* enumeration, pmRenderControl* control);
void pmEnumeration_Destroy();
// The search; out may be in. Options null = all ignore.
int32_t pmEnumeration_FindValidDeviceSettings(pmRenderControl* control, pmDeviceSettings* out,
                                              const pmDeviceSettings* in, const pmMatchOptions* options);
// Bits of a format: colour channel, depth and stencil (0 for formats not listed).
uint32_t pmFormat_ColourChannelBits(uint32_t format);
uint32_t pmFormat_DepthBits(uint32_t format);
uint32_t pmFormat_StencilBits(uint32_t format);
