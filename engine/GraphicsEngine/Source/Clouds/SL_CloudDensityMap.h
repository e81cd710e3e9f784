#pragma once
// A cloud density map: up to four 8-bit images of one size saying how dense the cloud cover is
// at each point of a level seen from above, one channel each, with a table of 256 x 256 grid
// points per channel in ascending order of density. The record is the 100-byte layout of the
// ".cdm.w32" in-place image; a map built in code lives in the cloud record memory.

#include <cstdint>

#include "InPlaceData/CR_RelPtr.h"

constexpr int32_t slCloudDensityMap_Version = 3;
constexpr uint32_t slCloudDensityMap_MaxChannels = 4;
constexpr uint32_t slCloudDensityMap_SampleCount = 65536;
constexpr uint32_t slCloudDensityMap_RecordSize = 100;

struct slCloudDensityChannel
{
    uint32_t sourceIndex;
    uint32_t pixelCount;
    uint32_t sampleCount;
    crRelPtr<uint8_t> pixels;
    // sampleCount entries of two bytes: x then y on the 256 x 256 grid.
    crRelPtr<uint8_t> samples;
};
static_assert(sizeof(slCloudDensityChannel) == 20);

class slCloudDensityMap
{
public:
    // Loads and resolves the image at path; null (a warning) when it cannot be read or holds no
    // sound map. A version other than 3 is fatal.
    static slCloudDensityMap* Load(const char* path);
    // The same for an image already in memory: a block of size bytes from mem_AllocateAligned
    // (16-byte aligned) that the map owns from then on (freed here when refused); path names it
    // in messages.
    static slCloudDensityMap* LoadImage(uint8_t* buffer, uint32_t size, const char* path);
    // A map from count (at most 4) images of width x height bytes, copied in; an image whose
    // densest grid point is empty is dropped. Null when out of memory.
    static slCloudDensityMap* Build(const uint8_t* const* images, uint32_t count, uint32_t width, uint32_t height);
    // Writes the map for the byte order of the platform (1, 2 little-endian; 3, 4 big-endian).
    bool Save(const char* path, int32_t platform);
    // The image of Save in memory (free with mem_Free); null when none could be made.
    uint8_t* MakeImage(int32_t byteOrder, uint32_t* size);
    // Frees a loaded map's image or a built map's arrays and record.
    static void Release(slCloudDensityMap* map);

    uint8_t GetRawValue(uint32_t x, uint32_t y, uint8_t channel) const;
    float GetValue(uint32_t x, uint32_t y, uint8_t channel) const;
    // Bilinear density at u, v in [0, 1]; 0 outside (a NaN included).
    float SampleBilinear(float u, float v, uint8_t channel) const;
    float SampleHeightRatio(float u, float v, uint8_t channel, float minimum) const;
    uint32_t GetSampleCount(uint8_t channel) const { return m_channels[channel].sampleCount; }
    void GetSample(uint32_t index, uint8_t channel, float* u, float* v) const;
    void GetSampleRaw(uint32_t index, uint8_t channel, uint8_t* x, uint8_t* y) const;

    int32_t GetVersion() const { return m_version; }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    uint8_t GetChannelCount() const { return m_channelCount; }
    const slCloudDensityChannel& GetChannel(uint8_t channel) const { return m_channels[channel]; }
    bool IsLoaded() const { return !m_image.IsNull(); }

    // Checks a resolved record against its image's object area [begin, end): channel count, the
    // counts against the size, every array inside the area.
    static bool Validate(const slCloudDensityMap* map, const uint8_t* begin, const uint8_t* end);

private:
    void BuildSampleTable(uint8_t channel);

    int32_t m_version;
    crRelPtr<uint8_t> m_image;
    uint32_t m_width;
    uint32_t m_height;
    slCloudDensityChannel m_channels[slCloudDensityMap_MaxChannels];
    uint8_t m_channelCount;
    uint8_t m_padding[3];
};
static_assert(sizeof(slCloudDensityMap) == slCloudDensityMap_RecordSize, "the density map's image layout");

// minimum + density^4 x (1 - minimum).
float slCloudDensityMap_HeightRatioFromDensity(float density, float minimum);
