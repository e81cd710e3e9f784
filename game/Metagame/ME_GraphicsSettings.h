#pragma once
// The player's display settings, read from "GraphicsSettings.ini" at start-up: lines of
// "Key=Value"; absent keys and unreadable values keep their defaults.

#include <cstddef>
#include <cstdint>

class meGraphicsSettings
{
public:
    // Creates the settings (a second creation is fatal) and reads the file; Destroy deletes them.
    static meGraphicsSettings* Create();
    static void Destroy();
    static meGraphicsSettings* Get() { return s_instance; }

    // Reads "Key=Value" lines over the current values; the number of values taken.
    int Parse(const char* text, size_t length);
    // The anti-aliasing mode of the super-sample quality (0, 1, 2 give 0, 3, 4; others 0).
    int32_t GetAntiAliasingMode() const;

    uint16_t width = 1280;
    uint16_t height = 720;
    bool fullScreen = false;
    int32_t SuperSampleQuality = 0;
    int32_t ReflectionsQuality = 0;
    int32_t PlanesShadowsQuality = 0;
    int32_t CityScapeShadowsQuality = 0;
    int32_t LandmarksShadowsQuality = 0;
    int32_t TerrainShadowsQuality = 0;

private:
    static inline meGraphicsSettings* s_instance = nullptr;
};
