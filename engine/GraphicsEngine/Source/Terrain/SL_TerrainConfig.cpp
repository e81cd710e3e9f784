// The "slTerrainConfig" database type and its look-up.
#include "SL_TerrainConfig.h"

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Tracing/CR_Log.h"

#include <cmath>
#include <string>

// Each attribute is bound by its member's name, so renaming a field also renames its database key,
// and existing records would no longer match it.
DB_REGISTER_CLASS(slTerrainConfig, dbNamedObject)
{
    DB_ATTRIBUTE(GeoGroupStreamableBlockSize);
    DB_ATTRIBUTE(GeoGroupStreamableBlockCount);
    DB_ATTRIBUTE(GeoGroupActiveStreamableBlockCount);
    DB_ATTRIBUTE(SplatGroupStreamableBlockSize);
    DB_ATTRIBUTE(SplatGroupStreamableBlockCount);
    DB_ATTRIBUTE(SplatGroupActiveStreamableBlockCount);
    DB_ATTRIBUTE(ClipmapStackSize);
    DB_ATTRIBUTE(ClipmapTextureResolution);
    DB_ATTRIBUTE(ClipmapStartingTexelsPerMetre);
    DB_ATTRIBUTE(HiResPresplatSlotCount);
    DB_ATTRIBUTE(HiResCollisionBlockSize);
    DB_ATTRIBUTE(HiResCollisionBlockCount);
    DB_ATTRIBUTE(TileFromCamCenter);
    DB_ATTRIBUTE(FocusTileDistance);
    DB_ATTRIBUTE(TileFromFocusTile);
}

const char* const slTerrainConfig_Folder = "global/terrains/";

namespace
{
// Truncates a non-negative product into 32 bits; NaN and negatives give 0.
uint32_t slTerrainConfig_Truncate(float value)
{
    // The negated test also catches NaN, for which any ordered comparison is false. Converting
    // NaN, or a value of -1 or below, to uint32_t is undefined.
    if (!(value > 0.0f))
        return 0;
    // 4294967296 is 2 to the power 32, the first value that no longer fits, so larger products and
    // infinity saturate instead of reaching the cast.
    if (value >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return uint32_t(value);
}
}  // namespace

uint32_t slTerrainConfig::MebibytesToBytes(float mebibytes)
{
    // Multiplying by 1024 twice only changes the float's exponent, so the fraction is lost in the
    // truncation alone: 1.5 gives 1572864 and 1.1 gives 1153433.
    return slTerrainConfig_Truncate(mebibytes * 1024.0f * 1024.0f);
}

uint32_t slTerrainConfig::GetClipmapStartingTexels() const
{
    return slTerrainConfig_Truncate(float(ClipmapTextureResolution) * ClipmapStartingTexelsPerMetre);
}

const char* GetPlatformExtension(int32_t platform)
{
    switch (platform)
    {
    case 1:
    case 2:
        return "_w32";
    case 3:
        return "_360";
    case 4:
        return "_ps3";
    default:
        crLog_Fatal("GetPlatformExtension has been passed an unhandled platform (%d).", platform);
        return "_unknown";
    }
}

slTerrainConfig* slTerrainConfig_Find(const char* name)
{
    dbObjectManager* manager = dbObjectManager::GetInstance();
    if (manager == nullptr)
    {
        crLog_Fatal("Unable to get dbObjectManager instance.");
        return nullptr;
    }
    dbFolder* folder = manager->FindObject(slTerrainConfig_Folder);
    if (folder == nullptr)
    {
        crLog_Fatal("Unable to find terrains folder: %s", slTerrainConfig_Folder);
        return nullptr;
    }
    const std::string terrain = name != nullptr ? name : "";
    // For "desert" this tries "desert_w32", "desert" and "default", in that order. The platform is
    // fixed at 1 here. A null name gives "_w32", an empty string and "default".
    const std::string candidates[] = {terrain + GetPlatformExtension(1), terrain, "default"};
    for (const std::string& candidate : candidates)
    {
        if (candidate.empty())
            continue;
        // An object of another type under the same name casts to null, so the search moves on to
        // the next candidate.
        if (auto* record = dynamic_cast<slTerrainConfig*>(folder->FindObject(candidate.c_str())))
            return record;
    }
    crLog_Warning("Unable to find terrain config '%s', creating default.", terrain.c_str());
    auto* record = new slTerrainConfig();
    // The record takes the last candidate's name, not the terrain's, so a later look-up that
    // reaches "default" can find it in the folder.
    record->SetName("default");
    folder->AddObject(record, false);
    return record;
}
