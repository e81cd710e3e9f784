// The per-terrain tuning record kept in the object database under "global/terrains/": streaming
// budgets, clipmap sizes and the hi-res collision streaming around the camera. Read once when a
// terrain loads.
#pragma once

#include "Database/DB_NamedObject.h"
#include "Database/DB_Registration.h"

#include <cstdint>

class slTerrainConfig : public dbNamedObject
{
    DB_DECLARE_CLASS(slTerrainConfig);

public:
    static constexpr uint32_t ClipmapLevels = 4;

    // Sizes in bytes (the record holds mebibytes), truncated.
    uint32_t GetGeoGroupStreamableBlockSize() const { return MebibytesToBytes(GeoGroupStreamableBlockSize); }
    uint32_t GetGeoGroupStreamableBlockCount() const { return GeoGroupStreamableBlockCount; }
    uint32_t GetGeoGroupActiveStreamableBlockCount() const { return GeoGroupActiveStreamableBlockCount; }
    uint32_t GetSplatGroupStreamableBlockSize() const { return MebibytesToBytes(SplatGroupStreamableBlockSize); }
    uint32_t GetSplatGroupStreamableBlockCount() const { return SplatGroupStreamableBlockCount; }
    uint32_t GetSplatGroupActiveStreamableBlockCount() const { return SplatGroupActiveStreamableBlockCount; }
    // The stack always has four levels, whatever the record says.
    uint32_t GetClipmapStackSize() const { return ClipmapLevels; }
    uint32_t GetClipmapTextureResolution() const { return ClipmapTextureResolution; }
    float GetClipmapStartingTexelsPerMetre() const { return ClipmapStartingTexelsPerMetre; }
    uint32_t GetClipmapStartingTexels() const;
    uint32_t GetHiResPresplatSlotCount() const { return HiResPresplatSlotCount; }
    uint32_t GetHiResCollisionBlockSize() const { return MebibytesToBytes(HiResCollisionBlockSize); }
    uint32_t GetHiResCollisionBlockCount() const { return HiResCollisionBlockCount; }
    uint32_t GetTileFromCamCenter() const { return TileFromCamCenter; }
    float GetFocusTileDistance() const { return FocusTileDistance; }
    uint32_t GetTileFromFocusTile() const { return TileFromFocusTile; }

    // Database keys, in registration order.
    float GeoGroupStreamableBlockSize = 1.1f;
    uint32_t GeoGroupStreamableBlockCount = 9;
    uint32_t GeoGroupActiveStreamableBlockCount = 2;
    float SplatGroupStreamableBlockSize = 1.5f;
    uint32_t SplatGroupStreamableBlockCount = 2;
    uint32_t SplatGroupActiveStreamableBlockCount = 1;
    uint32_t ClipmapStackSize = 4;
    uint32_t ClipmapTextureResolution = 1024;
    float ClipmapStartingTexelsPerMetre = 1.0f;
    uint32_t HiResPresplatSlotCount = 6;
    float HiResCollisionBlockSize = 0.2f;
    uint32_t HiResCollisionBlockCount = 6;
    uint32_t TileFromCamCenter = 1;
    float FocusTileDistance = 700.0f;
    uint32_t TileFromFocusTile = 1;

private:
    static uint32_t MebibytesToBytes(float mebibytes);
};

// The folder the records live in.
extern const char* const slTerrainConfig_Folder;

// The record of a terrain: "<name>_w32", then "<name>", then "default"; when none exists a
// "default" record is made, added to the folder and returned (with a warning). Null, with a fatal
// message, when there is no object manager or no terrains folder.
slTerrainConfig* slTerrainConfig_Find(const char* name);

// The name suffix of a platform's records: 1 and 2 "_w32", 3 "_360", 4 "_ps3", else "_unknown".
const char* GetPlatformExtension(int32_t platform);
