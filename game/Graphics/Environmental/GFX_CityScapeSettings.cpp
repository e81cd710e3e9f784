/*
 * Describes the cityscape records to the database, so that their fields can be read and edited by
 * name, and answers lookups by structure category. Edits to the LOD distances, or to the list that
 * holds them, pass through one notification function. It filters out echoes and then calls a
 * single installed hook, which is the only state kept here. The records themselves do not know who
 * applies the distances.
 */
#include "Graphics/Environmental/GFX_CityScapeSettings.h"

#include "Database/DB_AttributeType.h"
#include "Database/DB_Registration.h"

namespace
{
// Shared by the whole program: setting a hook replaces the former one, and null removes it.
void (*s_reapplyHook)() = nullptr;

// Indexed by the enumeration's value, so the order must match both the enumeration and the
// registered names below: 5 gives "Invulnerable".
const char* const kCategoryNames[] = {"LargeBuildings", "MediumBuildings", "SmallBuildings", "Trees",
                                      "Rocks",          "Invulnerable",    "Ruins"};
} // namespace

DB_REGISTER_ENUM(gfxCityscapeStructureCategory, "LargeBuildings", "MediumBuildings", "SmallBuildings", "Trees",
                 "Rocks", "Invulnerable", "Ruins")

DB_REGISTER_CLASS(gfxCityscapeStructure, dbNamedObject)
{
    DB_ATTRIBUTE(StructureCategory);
    DB_ATTRIBUTE(LoadImpostorDamageTextures);
}

DB_REGISTER_CLASS(gfxCityscapeStructureCategories, dbNamedObject)
{
    DB_ATTRIBUTE(LargeBuildings);
    DB_ATTRIBUTE(MediumBuildings);
    DB_ATTRIBUTE(SmallBuildings);
    DB_ATTRIBUTE(Trees);
    DB_ATTRIBUTE(Rocks);
}

DB_REGISTER_CLASS(gfxCityscapeMemSettings, dbNamedObject)
{
    DB_ATTRIBUTE(ScratchPadSizeMB);
    DB_ATTRIBUTE(VertexBufferCount);
}

DB_REGISTER_STRUCT(gfxCityscapeStructureLODSettings)
{
    DB_ATTRIBUTE_NOTIFY(LOD1Distance, &gfxCityScape_ReapplyLODSettings);
    DB_ATTRIBUTE_NOTIFY(LOD2Distance, &gfxCityScape_ReapplyLODSettings);
    DB_ATTRIBUTE_NOTIFY(LOD3Distance, &gfxCityScape_ReapplyLODSettings);
    DB_ATTRIBUTE_NOTIFY(LOD4Distance, &gfxCityScape_ReapplyLODSettings);
    DB_ATTRIBUTE(StructureCategory);
}

DB_REGISTER_CLASS(gfxCityscapeLODSettings, dbNamedObject)
{
    DB_ATTRIBUTE_NOTIFY(StructureSettings, &gfxCityScape_ReapplyLODSettings);
}

#define GFX_CITYSCAPE_TYPE(T)                                                                                          \
    dbObjectType* T::GetStaticObjectType() { return dbClassTypeCache<T>::Get(); }
GFX_CITYSCAPE_TYPE(gfxCityscapeStructure)
GFX_CITYSCAPE_TYPE(gfxCityscapeStructureCategories)
GFX_CITYSCAPE_TYPE(gfxCityscapeMemSettings)
GFX_CITYSCAPE_TYPE(gfxCityscapeLODSettings)
#undef GFX_CITYSCAPE_TYPE

const char* gfxCityscapeStructureCategory_GetName(int32_t category)
{
    // The count is cast to a signed type so that a negative category fails the test instead of
    // turning into a large index.
    return category >= 0 && category < int32_t(sizeof(kCategoryNames) / sizeof(kCategoryNames[0]))
               ? kCategoryNames[category]
               : "";
}

const gfxCityscapeStructureLODSettings*
gfxCityscapeLODSettings::FindCategory(gfxCityscapeStructureCategory category) const
{
    // With two elements of one category the earlier one wins. The result points into
    // StructureSettings, so it must not be kept across a change of that list.
    for (uint32_t i = 0; i < StructureSettings.size(); ++i)
        if (StructureSettings[i].StructureCategory == category)
            return &StructureSettings[i];
    return nullptr;
}

void gfxCityScape_ReapplyLODSettings(const dbAttributeChangeInfo* info)
{
    // An edit inside an element is echoed by the element itself (an object attribute, without a
    // list context): the distances have reported it already and the category reports nothing.
    if (info != nullptr && info->attributeType != nullptr && info->context == nullptr &&
        info->attributeType->GetKind() == dbAttributeKind_Object)
        return;
    if (s_reapplyHook != nullptr)
        s_reapplyHook();
}

void gfxCityScape_SetReapplyLODSettingsHook(void (*hook)()) { s_reapplyHook = hook; }
