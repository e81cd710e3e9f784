#include "PM_Enumeration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Linux/PM_GLContext.h"
#include "PM_Profile.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{
pmEnumeration* s_enumeration = nullptr;
const std::vector<pmAdapterDescription>* s_script = nullptr;

const uint32_t k_adapterFormats[] = {pmFormat_X8R8G8B8, pmFormat_X1R5G5B5, pmFormat_R5G6B5, pmFormat_A2R10G10B10};
const uint32_t k_backBufferFormats[] = {pmFormat_A8R8G8B8, pmFormat_X8R8G8B8, pmFormat_A2R10G10B10,
                                        pmFormat_R5G6B5,   pmFormat_A1R5G5B5, pmFormat_X1R5G5B5};
const uint32_t k_depthFormats[] = {pmFormat_D16, pmFormat_D15S1, pmFormat_D24X8, pmFormat_D24S8, pmFormat_D24X4S4,
                                   pmFormat_D32};
const uint32_t k_presentIntervals[] = {pmPresentInterval_Immediate, 0, 1, 2, 4, 8};
constexpr uint32_t k_minimumSize = 200;

// Which back-buffer formats a display format can show, and in which modes.
bool DeviceTypeWorks(uint32_t adapterFormat, uint32_t backBufferFormat, uint32_t windowed)
{
    switch (adapterFormat)
    {
    case pmFormat_X8R8G8B8:
        return backBufferFormat == pmFormat_X8R8G8B8 || backBufferFormat == pmFormat_A8R8G8B8;
    case pmFormat_X1R5G5B5:
        return backBufferFormat == pmFormat_X1R5G5B5 || backBufferFormat == pmFormat_A1R5G5B5;
    case pmFormat_R5G6B5:
        return backBufferFormat == pmFormat_R5G6B5;
    case pmFormat_A2R10G10B10:
        return backBufferFormat == pmFormat_A2R10G10B10 && windowed == 0;
    default:
        return false;
    }
}

bool Contains(const std::vector<uint32_t>& list, uint32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The headless device's one adapter: a desktop of the requested size.
void DescribeHeadless(std::vector<pmAdapterDescription>* out)
{
    pmAdapterDescription adapter;
    adapter.description = "Mesa headless";
    const uint32_t width = pmRenderControl_GetRequestedWidth();
    const uint32_t height = pmRenderControl_GetRequestedHeight();
    adapter.desktop = pmDisplayMode{width, height, 60, pmFormat_X8R8G8B8};
    adapter.modes = {adapter.desktop};
    adapter.multiSampleTypes = {0, 2, 4, 8};
    adapter.depthFormats = {pmFormat_D16, pmFormat_D24X8, pmFormat_D24S8, pmFormat_D32};
    adapter.presentIntervalCaps = 0x80000001u;
    adapter.hardwareTransformAndLighting = true;
    adapter.workX = 0;
    adapter.workY = 0;
    adapter.workWidth = int32_t(width);
    adapter.workHeight = int32_t(height);
    out->push_back(adapter);
}

void EnumerateCombos(pmEnumAdapterInfo* adapter, pmEnumDeviceInfo* device, const pmAdapterDescription& source)
{
    for (uint32_t adapterFormat : adapter->adapterFormats)
        for (uint32_t backBufferFormat : k_backBufferFormats)
            for (uint32_t windowed = 0; windowed < 2; ++windowed)
            {
                if (windowed == 0 && adapter->modes.empty())
                    continue;
                if (!DeviceTypeWorks(adapterFormat, backBufferFormat, windowed))
                    continue;
                pmEnumDeviceCombo combo;
                combo.adapterOrdinal = adapter->adapterOrdinal;
                combo.deviceType = device->deviceType;
                combo.adapterFormat = adapterFormat;
                combo.backBufferFormat = backBufferFormat;
                combo.windowed = windowed;
                for (uint32_t depth : k_depthFormats)
                    if (Contains(source.depthFormats, depth))
                        combo.depthFormats.push_back(depth);
                for (uint32_t type = 0; type <= 16; ++type)
                    if (type == 0 || Contains(source.multiSampleTypes, type))
                    {
                        combo.multiSampleTypes.push_back(type);
                        combo.multiSampleQualities.push_back(1);
                    }
                for (uint32_t interval : k_presentIntervals)
                {
                    if (windowed != 0 && (interval == 1 || interval == 4 || interval == 8))
                        continue;
                    if (interval == 0 || (source.presentIntervalCaps & interval) == interval)
                        combo.presentIntervals.push_back(interval);
                }
                device->combos.push_back(combo);
            }
}

float FormatCloseness(uint32_t a, uint32_t b)
{
    if (a == b)
        return 1.0f;
    const int32_t difference = std::abs(int32_t(pmFormat_ColourChannelBits(a)) - int32_t(pmFormat_ColourChannelBits(b)));
    return std::max(0.0f, 0.9f - 0.2f * float(difference));
}

bool HasMode(const pmEnumAdapterInfo& adapter, uint32_t format, uint32_t width, uint32_t height)
{
    for (const pmDisplayMode& mode : adapter.modes)
        if (mode.format == format && mode.width == width && mode.height == height)
            return true;
    return false;
}

bool HasRefresh(const pmEnumAdapterInfo& adapter, uint32_t format, uint32_t rate)
{
    for (const pmDisplayMode& mode : adapter.modes)
        if (mode.format == format && mode.refreshRate == rate)
            return true;
    return false;
}

bool MultiSampleListed(const pmEnumDeviceCombo& combo, uint32_t type, uint32_t quality)
{
    for (size_t i = 0; i < combo.multiSampleTypes.size(); ++i)
        if (combo.multiSampleTypes[i] == type && combo.multiSampleQualities[i] >= quality)
            return true;
    return false;
}

bool SomeDepthHas(const pmEnumDeviceCombo& combo, uint32_t (*bits)(uint32_t), uint32_t wanted)
{
    for (uint32_t format : combo.depthFormats)
        if (bits(format) == wanted)
            return true;
    return false;
}

bool MeetsPreserves(const pmEnumAdapterInfo& adapter, const pmEnumDeviceInfo& device, const pmEnumDeviceCombo& combo,
                    const pmDeviceSettings& in, const pmMatchOptions& o)
{
    if (o.adapterOrdinal == pmMatch_Preserve && combo.adapterOrdinal != in.adapterOrdinal)
        return false;
    if (o.deviceType == pmMatch_Preserve && combo.deviceType != in.deviceType)
        return false;
    if (o.windowed == pmMatch_Preserve && combo.windowed != (in.windowed != 0 ? 1u : 0u))
        return false;
    if (o.adapterFormat == pmMatch_Preserve && combo.adapterFormat != in.adapterFormat)
        return false;
    if (o.vertexProcessing == pmMatch_Preserve && (in.behaviourFlags & pmBehaviour_HardwareVertexProcessing) != 0 &&
        !device.hardwareTransformAndLighting)
        return false;
    if (o.resolution == pmMatch_Preserve &&
        !HasMode(adapter, combo.adapterFormat, in.backBufferWidth, in.backBufferHeight))
        return false;
    if (o.backBufferFormat == pmMatch_Preserve && combo.backBufferFormat != in.backBufferFormat)
        return false;
    if (o.multiSample == pmMatch_Preserve && !MultiSampleListed(combo, in.multiSampleType, in.multiSampleQuality))
        return false;
    if (o.depthFormat == pmMatch_Preserve && in.depthStencilFormat != 0)
    {
        if (o.stencilFormat == pmMatch_Preserve && !Contains(combo.depthFormats, in.depthStencilFormat))
            return false;
        if (!SomeDepthHas(combo, pmFormat_DepthBits, pmFormat_DepthBits(in.depthStencilFormat)))
            return false;
    }
    if (o.stencilFormat == pmMatch_Preserve && in.depthStencilFormat != 0 &&
        !SomeDepthHas(combo, pmFormat_StencilBits, pmFormat_StencilBits(in.depthStencilFormat)))
        return false;
    if (o.refreshRate == pmMatch_Preserve && !HasRefresh(adapter, combo.adapterFormat, in.refreshRate))
        return false;
    if (o.presentInterval == pmMatch_Preserve && !Contains(combo.presentIntervals, in.presentationInterval))
        return false;
    return true;
}

float Rank(const pmEnumAdapterInfo& adapter, const pmEnumDeviceInfo& device, const pmEnumDeviceCombo& combo,
           const pmDeviceSettings& o)
{
    float rank = 0.0f;
    if (combo.adapterOrdinal == o.adapterOrdinal)
        rank += 1000.0f;
    if (combo.deviceType == o.deviceType)
        rank += 100.0f;
    if (combo.deviceType == 1)
        rank += 0.1f;
    if (combo.windowed == (o.windowed != 0 ? 1u : 0u))
        rank += 10.0f;
    rank += FormatCloseness(combo.adapterFormat, o.adapterFormat);
    if (combo.windowed == 0)
    {
        const uint32_t desktop = pmFormat_ColourChannelBits(adapter.desktop.format) < 8 ? uint32_t(pmFormat_X8R8G8B8)
                                                                                        : adapter.desktop.format;
        if (combo.adapterFormat == desktop)
            rank += 0.1f;
    }
    if ((o.behaviourFlags & (pmBehaviour_HardwareVertexProcessing | pmBehaviour_MixedVertexProcessing)) != 0 &&
        device.hardwareTransformAndLighting)
        rank += 1.0f;
    if (device.hardwareTransformAndLighting)
        rank += 0.1f;
    if (HasMode(adapter, combo.adapterFormat, o.backBufferWidth, o.backBufferHeight))
        rank += 1.0f;
    rank += FormatCloseness(combo.backBufferFormat, o.backBufferFormat);
    if (combo.backBufferFormat == combo.adapterFormat)
        rank += 0.1f;
    if (MultiSampleListed(combo, o.multiSampleType, o.multiSampleQuality))
        rank += 1.0f;
    if (Contains(combo.depthFormats, o.depthStencilFormat))
        rank += 1.0f;
    if (HasRefresh(adapter, combo.adapterFormat, o.refreshRate))
        rank += 1.0f;
    if (Contains(combo.presentIntervals, o.presentationInterval))
        rank += 1.0f;
    return rank;
}

const pmEnumAdapterInfo* FindAdapter(const pmEnumeration& enumeration, uint32_t ordinal)
{
    for (const pmEnumAdapterInfo& adapter : enumeration.adapters)
        if (adapter.adapterOrdinal == ordinal)
            return &adapter;
    return nullptr;
}

pmDeviceSettings BuildOptimal(const pmEnumeration& enumeration, const pmDeviceSettings& in, const pmMatchOptions& o)
{
    pmDeviceSettings optimal = in;
    if (o.adapterOrdinal == pmMatch_Ignore)
        optimal.adapterOrdinal = 0;
    if (o.deviceType == pmMatch_Ignore)
        optimal.deviceType = 1;
    if (o.windowed == pmMatch_Ignore)
        optimal.windowed = 1;
    const pmEnumAdapterInfo* adapter = FindAdapter(enumeration, optimal.adapterOrdinal);
    const pmDisplayMode desktop = adapter != nullptr ? adapter->desktop : pmDisplayMode{800, 600, 0, pmFormat_X8R8G8B8};
    if (o.adapterFormat == pmMatch_Ignore)
    {
        optimal.adapterFormat = desktop.format;
        if (optimal.windowed == 0 && pmFormat_ColourChannelBits(desktop.format) < 8)
            optimal.adapterFormat = pmFormat_X8R8G8B8;
    }
    if (o.vertexProcessing == pmMatch_Ignore)
        optimal.behaviourFlags = pmBehaviour_HardwareVertexProcessing;
    if (o.resolution == pmMatch_Ignore)
    {
        optimal.backBufferWidth = optimal.windowed != 0 ? 800 : desktop.width;
        optimal.backBufferHeight = optimal.windowed != 0 ? 600 : desktop.height;
    }
    if (o.backBufferFormat == pmMatch_Ignore)
        optimal.backBufferFormat = optimal.adapterFormat;
    if (o.backBufferCount == pmMatch_Ignore)
        optimal.backBufferCount = 2;
    if (o.multiSample == pmMatch_Ignore)
        optimal.multiSampleType = optimal.multiSampleQuality = 0;
    if (o.swapEffect == pmMatch_Ignore)
        optimal.swapEffect = 1;
    if (o.depthFormat == pmMatch_Ignore && o.stencilFormat == pmMatch_Ignore)
        optimal.depthStencilFormat = pmFormat_ColourChannelBits(optimal.backBufferFormat) < 8 ? uint32_t(pmFormat_D16)
                                                                                               : uint32_t(pmFormat_D32);
    if (o.presentFlags == pmMatch_Ignore)
        optimal.flags = 0;
    if (o.refreshRate == pmMatch_Ignore)
        optimal.refreshRate = 0;
    if (o.presentInterval == pmMatch_Ignore)
        optimal.presentationInterval = 0;
    return optimal;
}

pmDeviceSettings BuildValid(const pmEnumAdapterInfo& adapter, const pmEnumDeviceInfo& device,
                            const pmEnumDeviceCombo& c, const pmDeviceSettings& i, const pmMatchOptions& o,
                            void* windowedWindow, void* fullScreenWindow)
{
    pmDeviceSettings v;
    std::memset(&v, 0, sizeof(v));
    v.adapterOrdinal = c.adapterOrdinal;
    v.deviceType = c.deviceType;
    v.adapterFormat = c.adapterFormat;
    v.backBufferFormat = c.backBufferFormat;
    v.windowed = c.windowed;
    v.deviceWindow = c.windowed != 0 ? windowedWindow : fullScreenWindow;

    const uint32_t software = pmBehaviour_SoftwareVertexProcessing;
    const uint32_t hardwareOrSoftware = device.hardwareTransformAndLighting ? uint32_t(pmBehaviour_HardwareVertexProcessing)
                                                                            : software;
    if (o.vertexProcessing == pmMatch_Preserve)
        v.behaviourFlags = i.behaviourFlags;
    else if (o.vertexProcessing == pmMatch_Ignore)
        v.behaviourFlags = hardwareOrSoftware;
    else
    {
        v.behaviourFlags = i.behaviourFlags;
        if (!device.hardwareTransformAndLighting && (v.behaviourFlags & 0xC0u) != 0)
            v.behaviourFlags = (v.behaviourFlags & ~0xC0u) | software;
        if ((v.behaviourFlags & 0xE0u) == 0)
            v.behaviourFlags |= hardwareOrSoftware;
    }

    if (o.resolution == pmMatch_Preserve)
    {
        v.backBufferWidth = i.backBufferWidth;
        v.backBufferHeight = i.backBufferHeight;
    }
    else
    {
        uint32_t width = adapter.desktop.width;
        uint32_t height = adapter.desktop.height;
        if (o.resolution == pmMatch_Closest)
        {
            width = i.backBufferWidth;
            height = i.backBufferHeight;
        }
        else if (c.windowed != 0)
        {
            width = 800;
            height = 600;
        }
        if (c.windowed == 0)
        {
            uint32_t best = UINT32_MAX;
            uint32_t bestWidth = width;
            uint32_t bestHeight = height;
            for (const pmDisplayMode& mode : adapter.modes)
            {
                if (mode.format != c.adapterFormat)
                    continue;
                const uint32_t distance = uint32_t(std::abs(int64_t(mode.width) - int64_t(width)) +
                                                   std::abs(int64_t(mode.height) - int64_t(height)));
                if (distance < best)
                {
                    best = distance;
                    bestWidth = mode.width;
                    bestHeight = mode.height;
                    if (distance == 0)
                        break;
                }
            }
            width = bestWidth;
            height = bestHeight;
        }
        v.backBufferWidth = width;
        v.backBufferHeight = height;
    }

    if (o.backBufferCount == pmMatch_Preserve)
        v.backBufferCount = i.backBufferCount;
    else if (o.backBufferCount == pmMatch_Ignore)
        v.backBufferCount = 2;
    else
        v.backBufferCount = std::min(std::max(i.backBufferCount, 1u), 3u);

    if (i.swapEffect == 1 && o.multiSample != pmMatch_Ignore)
    {
        if (o.multiSample == pmMatch_Preserve)
        {
            v.multiSampleType = i.multiSampleType;
            v.multiSampleQuality = i.multiSampleQuality;
        }
        else
        {
            uint32_t bestType = 0;
            uint32_t bestCount = 1;
            uint32_t bestDistance = i.multiSampleType;
            for (size_t k = 0; k < c.multiSampleTypes.size(); ++k)
            {
                const uint32_t type = c.multiSampleTypes[k];
                const uint32_t distance = uint32_t(std::abs(int32_t(type) - int32_t(i.multiSampleType)));
                if (distance < bestDistance)
                {
                    bestDistance = distance;
                    bestType = type;
                    bestCount = c.multiSampleQualities[k];
                }
            }
            v.multiSampleType = bestType;
            v.multiSampleQuality = std::min(i.multiSampleQuality, bestCount > 0 ? bestCount - 1 : 0u);
        }
    }

    if (o.swapEffect == pmMatch_Preserve)
        v.swapEffect = i.swapEffect;
    else if (o.swapEffect == pmMatch_Ignore)
        v.swapEffect = 1;
    else
        v.swapEffect = i.swapEffect >= 1 && i.swapEffect <= 3 ? i.swapEffect : 1;

    uint32_t bestScore = UINT32_MAX;
    for (uint32_t format : c.depthFormats)
    {
        const int32_t depth = int32_t(pmFormat_DepthBits(format));
        const int32_t stencil = int32_t(pmFormat_StencilBits(format));
        uint32_t score = 0;
        if (o.depthFormat == pmMatch_Preserve)
            score = depth == int32_t(pmFormat_DepthBits(i.depthStencilFormat)) ? 0 : 10000;
        else if (o.depthFormat == pmMatch_Closest)
            score = uint32_t(std::abs(depth - int32_t(pmFormat_DepthBits(i.depthStencilFormat))));
        else
            score = uint32_t(std::abs(depth - 4 * int32_t(pmFormat_ColourChannelBits(c.backBufferFormat))));
        if (o.stencilFormat == pmMatch_Preserve)
            score += stencil == int32_t(pmFormat_StencilBits(i.depthStencilFormat)) ? 0 : 10000;
        else if (o.stencilFormat == pmMatch_Closest)
            score += uint32_t(std::abs(stencil - int32_t(pmFormat_StencilBits(i.depthStencilFormat))));
        else
            score += uint32_t(stencil);
        if (score < bestScore)
        {
            bestScore = score;
            v.depthStencilFormat = format;
        }
    }
    v.autoDepthStencil = c.depthFormats.empty() ? 0 : 1;

    v.flags = o.presentFlags == pmMatch_Ignore ? 0 : i.flags;

    if (c.windowed != 0)
        v.refreshRate = 0;
    else if (o.refreshRate == pmMatch_Preserve)
        v.refreshRate = i.refreshRate;
    else
    {
        const uint32_t target = o.refreshRate == pmMatch_Closest ? i.refreshRate : adapter.desktop.refreshRate;
        uint32_t best = UINT32_MAX;
        if (target != 0)
            for (const pmDisplayMode& mode : adapter.modes)
            {
                if (mode.format != c.adapterFormat || mode.width != v.backBufferWidth ||
                    mode.height != v.backBufferHeight)
                    continue;
                const uint32_t distance = uint32_t(std::abs(int64_t(mode.refreshRate) - int64_t(target)));
                if (distance < best)
                {
                    best = distance;
                    v.refreshRate = mode.refreshRate;
                    if (distance == 0)
                        break;
                }
            }
    }

    if (o.presentInterval == pmMatch_Preserve)
        v.presentationInterval = i.presentationInterval;
    else if (o.presentInterval == pmMatch_Closest)
        v.presentationInterval = Contains(c.presentIntervals, i.presentationInterval) ? i.presentationInterval : 0;
    else
        v.presentationInterval = 0;
    return v;
}
}  // namespace

uint32_t pmFormat_ColourChannelBits(uint32_t format)
{
    switch (format)
    {
    case 20: case 21: case 22: case 32: return 8;
    case 23: case 24: case 25: return 5;
    case 26: case 30: return 4;
    case 27: case 29: return 2;
    case 31: case 35: return 10;
    case 36: return 16;
    default: return 0;
    }
}

uint32_t pmFormat_DepthBits(uint32_t format)
{
    switch (format)
    {
    case 70: case 80: return 16;
    case 71: case 82: return 32;
    case 73: return 15;
    case 75: case 77: case 79: case 83: return 24;
    default: return 0;
    }
}

uint32_t pmFormat_StencilBits(uint32_t format)
{
    switch (format)
    {
    case 73: return 1;
    case 75: case 83: return 8;
    case 79: return 4;
    default: return 0;
    }
}

void pmEnumeration_SetScript(const std::vector<pmAdapterDescription>* adapters)
{
    s_script = adapters;
}

pmEnumeration* pmEnumeration_Get(pmRenderControl* control, bool reenumerate)
{
    if (s_enumeration == nullptr)
    {
        s_enumeration = new pmEnumeration();
        if (s_enumeration == nullptr)
            return nullptr;
        pmEnumeration_Enumerate(s_enumeration, control);
    }
    else if (reenumerate)
        pmEnumeration_Enumerate(s_enumeration, control);
    return s_enumeration;
}

int32_t pmEnumeration_Enumerate(pmEnumeration* enumeration, pmRenderControl*)
{
    if (pmDirect3D_GetInterface() == nullptr)
    {
        crLog_Info("direct3d hasn't been created.\n");
        return pmResult_Fail;
    }
    enumeration->adapters.clear();
    std::vector<pmAdapterDescription> platform;
    if (s_script == nullptr && !pmGLContext_DescribeDisplays(&platform))
        DescribeHeadless(&platform);
    const std::vector<pmAdapterDescription>& sources = s_script != nullptr ? *s_script : platform;
    for (size_t ordinal = 0; ordinal < sources.size(); ++ordinal)
    {
        const pmAdapterDescription& source = sources[ordinal];
        pmEnumAdapterInfo adapter;
        adapter.adapterOrdinal = uint32_t(ordinal);
        crCStr_Copy(adapter.description, source.description != nullptr ? source.description : "",
                    sizeof(adapter.description));
        adapter.desktop = source.desktop;
        adapter.workX = source.workX;
        adapter.workY = source.workY;
        adapter.workWidth = source.workWidth;
        adapter.workHeight = source.workHeight;
        for (uint32_t format : k_adapterFormats)
            for (const pmDisplayMode& mode : source.modes)
            {
                if (mode.format != format || mode.width < k_minimumSize || mode.height < k_minimumSize)
                    continue;
                adapter.modes.push_back(mode);
                if (!Contains(adapter.adapterFormats, format))
                    adapter.adapterFormats.push_back(format);
            }
        if (!Contains(adapter.adapterFormats, source.desktop.format))
            adapter.adapterFormats.push_back(source.desktop.format);
        std::stable_sort(adapter.modes.begin(), adapter.modes.end(), [](const pmDisplayMode& a, const pmDisplayMode& b) {
            if (a.width != b.width)
                return a.width > b.width;
            if (a.height != b.height)
                return a.height > b.height;
            if (a.format != b.format)
                return a.format > b.format;
            return a.refreshRate > b.refreshRate;
        });
        pmEnumDeviceInfo device;
        device.deviceType = 1;
        device.hardwareTransformAndLighting = source.hardwareTransformAndLighting;
        EnumerateCombos(&adapter, &device, source);
        if (!device.combos.empty())
            adapter.devices.push_back(device);
        if (!adapter.devices.empty())
            enumeration->adapters.push_back(adapter);
    }
    bool duplicate = false;
    for (size_t a = 0; a < enumeration->adapters.size(); ++a)
        for (size_t b = a + 1; b < enumeration->adapters.size(); ++b)
            if (crCStr_EqualNoCase(enumeration->adapters[a].description, enumeration->adapters[b].description))
                duplicate = true;
    for (pmEnumAdapterInfo& adapter : enumeration->adapters)
    {
        if (duplicate)
            std::snprintf(adapter.uniqueDescription, sizeof(adapter.uniqueDescription), "%s (#%d)", adapter.description,
                          int32_t(adapter.adapterOrdinal));
        else
            crCStr_Copy(adapter.uniqueDescription, adapter.description, sizeof(adapter.uniqueDescription));
    }
    return pmResult_Ok;
}

void pmEnumeration_Destroy()
{
    delete s_enumeration;
    s_enumeration = nullptr;
}

int32_t pmEnumeration_FindValidDeviceSettings(pmRenderControl* control, pmDeviceSettings* out,
                                              const pmDeviceSettings* in, const pmMatchOptions* options)
{
    const pmEnumeration* enumeration = pmEnumeration_Get(control, false);
    pmMatchOptions ignore;
    std::memset(&ignore, 0, sizeof(ignore));
    const pmMatchOptions& o = options != nullptr ? *options : ignore;
    const pmDeviceSettings input = *in;
    const pmDeviceSettings optimal = enumeration != nullptr ? BuildOptimal(*enumeration, input, o) : input;
    const pmEnumAdapterInfo* bestAdapter = nullptr;
    const pmEnumDeviceInfo* bestDevice = nullptr;
    const pmEnumDeviceCombo* bestCombo = nullptr;
    float bestRank = -1.0f;
    if (enumeration != nullptr)
        for (const pmEnumAdapterInfo& adapter : enumeration->adapters)
            for (const pmEnumDeviceInfo& device : adapter.devices)
                for (const pmEnumDeviceCombo& combo : device.combos)
                {
                    if (combo.windowed != 0 && combo.adapterFormat != adapter.desktop.format)
                        continue;
                    if (!MeetsPreserves(adapter, device, combo, input, o))
                        continue;
                    const float rank = Rank(adapter, device, combo, optimal);
                    if (rank > bestRank)
                    {
                        bestRank = rank;
                        bestAdapter = &adapter;
                        bestDevice = &device;
                        bestCombo = &combo;
                    }
                }
    if (bestCombo == nullptr)
    {
        crLog_Info("no compatible devices\n");
        return pmResult_Fail;
    }
    void* window = pmDirect3D_GetWindow();
    *out = BuildValid(*bestAdapter, *bestDevice, *bestCombo, input, o, window, window);
    return pmResult_Ok;
}
