/*
 * Loads shaders by name from folders that are registered for a short time as file-manager path
 * slots, and keeps them for lookup by type until they are released. Start-up loading fills two
 * types; global loading then walks the database folder "global/shaders" and its direct
 * sub-folders, replacing a type's shader or adding to the untyped list. Global loading ends by
 * installing a load hook, so the start-up shaders have to be loaded before it. Releasing removes
 * that hook and gives back the shaders of both containers. The second half registers a fixed table
 * of shader constant names and keeps their ids under the same indices.
 */
#include "GFX_SimpleShaderManager.h"

#include <cstdio>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "SF_FilenameArchive.h"
#include "Tracing/CR_Log.h"

namespace
{
// Refuses every shader that is not loaded yet (the library asks only for those).
char* NonGlobalShaderGuard(const char* name, const char*, size_t*)
{
    crLog_Fatal("Tried to load a non-global shader ( %s )", name);
    return nullptr;
}

// The returned slot serves as load root and is later handed to sfFileManager_ReleasePath, so every
// call here needs a matching release by its caller.
int32_t AddPathSlot(const char* path)
{
    return sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), path);
}
}  // namespace

gfxSimpleShaderManager::gfxSimpleShaderManager() = default;

gfxSimpleShaderManager::~gfxSimpleShaderManager() = default;

void gfxSimpleShaderManager::LoadStartupShaders()
{
    // The slot has to be the load root before the first load and stay registered until the last
    // one, because the shaders are asked for by bare name.
    const int32_t slot = AddPathSlot("startup/shaders");
    pmShader_SetLoadRoot(slot);
    m_shadersByType[gfxSimpleShader_Default] = pmShader_Load("default");
    m_shadersByType[gfxSimpleShader_Im2D_PCT] = pmShader_Load("PM_Im2DPCT");
    sfFileManager_ReleasePath(slot);
}

pmShader* gfxSimpleShaderManager::GetShader(gfxSimpleShaderType type)
{
    // The map's operator[] adds a null entry for a type that has none yet. A lookup can therefore
    // grow the map, which is why ReleaseShaders tests each pointer.
    return m_shadersByType[type];
}

// Relies on the caller having set the load root to the directory that matches the folder, since a
// definition supplies just the shader's name. Objects of another type are logged and skipped, and
// the rest of the folder still loads.
void gfxSimpleShaderManager::LoadFolderObjects(dbFolder* folder)
{
    const uint32_t count = folder->GetObjectCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        dbNamedObject* object = folder->GetObjectAt(i);
        dbObjectType* definitionType = gfxShaderDefinition::GetStaticObjectType();
        // The type test has to pass before the static_cast below, which checks nothing at run
        // time.
        if (object == nullptr || definitionType == nullptr || object->GetObjectType() == nullptr ||
            !object->GetObjectType()->IsA(definitionType))
        {
            crLog_Warning("gfxSimpleShaderManager::LoadGlobalShaders - \"%s\" is not a shader definition\n",
                          object != nullptr ? object->GetName() : "");
            continue;
        }
        const gfxShaderDefinition* definition = static_cast<const gfxShaderDefinition*>(object);
        pmShader* shader = pmShader_Load(definition->GetName());
        if (shader == nullptr)
            crLog_Fatal("Failed to load global shader %s", definition->GetName());
        // gfxSimpleShader_Undefined doubles as the upper bound: a type equal to it, above it or
        // below zero is no valid key, so the shader goes to the untyped list and is reached by
        // index instead.
        if (definition->ShaderType == gfxSimpleShader_Undefined || definition->ShaderType < 0 ||
            definition->ShaderType > gfxSimpleShader_Undefined)
        {
            m_untypedShaders.push_back(shader);
            continue;
        }
        // The shader held before for this type gives back its reference.
        pmShader*& held = m_shadersByType[definition->ShaderType];
        // A global definition of type gfxSimpleShader_Default, for instance, takes the place of
        // the start-up shader "default". The new pointer is stored before the old one is
        // destroyed, so the map does not hold a destroyed shader.
        pmShader* replaced = held;
        held = shader;
        if (replaced != nullptr)
            pmShader_Destroy(replaced);
    }
}

void gfxSimpleShaderManager::LoadGlobalShaders()
{
    const int32_t rootSlot = AddPathSlot("gdata/shaders");
    pmShader_SetLoadRoot(rootSlot);
    dbObjectManager* objects = dbObjectManager::Instance();
    dbFolder* folder = objects != nullptr ? objects->FindObject("global/shaders") : nullptr;
    if (folder != nullptr)
    {
        LoadFolderObjects(folder);
        // Sub-folders one level deep (fx) are read from the folder of their own name.
        const uint32_t subCount = folder->GetSubFolderCount();
        for (uint32_t i = 0; i < subCount; ++i)
        {
            dbFolder* sub = folder->GetSubFolderAt(i);
            char path[256];
            // A sub-folder named "fx" gives "gdata/shaders/fx". snprintf cuts a longer path at 255
            // characters and still terminates it.
            std::snprintf(path, sizeof(path), "gdata/shaders/%s", sub->GetName());
            const int32_t subSlot = AddPathSlot(path);
            pmShader_SetLoadRoot(subSlot);
            LoadFolderObjects(sub);
            sfFileManager_ReleasePath(subSlot);
        }
    }
    else
        crLog_Warning("gfxSimpleShaderManager::LoadGlobalShaders - there is no folder \"global/shaders\"\n");
    // Comes after the last folder, because the loads above would otherwise run into the guard
    // themselves. It is also installed when the database folder was not found.
    InstallLoadGuard();
    sfFileManager_ReleasePath(rootSlot);
}

void gfxSimpleShaderManager::InstallLoadGuard()
{
    pmShader_SetLoadHook(NonGlobalShaderGuard);
}

// Empties both containers, so a second call finds nothing to destroy and the start-up shaders can
// be loaded afresh afterwards. A load hook other than this file's guard is left in place.
void gfxSimpleShaderManager::ReleaseShaders()
{
    // The guard keeps the loaded set fixed while it lives; without it a later display
    // could not load its start-up shaders.
    if (pmShader_GetLoadHook() == NonGlobalShaderGuard)
        pmShader_SetLoadHook(nullptr);
    for (auto& [type, shader] : m_shadersByType)
        if (shader != nullptr)
            pmShader_Destroy(shader);
    m_shadersByType.clear();
    for (pmShader* shader : m_untypedShaders)
        if (shader != nullptr)
            pmShader_Destroy(shader);
    // Swapping with an empty temporary frees the vector's storage as well, which clear() would not
    // do.
    std::vector<pmShader*>().swap(m_untypedShaders);
}

// ---------------------------------------------------------------------------

namespace
{
// The position in this table is the index used by GetId and GetSymbolName. Inserting or reordering
// a name shifts the ids that renderers read by number, and the constructor's indices 0 and 42 have
// to move with it.
const char* const k_globalSymbols[gfxShaderGlobals::Count] = {
    "g_tarnwing2AmbientBoost", "g_contrast", "g_contrastCenter", "g_brightness", "g_pmFogRange", "g_pmFogColor",
    "m_pmFogMapOffsets", "g_pmParticleTilt", "m_pmReflectionTexture", "g_pmAmbientColor", "g_pmAmbientColor2",
    "g_pmLightSpecular0", "g_pmLightColor0", "m_pmMood", "m_pmMoodDiffuseAmount", "m_pmMoodSpecularAmount",
    "g_pmPointLightPos0_viewSpace", "g_pmPointLightSpecular0", "g_pmPointLightColor0", "g_pmPointLightRadius0",
    "g_pmPointLightPos1_viewSpace", "g_pmPointLightSpecular1", "g_pmPointLightColor1", "g_pmPointLightRadius1",
    "g_pmLightDirection_ViewSpace", "g_tarnwing2Reflectivity", "m_NdotLpow", "m_AmbiFillFactor", "g_ShadowPerc",
    "m_ShadowColor", "g_damageSpotPos0_ViewSpace", "g_damageSpotPos1_ViewSpace", "g_damageSpotParams",
    "g_damageSpotHole", "g_damageBias", "g_desaturation", "g_lowLightColor", "g_lowLightAlpha", "g_midLightColor",
    "g_midLightAlpha", "g_highLightColor", "g_highLightAlpha", "g_CityscapeParams", "g_selfShadowPuffDistance",
    "g_impostorColorFactor"};
}  // namespace

gfxShaderGlobals::gfxShaderGlobals()
{
    for (int32_t i = 0; i <= 42; ++i)
        m_ids[i] = pmShaderSymbols_GetId(k_globalSymbols[i]);
    // Two constants get a starting value here: index 0, g_tarnwing2AmbientBoost, and index 42,
    // g_CityscapeParams. Indices 43 and 44 are registered after that, which completes the 45 ids.
    pmShaderSymbolId_SetFloat(m_ids[0], 0.0f);
    pmShaderSymbolId_SetVector4D(m_ids[42], 0.0f, 0.0f, 0.0f, 0.0f);
    m_ids[43] = pmShaderSymbols_GetId(k_globalSymbols[43]);
    m_ids[44] = pmShaderSymbols_GetId(k_globalSymbols[44]);
}

const char* gfxShaderGlobals::GetSymbolName(int32_t index)
{
    // Index 44 gives the last name, while -1 and 45 give null. GetId has no such range test, so
    // its callers must stay within 0 to 44.
    return index >= 0 && index < Count ? k_globalSymbols[index] : nullptr;
}
