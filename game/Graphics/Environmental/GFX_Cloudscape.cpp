#include "GFX_Cloudscape.h"

#include "Clouds/SL_CloudGenerationProperties.h"
#include "Clouds/SL_CloudImpostors.h"
#include "Clouds/SL_CloudManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "FileIO/FI_FileSystem.h"
#include "PM_TexturePack.h"
#include "SL_StreamingManager.h"
#include "Tracing/CR_Log.h"

namespace
{
// The cloudscape keeps the record's edits from rebuilding the clouds under it.
void CloudscapeIgnoreChange(slCloudGenerationProperties*) {}
}  // namespace

gfxCloudscape::gfxCloudscape() : m_textures(new slTexturePackGroup("cloudscape/textures/%s.texpack.w32.chunk")) {}

gfxCloudscape::~gfxCloudscape()
{
    if (m_texturesBound)
        slClouds_ReleaseTextures();
    delete m_textures;
}

slCloudGenerationProperties* gfxCloudscape::FindProperties(const char* mission)
{
    // The folder by its path, the record by its name: a mission name may hold a dot.
    dbObjectManager* manager = dbObjectManager::GetInstance();
    dbFolder* root = manager != nullptr ? manager->GetRootFolder() : nullptr;
    const std::string path = std::string("global/missions/") + (mission != nullptr ? mission : "");
    dbFolder* folder = root != nullptr ? root->FindFolder(path.c_str()) : nullptr;
    auto* properties = folder != nullptr ? dynamic_cast<slCloudGenerationProperties*>(
                                               folder->FindObject("cloudscapeGenerationProperties"))
                                         : nullptr;
    return properties != nullptr && properties->HasDensityMap() ? properties : nullptr;
}

bool gfxCloudscape::StartMission(const char* mission)
{
    m_ready = false;
    slCloudGenerationProperties* properties = FindProperties(mission);
    if (properties == nullptr)
        return false;
    properties->SetChangeHandler(&CloudscapeIgnoreChange);
    const int32_t megabytes = properties->ImpostorsMemorySizeInMB;
    slCloudImpostors_SetMemoryBudgetMB(uint32_t(megabytes > 0 ? megabytes : 0));
    // A valid record names the gradient, even an empty name.
    m_gradientName = properties->GradientTextureName.c_str();
    if (!m_gradientName.empty())
        m_textures->Request(m_gradientName.c_str());
    m_textures->Request("cloudtexturepage");
    m_texturesBound = false;
    m_ready = true;
    return true;
}

bool gfxCloudscape::IsLoading()
{
    if (!m_ready || m_texturesBound)
        return false;
    // The packs arrive only while the file system and the texture packs are pumped (the load
    // loop does not always do it).
    if (fiSystem_IsStarted())
        fiSystem_Update();
    pmTexturePack_UpdateAll();
    if (!m_textures->IsLoaded())
        return true;
    slClouds_LoadTextures(m_textures, m_gradientName.c_str());
    m_texturesBound = true;
    const slCloudsModuleState& clouds = slClouds_GetModuleState();
    if (clouds.gradientTexture[0] != nullptr && clouds.splatsTexture[0] != nullptr)
        crLog_Info("gfxCloudscape - the cloud gradient \"%s\" and splat page are in\n", m_gradientName.c_str());
    return false;
}
