#pragma once
// The player's display and quality settings: read at start-up from "GraphicsSettings.ini" in
// $XDG_CONFIG_HOME/Tarnwing2 (a header line and 33 lines of "key","value"); when the file is
// missing, unreadable or incomplete, the defaults fitted to the video memory are written back.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Metagame/ME_SettingsFile.h"

class meGraphicsSettings
{
public:
    // Number of keys in the file.
    static constexpr uint32_t kKeyCount = 33;
    // Longest line the reader takes; a longer one is skipped (its key counts as missing).
    static constexpr size_t kMaxLineLength = meSettingsFile::kMaxLineLength;
    // Largest file the reader takes.
    static constexpr size_t kMaxFileBytes = meSettingsFile::kMaxFileBytes;

    // Creates the settings (a second creation is fatal) and runs LoadOrCreate with the device's
    // video memory in bytes (0 or less when unknown); Destroy deletes them.
    static meGraphicsSettings* Create(int64_t videoMemory = 0);
    static void Destroy();
    static meGraphicsSettings* Get() { return s_instance; }

    // Read; when it fails, SetDefaults and Write.
    void LoadOrCreate(int64_t videoMemory);
    // Reads the file; true only when all 33 keys hold a value in range.
    bool Read();
    // Writes the header and the 33 lines atomically (temporary file, fsync, rename); false with
    // a logged error when it could not.
    bool Write() const;
    // Reads the file's text over the current values; true when all 33 keys were taken.
    bool ReadText(const char* text, size_t length);
    // The file's text for the current values.
    std::string WriteText() const;
    // "$XDG_CONFIG_HOME/Tarnwing2/GraphicsSettings.ini" ($HOME/.config when unset); empty when
    // neither is set.
    static std::string GetFilePath();

    // The screen size as "<width>x<height>", and a new one from such a text (320x200 to
    // 16384x16384) written to the file for the next start; false, with the settings and the file
    // unchanged, for a text that is no size or a file that could not be written.
    std::string GetResolutionText() const;
    bool SetResolution(const char* size);

    // The table's defaults, fitted to the budget of the video memory.
    void SetDefaults(int64_t videoMemory);
    // M - M/10 - 10 MiB, with 512 MiB for M <= 0.
    static int64_t GetBudget(int64_t videoMemory);
    // Bytes the settings need, by the estimate's fixed costs.
    int64_t EstimateVideoMemory() const;
    // The resolution's cost: 0 below a 640x480 surface of 4 bytes a pixel.
    static int64_t ResolutionCost(uint16_t width, uint16_t height);
    // Drops shadows, terrain textures, mip levels and detail in turn until the estimate fits.
    void FitToVideoMemory(int64_t budget);

    // The four shadow switches are all off.
    bool ShadowsDisabled() const;
    // The anti-aliasing type of the super-sample quality (0, 1, 2 give 0, 3, 4; others 0).
    int32_t GetAntiAliasType() const;

    uint16_t screenWidth = 1280;
    uint16_t screenHeight = 720;
    uint8_t fullScreen = 0;
    uint8_t lightingQuality = 1;
    uint8_t postProcessingQuality = 1;
    uint8_t cityScapeShadowsQuality = 1;
    uint8_t landmarksShadowsQuality = 1;
    uint8_t terrainShadowsQuality = 1;
    uint8_t planesShadowsQuality = 1;
    uint8_t reflectionsQuality = 1;
    uint8_t landmarksDetail = 1;
    uint8_t planesDetail = 1;
    uint8_t littlePeopleDetail = 1;
    uint8_t cityscapeLODDistance = 1;
    uint8_t monoChromeQuality = 1;
    uint8_t inverseQuality = 1;
    uint8_t vBlurQuality = 1;
    uint8_t hBlurQuality = 1;
    uint8_t brightPassQuality = 1;
    uint8_t combineQuality = 1;
    uint8_t downScaleQuality = 1;
    uint8_t upScaleQuality = 1;
    uint8_t rBlurQuality = 1;
    uint8_t depthOfFieldQuality = 1;
    uint8_t vignettingQuality = 1;
    uint8_t glareQuality = 1;
    uint8_t bloomQuality = 1;
    uint8_t terrainTexturesQuality = 1;
    uint8_t superSampleQuality = 0;
    uint32_t planeTexturesDroppedMipMaps = 0;
    uint32_t landmarkTexturesDroppedMipMaps = 0;
    uint32_t cityscapeTexturesDroppedMipMaps = 0;
    uint32_t vehicleTexturesDroppedMipMaps = 0;

private:
    static inline meGraphicsSettings* s_instance = nullptr;
};
