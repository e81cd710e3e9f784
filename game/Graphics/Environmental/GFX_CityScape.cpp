#include "Graphics/Environmental/GFX_CityScape.h"

#include <cstdio>

#include "Cityscape/SL_CityScapeManager.h"
#include "Cityscape/SL_CityScapeModelLibrary.h"
#include "Cityscape/SL_CityScapeRenderBin.h"
#include "Cityscape/SL_CityScapeStructureLibrary.h"
#include "Core/CO_GameMemoryPools.h"
#include "FileIO/FI_CachedFile.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_Wad.h"
#include "Graphics/Environmental/GFX_LevelCityScape.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_VertexBuffer.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "UTL_XmlElement.h"

gfxCityScape::gfxCityScape() : m_engineCityScape(new slCityScape()) {}

gfxCityScape::~gfxCityScape()
{
    // A load still under way finishes first (the WAD's buffers and the chunks' requests).
    while (ProcessCityWad() || UpdateLoading())
    {
        fiSystem_Update();
        syThread_Yield();
    }
    if (gfxEnvironment_GetCityScape() == m_engineCityScape)
        gfxEnvironment_SetCityScape(nullptr);
    m_engineCityScape->ReleaseCells();
    // Whatever the load made goes, also after a failed model library.
    slCityScapeManager::DestroyInstance();
    if (m_binsStarted)
        slCityScapeRenderBins_Shutdown();
    if (m_instanceVertexBuffers != nullptr)
        pmVertexBufferPool_Destroy(m_instanceVertexBuffers);
    delete m_engineCityScape;
}

void gfxCityScape::StartLoad(const char* cityName, int32_t poolType)
{
    m_cityName = crString(cityName != nullptr ? cityName : "");
    std::snprintf(m_wadPath, sizeof(m_wadPath), "cityscape/cities/%s.wad.w32", m_cityName.c_str());
    coMemoryPools::PushPool(poolType);
    fiCachedFile_Request(m_wadPath, 0);
    coMemoryPools::PopPool(poolType);
    m_state = State_WadRequested;
}

bool gfxCityScape::ProcessCityWad()
{
    if (m_state != State_WadRequested)
        return false;
    const int32_t status = fiCachedFile_GetStatus(m_wadPath);
    if (status == 0)
        return true;
    char wadName[260];
    std::snprintf(wadName, sizeof(wadName), "cityscape/cities/%s", m_cityName.c_str());
    if (status < 0 || fiOpenWad(wadName, false) == 0)
    {
        crLog_Error("IO Error reading city wad %s", m_cityName.c_str());
        fiCachedFile_Release(m_wadPath);
        m_state = State_Failed;
        return false;
    }
    SetupMemory();

    char name[260];
    const int32_t previousXmlPool = utlXml_TemporaryPool;
    utlXml_TemporaryPool = mem_GetCurrentPool();
    std::snprintf(name, sizeof(name), "%s.cml.w32", m_cityName.c_str());
    slCityScapeModelManager::GetInstance()->LoadLibrary(name);
    std::snprintf(name, sizeof(name), "%s.mcsl", m_cityName.c_str());
    slCityScapeStructureManager::GetInstance()->LoadLibrary(name);
    m_engineCityScape->LoadPlacements("placements.csp");
    utlXml_TemporaryPool = previousXmlPool;

    fiCloseWad();
    fiCachedFile_Release(m_wadPath);
    gfxEnvironment_SetCityScape(m_engineCityScape);
    m_state = State_ModelsLoading;
    return false;
}

bool gfxCityScape::UpdateLoading()
{
    if (m_state != State_ModelsLoading)
        return false;
    slCityScapeModelManager* models = slCityScapeModelManager::GetInstance();
    models->Update();
    switch (models->GetLoadState())
    {
    case slCityScapeModelLibrary::State_Loading:
        return true;
    case slCityScapeModelLibrary::State_Failed:
        m_state = State_Failed;
        return false;
    default:
        slCityScapeStructureManager::GetInstance()->BindAllRenderBins();
        slCityScapeRenderBins_Sort(slCityScapeRenderBins_DefaultLess);
        m_state = State_Ready;
        return false;
    }
}

void gfxCityScape::SetupMemory()
{
    slCityScapeRenderBinSettings settings;
    settings.allocationSize = BinMemoryBytes;
    slCityScapeRenderBins_Startup(settings);
    m_binsStarted = true;
    m_instanceVertexBuffers = pmVertexBufferPool_Create(int32_t(20 * InstancesPerBuffer), VertexBufferCount);
    slCityScapeManager::CreateInstance(m_instanceVertexBuffers, MaxCollisionResults, false, false);
}
