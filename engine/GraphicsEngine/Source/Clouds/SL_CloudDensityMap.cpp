/*
 * Builds, samples, writes and loads density maps. Build copies each image into a channel and has
 * BuildSampleTable sort the 256 x 256 grid by density, using the same SampleBilinear that callers
 * use. MakeImage turns the record into an in-place image for Save; Load reads such a file and
 * passes the buffer to LoadImage, which resolves it, checks version and contents, and then makes
 * the map its owner. The m_image word tells loaded maps from built ones, and Release chooses how
 * to free by it.
 */
#include "SL_CloudDensityMap.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Debugging/CR_Debug.h"
#include "InPlaceData/CR_InPlaceData.h"
#include "Memory/MEM_PoolTable.h"
#include "SF_Archive.h"
#include "SF_FileFunctionTable.h"
#include "SL_CloudMemory.h"
#include "Tracing/CR_Log.h"

namespace
{
// The buffer a map file is loaded into; images asking for more are refused.
constexpr uint32_t k_cdmLoadAlignment = 16;
// This is 1/255, so byte 51 becomes 0.2 and byte 255 becomes 1.
constexpr double k_cdmByteToDensity = 0.00392156862745098;
// Just under 256, so a density of 1 floors to 255 and not 256, while b/255 still comes back as b:
// 128/255 gives about 128.5, which floors to 128.
constexpr double k_cdmQuantise = 255.998992919921875;

int32_t s_cdmReadFailures = 0;
int32_t s_cdmResolveFailures = 0;

void CdmWarnResolve(const char* path)
{
    crLog_WarningRepeated(++s_cdmResolveFailures,
                          "slCloudDensityMap::Load couldn't resolve \"%s\" to valid slCloudDensityMap data.\n", path);
}

// Compares the size with the room left after p instead of forming p + bytes, which a damaged size
// could push past the address range. Zero bytes at end itself count as inside.
bool CdmWithin(const uint8_t* begin, const uint8_t* end, const uint8_t* p, uint64_t bytes)
{
    return p != nullptr && p >= begin && p <= end && bytes <= uint64_t(end - p);
}
}  // namespace

// The fourth power keeps thin cover close to the minimum: density 0.5 with minimum 0.1 gives 0.1 +
// 0.0625 x 0.9 = 0.15625, while density 1 gives 1.
float slCloudDensityMap_HeightRatioFromDensity(float density, float minimum)
{
    return minimum + float(std::pow(double(density), 4.0)) * (1.0f - minimum);
}

slCloudDensityMap* slCloudDensityMap::Build(const uint8_t* const* images, uint32_t count, uint32_t width,
                                            uint32_t height)
{
    if (count > slCloudDensityMap_MaxChannels)
        count = slCloudDensityMap_MaxChannels;
    // Multiplied in 64 bits because pixelCount holds only 32: 65536 x 65536 would otherwise wrap
    // to 0 and pass the test.
    const uint64_t pixels = uint64_t(width) * height;
    if (pixels > 0xFFFFFFFFu)
    {
        crLog_Error("slCloudDensityMap::Build: a %u x %u map is too large\n", width, height);
        return nullptr;
    }
    // Relies on slCloudMemory_Allocate handing out zeroed memory: Release and the null test on
    // samples read pointers that may not have been set by then.
    auto* map = static_cast<slCloudDensityMap*>(slCloudMemory_Allocate(sizeof(slCloudDensityMap)));
    if (map == nullptr)
        return nullptr;
    map->m_version = slCloudDensityMap_Version;
    map->m_width = width;
    map->m_height = height;
    map->m_channelCount = uint8_t(count);
    uint32_t dropped = 0;
    // A dropped image leaves slot where it is and raises dropped, so kept channels stay packed.
    // With images 0, 1, 2 and image 1 empty, slot 1 first takes input 1, then input 2, and the
    // count ends at 2.
    for (uint32_t slot = 0; slot < map->m_channelCount;)
    {
        const uint32_t input = slot + dropped;
        slCloudDensityChannel& channel = map->m_channels[slot];
        channel.sourceIndex = input;
        channel.pixelCount = uint32_t(pixels);
        // An empty map still asks for one byte, so that null can only mean the allocation failed.
        uint8_t* copy = static_cast<uint8_t*>(slCloudMemory_Allocate(pixels > 0 ? size_t(pixels) : 1));
        if (copy == nullptr)
        {
            Release(map);
            return nullptr;
        }
        if (pixels > 0 && images[input] != nullptr)
            std::memcpy(copy, images[input], size_t(pixels));
        // The pixels must be linked before the table is built, since sampling reads them through
        // the channel.
        slCloudMemory_Link(&channel.pixels, copy);
        map->BuildSampleTable(uint8_t(slot));
        if (channel.samples.IsNull())
        {
            Release(map);
            return nullptr;
        }
        uint8_t x, y;
        // The table ascends, so its last entry is the densest grid point.
        map->GetSampleRaw(channel.sampleCount - 1, uint8_t(slot), &x, &y);
        if (x >= width || y >= height || map->GetRawValue(x, y, uint8_t(slot)) == 0)
        {
            // Clearing the whole channel lets the next image reuse the slot and leaves null
            // pointers for Release if no image follows.
            slCloudMemory_Free(channel.samples.Get());
            slCloudMemory_Free(channel.pixels.Get());
            std::memset(static_cast<void*>(&channel), 0, sizeof(channel));
            --map->m_channelCount;
            ++dropped;
            continue;
        }
        ++slot;
    }
    return map;
}

// A counting sort: one pass quantises and counts the grid points, a second turns the counts into
// start positions, a third places each point. On failed allocation samples stays null, which Build
// tests.
void slCloudDensityMap::BuildSampleTable(uint8_t c)
{
    slCloudDensityChannel& channel = m_channels[c];
    channel.sampleCount = slCloudDensityMap_SampleCount;
    auto* table = static_cast<uint8_t*>(slCloudMemory_Allocate(slCloudDensityMap_SampleCount * 2));
    if (table == nullptr)
        return;
    std::vector<uint8_t> grid(256 * 256);
    uint32_t histogram[256] = {};
    for (uint32_t i = 0; i < 256; ++i)
        for (uint32_t j = 0; j < 256; ++j)
        {
            const float s = SampleBilinear(float(j) / 255.0f, float(i) / 255.0f, c);
            int q = int(std::floor(double(s) * k_cdmQuantise));
            q = q < 0 ? 0 : (q > 255 ? 255 : q);
            grid[i * 256 + j] = uint8_t(q);
            ++histogram[q];
        }
    uint32_t start[256];
    uint32_t running = 0;
    for (uint32_t q = 0; q < 256; ++q)
    {
        // Each value starts where the lower ones end: counts of 3, 2 and 4 for values 0, 1 and 2
        // give starts 0, 3 and 5.
        start[q] = running;
        running += histogram[q];
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (uint32_t j = 0; j < 256; ++j)
        {
            // The increment moves the start on for the next point of equal density, so ties keep
            // their row order.
            const uint32_t at = start[grid[i * 256 + j]]++;
            table[at * 2] = uint8_t(j);
            table[at * 2 + 1] = uint8_t(i);
        }
    slCloudMemory_Link(&channel.samples, table);
}

void slCloudDensityMap::Release(slCloudDensityMap* map)
{
    if (map == nullptr)
        return;
    // A loaded map's record and arrays all lie inside the one image buffer, so a single free
    // covers them and the arrays must not be freed singly.
    if (map->IsLoaded())
    {
        mem_Free(map->m_image.Get());
        return;
    }
    // Goes over all four channels whatever the channel count, so a half-built map is released too.
    for (slCloudDensityChannel& channel : map->m_channels)
    {
        slCloudMemory_Free(channel.pixels.Get());
        slCloudMemory_Free(channel.samples.Get());
    }
    slCloudMemory_Free(map);
}

uint8_t slCloudDensityMap::GetRawValue(uint32_t x, uint32_t y, uint8_t channel) const
{
    // Only x and y are checked; the caller must pass a channel below
    // slCloudDensityMap_MaxChannels.
    if (x >= m_width || y >= m_height)
        return 0;
    return m_channels[channel].pixels[ptrdiff_t(y) * m_width + x];
}

float slCloudDensityMap::GetValue(uint32_t x, uint32_t y, uint8_t channel) const
{
    return float(double(GetRawValue(x, y, channel)) * k_cdmByteToDensity);
}

float slCloudDensityMap::SampleBilinear(float u, float v, uint8_t channel) const
{
    // Written as a negated range test because every comparison with a NaN is false, so a NaN ends
    // up here as well.
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
        return 0.0f;
    // Texel positions are u x width with no half-texel shift: u of 0.5 on a 512-wide map lands
    // exactly on column 256.
    const float X = u / (1.0f / float(m_width));
    const float Y = v / (1.0f / float(m_height));
    const float fx0 = std::floor(X), fy0 = std::floor(Y);
    // Past the last column or row (u or v of 1) both neighbours read as 0.
    const uint64_t x0 = uint64_t(fx0), y0 = uint64_t(fy0);
    const float fx = X - fx0, fy = Y - fy0;
    auto S = [&](uint64_t x, uint64_t y) {
        // The range test runs on the 64-bit indices, before they are narrowed for GetValue.
        return x >= m_width || y >= m_height ? 0.0f : GetValue(uint32_t(x), uint32_t(y), channel);
    };
    return fy * ((1.0f - fx) * S(x0, y0 + 1) + fx * S(x0 + 1, y0 + 1)) +
           (1.0f - fy) * ((1.0f - fx) * S(x0, y0) + fx * S(x0 + 1, y0));
}

float slCloudDensityMap::SampleHeightRatio(float u, float v, uint8_t channel, float minimum) const
{
    return slCloudDensityMap_HeightRatioFromDensity(SampleBilinear(u, v, channel), minimum);
}

void slCloudDensityMap::GetSampleRaw(uint32_t index, uint8_t channel, uint8_t* x, uint8_t* y) const
{
    const uint8_t* entry = m_channels[channel].samples.Get() + size_t(index) * 2;
    *x = entry[0];
    *y = entry[1];
}

void slCloudDensityMap::GetSample(uint32_t index, uint8_t channel, float* u, float* v) const
{
    uint8_t x, y;
    // Dividing by 255 undoes the spacing used by BuildSampleTable, so grid index 255 is exactly 1.
    GetSampleRaw(index, channel, &x, &y);
    *u = float(x) / 255.0f;
    *v = float(y) / 255.0f;
}

uint8_t* slCloudDensityMap::MakeImage(int32_t byteOrder, uint32_t* size)
{
    // The image word of a loaded map names its own buffer; the file holds null there.
    const int32_t imageWord = m_image.GetRaw();
    m_image.SetRaw(0);
    crInPlaceDataBuilder builder;
    builder.SerialiseRoot(this, [](crInPlaceDataBuilder& b, slCloudDensityMap& map) {
        b.AddMember32(&map.m_version);
        b.SerialisePointer(&map.m_image, map.m_image.Get(), 1, 1, nullptr, nullptr);
        b.AddMember32(&map.m_width);
        b.AddMember32(&map.m_height);
        for (slCloudDensityChannel& channel : map.m_channels)
        {
            b.AddMember32(&channel.sourceIndex);
            b.AddMember32(&channel.pixelCount);
            b.AddMember32(&channel.sampleCount);
            b.SerialisePointer(&channel.pixels, channel.pixels.Get(), channel.pixelCount, 1, nullptr, nullptr);
            b.SerialisePointer(&channel.samples, channel.samples.Get(), channel.sampleCount * 2, 1, nullptr, nullptr);
        }
    });
    // The word goes back so that IsLoaded and Release still see a loaded map. Until then the live
    // record looks like a built one, so no other thread may use it meanwhile.
    m_image.SetRaw(imageWord);
    return builder.GetImage(byteOrder, size);
}

bool slCloudDensityMap::Save(const char* path, int32_t platform)
{
    const int32_t order = crEndiannessFromPlatform(platform);
    if (order == 0)
        return false;
    uint32_t size = 0;
    uint8_t* image = MakeImage(order, &size);
    if (image == nullptr)
        return false;
    sfFile* file = sfFile_Open(path, "wb");
    bool ok = file != nullptr;
    if (!ok)
        crLog_Error("slCloudDensityMap::Save couldn't write file \"%s\".\n", path);
    else
    {
        ok = sfFile_Write(image, 1, size, file) == size;
        // The close comes first in the expression so that it runs even after a failed write, and a
        // failed close fails the save.
        ok = sfFile_Close(file) == 0 && ok;
    }
    mem_Free(image);
    return ok;
}

bool slCloudDensityMap::Validate(const slCloudDensityMap* map, const uint8_t* begin, const uint8_t* end)
{
    const uint8_t* record = reinterpret_cast<const uint8_t*>(map);
    // The record itself must be known to lie inside the area before any of its fields is read.
    if (!CdmWithin(begin, end, record, sizeof(slCloudDensityMap)) || (record - begin) % 4 != 0)
        return false;
    if (map->m_channelCount > slCloudDensityMap_MaxChannels)
        return false;
    // In 64 bits the product cannot wrap, so a huge width and height cannot match a small
    // pixelCount.
    const uint64_t pixels = uint64_t(map->m_width) * map->m_height;
    for (uint32_t c = 0; c < map->m_channelCount; ++c)
    {
        const slCloudDensityChannel& channel = map->m_channels[c];
        if (channel.pixelCount != pixels || channel.sampleCount != slCloudDensityMap_SampleCount ||
            channel.sourceIndex >= slCloudDensityMap_MaxChannels)
            return false;
        if (!CdmWithin(begin, end, channel.pixels.Get(), pixels) ||
            !CdmWithin(begin, end, channel.samples.Get(), uint64_t(channel.sampleCount) * 2))
            return false;
    }
    return true;
}

slCloudDensityMap* slCloudDensityMap::Load(const char* path)
{
    uint32_t size = 0;
    auto* buffer = static_cast<uint8_t*>(sfLoadFileIntoAllocation(&size, path, 0, 0, k_cdmLoadAlignment));
    if (buffer == nullptr)
    {
        crLog_WarningRepeated(++s_cdmReadFailures, "slCloudDensityMap::Load couldn't read \"%s\".\n", path);
        return nullptr;
    }
    return LoadImage(buffer, size, path);
}

slCloudDensityMap* slCloudDensityMap::LoadImage(uint8_t* buffer, uint32_t size, const char* path)
{
    // The header stays unset for a buffer that is too small, but then root is null and the test
    // below stops before reading it.
    crInPlaceDataHeader header;
    void* root = nullptr;
    if (size >= sizeof(header))
    {
        std::memcpy(&header, buffer, sizeof(header));
        // An image asking for more alignment than the buffer has is refused, not fatal.
        if (header.m_alignment <= k_cdmLoadAlignment &&
            reinterpret_cast<uintptr_t>(buffer) % k_cdmLoadAlignment == 0)
            root = crInPlaceDataBuilder::Resolve(buffer, size);
    }
    auto* map = static_cast<slCloudDensityMap*>(root);
    // A damaged image can place its root anywhere: off its type's alignment it is refused too.
    if (map == nullptr || reinterpret_cast<uintptr_t>(root) % alignof(slCloudDensityMap) != 0 ||
        !CdmWithin(buffer, buffer + header.m_tableOffset, static_cast<uint8_t*>(root), 4))
    {
        CdmWarnResolve(path);
        mem_Free(buffer);
        return nullptr;
    }
    // The version is tested before Validate, after a check that covers just its four bytes, so an
    // outdated file is reported as such and not as damaged.
    if (map->m_version != slCloudDensityMap_Version)
    {
        crDebug_FatalError("CDM file is the wrong version (%d), current version is %d. Rebuild the CDM file (%s)",
                           map->m_version, slCloudDensityMap_Version, path);
        mem_Free(buffer);
        return nullptr;
    }
    // Objects must lie between the header and the table.
    if (!Validate(map, buffer + crInPlaceData_HeaderSize, buffer + header.m_tableOffset))
    {
        CdmWarnResolve(path);
        mem_Free(buffer);
        return nullptr;
    }
    // From here the map owns the buffer; every earlier failure frees it directly.
    slCloudMemory_Link(&map->m_image, buffer);
    return map;
}
