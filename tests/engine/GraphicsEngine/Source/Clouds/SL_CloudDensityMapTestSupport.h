#pragma once
// Density maps built in code for the cloud tests: images of a uniform value, blobs, single
// pixels; and a properties record of the database type.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Database/DB_ObjectType.h"
#include "../../../Files/Source/SF_TestSupport.h"
#include "TW_TestSupport.h"
#include "Database/DB_TypeManager.h"
#include "SL_CloudDensityMap.h"
#include "SL_CloudGenerationProperties.h"

struct twDensityImage
{
    uint32_t width;
    uint32_t height;
    std::vector<uint8_t> pixels;

    twDensityImage(uint32_t w, uint32_t h, uint8_t value = 0) : width(w), height(h), pixels(size_t(w) * h, value) {}
    uint8_t& At(uint32_t x, uint32_t y) { return pixels[size_t(y) * width + x]; }
    // Adds a round blob of peak value at (cx, cy) with the radius in pixels.
    twDensityImage& Blob(float cx, float cy, float radius, float peak)
    {
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                const float d = std::sqrt((float(x) - cx) * (float(x) - cx) + (float(y) - cy) * (float(y) - cy));
                const float v = d < radius ? peak * (1.0f - d / radius) : 0.0f;
                At(x, y) = uint8_t(std::min(255.0f, float(At(x, y)) + v));
            }
        return *this;
    }
};

inline slCloudDensityMap* twBuildDensityMap(const std::vector<twDensityImage>& images)
{
    std::vector<const uint8_t*> pointers;
    for (const twDensityImage& image : images)
        pointers.push_back(image.pixels.data());
    return slCloudDensityMap::Build(pointers.data(), uint32_t(pointers.size()), images.front().width,
                                    images.front().height);
}

struct twCloudProperties
{
    twCloudProperties()
    {
        record = dynamic_cast<slCloudGenerationProperties*>(
            dbTypeManager::Instance()->CreateObject("slCloudGenerationProperties", "props"));
    }
    ~twCloudProperties()
    {
        if (record != nullptr)
            record->GetObjectType()->DestroyInstance(record, false);
    }
    twCloudProperties(const twCloudProperties&) = delete;
    twCloudProperties& operator=(const twCloudProperties&) = delete;
    slCloudGenerationProperties* operator->() const { return record; }
    slCloudGenerationProperties& operator*() const { return *record; }
    slCloudGenerationProperties* record;
};

// A running engine file system over a fresh temporary folder (also the working directory).
using twCloudFiles = sfTestFiles;

// Saves "cloudscape/<name>.cdm.w32" in the files' folder: a 256 x 256 map of one round blob in the
// middle (radius 90, peak 250), the sky a changed generation record rebuilds from.
inline bool twSaveBlobSky(const twCloudFiles& files, const std::string& name)
{
    std::filesystem::create_directories(files.Path("cloudscape"));
    twDensityImage image(256, 256, 0);
    image.Blob(128, 128, 90, 250);
    slCloudDensityMap* map = twBuildDensityMap({image});
    const bool saved = map->Save(files.Path("cloudscape/" + name + ".cdm.w32").c_str(), 1);
    slCloudDensityMap::Release(map);
    return saved;
}
