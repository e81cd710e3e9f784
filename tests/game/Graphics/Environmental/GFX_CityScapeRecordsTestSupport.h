#pragma once
// The city's records a level needs, made in the object database for tests that load a city:
// "global/cityscape/default" (memory), "StructureHealth", "lods/default" with every category and,
// when asked, the demo's two structures.

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Graphics/Environmental/GFX_CityScapeSettings.h"

template <class T>
T* gfxCityTest_Make(const char* folder, const char* name)
{
    dbTypeManager* types = dbTypeManager::Instance();
    T* object = static_cast<T*>(types->CreateObject(T::GetStaticObjectType()->GetTypeName(), name));
    dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(folder)->AddObject(object, false);
    return object;
}

// The distances of every category: 100 x (1, 2, 4, 8) x (category + 1); the demo's data
// distances for its two structures' categories when asked.
inline gfxCityscapeLODSettings* gfxCityTest_AddLods(const char* name, bool demoDistances = false)
{
    auto* lods = gfxCityTest_Make<gfxCityscapeLODSettings>("global/cityscape/lods", name);
    for (int32_t c = 0; c <= gfxCityscapeStructureCategory_Ruins; ++c)
    {
        gfxCityscapeStructureLODSettings element;
        const float k = 100.0f * float(c + 1);
        element.LOD1Distance = k;
        element.LOD2Distance = 2.0f * k;
        element.LOD3Distance = 4.0f * k;
        element.LOD4Distance = 8.0f * k;
        element.StructureCategory = gfxCityscapeStructureCategory(c);
        if (demoDistances && c == gfxCityscapeStructureCategory_LargeBuildings)
            element = {200.0f, 500.0f, 1200.0f, 6000.0f, element.StructureCategory};
        if (demoDistances && c == gfxCityscapeStructureCategory_MediumBuildings)
            element = {150.0f, 400.0f, 900.0f, 5000.0f, element.StructureCategory};
        lods->StructureSettings.push_back(element);
    }
    return lods;
}

inline void gfxCityTest_AddRecords(bool demoStructures, bool demoDistances = false)
{
    dbTypeManager* types = dbTypeManager::Instance();
    dbObjectManager* objects = dbObjectManager::Instance();
    types->SetObjectManager(objects);
    types->ResolveAll();
    objects->Clear();
    gfxCityTest_Make<gfxCityscapeMemSettings>("global/cityscape", "default");
    gfxCityTest_Make<gfxCityscapeStructureCategories>("global/cityscape", "StructureHealth");
    gfxCityTest_AddLods("default", demoDistances);
    if (demoStructures)
    {
        gfxCityTest_Make<gfxCityscapeStructure>("global/cityscape/structures", "house_a")->StructureCategory =
            gfxCityscapeStructureCategory_MediumBuildings;
        gfxCityTest_Make<gfxCityscapeStructure>("global/cityscape/structures", "tower_b")->StructureCategory =
            gfxCityscapeStructureCategory_LargeBuildings;
    }
}
