#pragma once
// The city's records in "global/cityscape": the memory record per city (and "default"), the
// structure records of "structures" (category and impostor damage textures), the health per
// category ("StructureHealth") and the LOD distances per category of "lods" ("default" and the
// per-city "default_<city>"). The per-stage look (gfxCityscapeSettings) lives with the stages.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"

enum gfxCityscapeStructureCategory : int32_t
{
    gfxCityscapeStructureCategory_LargeBuildings = 0,
    gfxCityscapeStructureCategory_MediumBuildings = 1,
    gfxCityscapeStructureCategory_SmallBuildings = 2,
    gfxCityscapeStructureCategory_Trees = 3,
    gfxCityscapeStructureCategory_Rocks = 4,
    gfxCityscapeStructureCategory_Invulnerable = 5,
    gfxCityscapeStructureCategory_Ruins = 6,
};

// The enumeration's registered name of a category; "" out of range.
const char* gfxCityscapeStructureCategory_GetName(int32_t category);

class gfxCityscapeStructure : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    gfxCityscapeStructureCategory StructureCategory = gfxCityscapeStructureCategory_Invulnerable;
    // False: the structure's impostors skip their damage textures.
    bool LoadImpostorDamageTextures = false;
};

// Total health of a structure by category; Invulnerable and Ruins have none (65535).
class gfxCityscapeStructureCategories : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    uint32_t LargeBuildings = 1000;
    uint32_t MediumBuildings = 500;
    uint32_t SmallBuildings = 200;
    uint32_t Trees = 20;
    uint32_t Rocks = 65535;
};

class gfxCityscapeMemSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    float ScratchPadSizeMB = 1.0f;
    uint32_t VertexBufferCount = 130;
};

// One category's four LOD distances (an element of gfxCityscapeLODSettings::StructureSettings).
struct gfxCityscapeStructureLODSettings
{
    float LOD1Distance = 300.0f;
    float LOD2Distance = 600.0f;
    float LOD3Distance = 1400.0f;
    float LOD4Distance = 4500.0f;
    gfxCityscapeStructureCategory StructureCategory = gfxCityscapeStructureCategory_Invulnerable;
};

class gfxCityscapeLODSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    dbVector<gfxCityscapeStructureLODSettings> StructureSettings;

    // The first element of that category, or null.
    const gfxCityscapeStructureLODSettings* FindCategory(gfxCityscapeStructureCategory category) const;
};

// The change notification of the four distances and of StructureSettings: runs the hook the
// level's cityscape installs (it re-applies the LOD distances); nothing without one.
struct dbAttributeChangeInfo;
void gfxCityScape_ReapplyLODSettings(const dbAttributeChangeInfo* info);
void gfxCityScape_SetReapplyLODSettingsHook(void (*hook)());
