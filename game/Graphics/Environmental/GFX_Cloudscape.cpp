/*
 * Runs a mission's clouds from load to teardown: it streams the population and textures, hands
 * them to the cloud renderer and draws them each frame. StartMission finds the record and starts
 * the reads; Update, called per frame or through IsStreaming, then finishes them and carries out
 * requested unloads and reloads. A frame calls PrepareFrame, UpdateImpostors and Render in that
 * order, and the last two do nothing when the queue is empty. The population lives inside the
 * buffer it was read into, so both are dropped together and not while a read is in flight. The
 * live-edit method only sets a pending request, which Update serves later.
 */
#include "GFX_Cloudscape.h"

#include <thread>

#include "Clouds/SL_CloudGenerationProperties.h"
#include "Clouds/SL_CloudImpostors.h"
#include "Clouds/SL_CloudManager.h"
#include "Clouds/SL_Clouds.h"
#include "Clouds/SL_CloudsPopulation.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Database/DB_Folder.h"
#include "Database/DB_MethodType.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_Registration.h"
#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/GFX_AAManager.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_TexturePack.h"
#include "Particles/System/SL_ParticleRender.h"
#include "PM_Viewport.h"
#include "SL_SortedRenderPhase.h"
#include "SL_StreamingManager.h"
#include "Tracing/CR_Log.h"

namespace
{
const char* const k_gcReloadObjectName = "gfxCloudscapeCloudPopRTU";
// The clouds and impostors one frame queues at most.
constexpr uint32_t k_gcQueuedClouds = 1024;

// Cloud allocations go to the clouds pool.
class GcCloudsPool
{
public:
    // Push and pop are tied to the scope, so early returns restore the former pool too, and nested
    // scopes (Update calling Unload) unwind in order.
    GcCloudsPool() { coMemoryPools::PushPool(coMemoryPoolType_Clouds); }
    ~GcCloudsPool() { coMemoryPools::PopPool(coMemoryPoolType_Clouds); }
    GcCloudsPool(const GcCloudsPool&) = delete;
    GcCloudsPool& operator=(const GcCloudsPool&) = delete;
};

// The cloudscape keeps the record's edits from rebuilding the clouds under it.
void CloudscapeIgnoreChange(slCloudGenerationProperties*) {}

class gcReloadCloudPopMethod : public dbMethodType
{
public:
    // Declares one bool parameter; gfxCloudscape_ReloadCloudPop still checks count, kind and
    // pointer itself before reading it.
    gcReloadCloudPopMethod() : dbMethodType("ReloadCloudPop", 1) { SetParameterKinds(k_kinds); }
    bool Invoke(dbNamedObject*, const dbMethodArguments& arguments) const override
    {
        return gfxCloudscape_ReloadCloudPop(arguments);
    }

private:
    static constexpr int32_t k_kinds[1] = {dbAttributeKind_Bool};
};

dbFolder* GcRootFolder()
{
    dbObjectManager* manager = dbObjectManager::GetInstance();
    return manager != nullptr ? manager->GetRootFolder() : nullptr;
}

// The live-edit object of this cloudscape in the root folder, or null.
dbNamedObject* GcFindReloadObject()
{
    dbFolder* root = GcRootFolder();
    dbNamedObject* object = root != nullptr ? root->FindObject(k_gcReloadObjectName) : nullptr;
    // An object of another type under the same name counts as not found, so the destructor does
    // not destroy something it does not own.
    return object != nullptr && object->GetObjectType() == gfxCloudscapeCloudPopRTU::GetStaticObjectType() ? object
                                                                                                            : nullptr;
}
}  // namespace

DB_REGISTRATION_BODY(gfxCloudscapeCloudPopRTU, "gfxCloudscapeCloudPopRTU", dbCreateOf<gfxCloudscapeCloudPopRTU>(),
                     &dbClass_Destroy<gfxCloudscapeCloudPopRTU>, dbReg.template Base<dbNamedObject>())
{
    dbReg.GetType()->AddMethod(new gcReloadCloudPopMethod());
}

dbObjectType* gfxCloudscapeCloudPopRTU::GetStaticObjectType()
{
    return dbClassTypeCache<gfxCloudscapeCloudPopRTU>::Get();
}

gfxCloudscape::gfxCloudscape() : m_textures(new slTexturePackGroup("cloudscape/textures/%s.texpack.w32.chunk"))
{
    GcCloudsPool pool;
    // A manager that already exists is used but not owned; only one made here is destroyed in the
    // destructor.
    if (slCloudManager::GetInstance() == nullptr)
    {
        slCloudManager::CreateInstance(slCloudManagerSettings::MakeDefault());
        m_ownsManager = true;
    }
    slClouds_PopulationVariant = 1;
    // Smoke drawn with the cloud sprite shader reads the clouds' constants.
    slParticleRender::SetCloudSmokeCallback(&slClouds_SetShaderConstants);
    m_phase = new slSortedRenderPhase();
    m_phase->Init(k_gcQueuedClouds, slSortMode_FarToNear);
    // The object is added once: a second one under the same name would make the lookup by name
    // ambiguous.
    if (dbFolder* root = GcRootFolder(); root != nullptr && GcFindReloadObject() == nullptr)
    {
        dbNamedObject* object = gfxCloudscapeCloudPopRTU::GetStaticObjectType()->CreateInstance(k_gcReloadObjectName,
                                                                                                nullptr, nullptr);
        if (object != nullptr)
            root->AddObject(object, false);
    }
}

gfxCloudscape::~gfxCloudscape()
{
    GcCloudsPool pool;
    s_ready = false;
    // Cleared only while it is still this callback, so that one installed by someone else in the
    // meantime stays.
    if (slParticleRender::GetCloudSmokeCallback() == &slClouds_SetShaderConstants)
        slParticleRender::SetCloudSmokeCallback(nullptr);
    if (dbNamedObject* object = GcFindReloadObject())
    {
        // Taken out of its folder before it is destroyed, or the folder would keep a pointer to a
        // dead object.
        if (auto* folder = dynamic_cast<dbFolder*>(object->GetFolder()))
            folder->RemoveObject(object);
        gfxCloudscapeCloudPopRTU::GetStaticObjectType()->DestroyInstance(object, false);
    }
    // A read in flight finishes before the population goes.
    m_pendingRequest = Pending_Unload;
    while (m_pendingRequest != Pending_None)
    {
        // With no read in flight the first Update unloads and clears the request. Otherwise Update
        // returns early, and the loop pumps the file system until the read has ended, because the
        // read still writes into the buffer.
        Update();
        if (m_pendingRequest == Pending_None)
            break;
        if (fiSystem_IsStarted())
            fiSystem_Update();
        std::this_thread::yield();
    }
    m_missionName.clear();
    // Unload clears this flag when the textures went with the active population, so they are
    // released here only if they were bound without one.
    if (m_texturesBound)
        slClouds_ReleaseTextures();
    slCloudImpostors::DestroyInstance();
    if (m_ownsManager)
        slCloudManager::DestroyInstance();
    delete m_phase;
    delete m_textures;
}

void gfxCloudscape::PrepareFrame(pmViewport* view)
{
    // Emptied before the checks below, so that a frame that returns early does not draw the clouds
    // of the frame before.
    m_phase->Clear();
    const pmVisibilityVolume* volume = view != nullptr ? pmViewport_GetVisibilityVolume(view) : nullptr;
    // The renderer holds one active population; if it is not the one streamed here, nothing is
    // queued.
    if (!s_ready || m_population == nullptr || slClouds_GetPopulation() != m_population || volume == nullptr)
        return;
    GcCloudsPool pool;
    const maMatrix4x4& camera = pmViewport_GetCameraMatrix(view);
    const maProjection& projection = pmViewport_GetProjectionParams(view);
    // The fourth row of the camera matrix is its position, from which the phase sorts far to near.
    m_phase->SetView(volume->frustum.planes, maVector3D(camera.m[3][0], camera.m[3][1], camera.m[3][2]));
    slClouds_PrepareFrame(camera, projection.far, volume->frustum.planes, projection, m_phase, true);
}

void gfxCloudscape::UpdateImpostors()
{
    // The count is the one PrepareFrame left, so this must run after it in the same frame.
    if (m_phase->GetCount() == 0)
        return;
    GcCloudsPool pool;
    slClouds_UpdateImpostors();
}

void gfxCloudscape::ResetForRestart()
{
    slClouds_ControlFlags |= slCloudsControl_ReleaseImpostors;
    slClouds_FrameStats = slCloudsFrameStats{};
}

void gfxCloudscape::Render()
{
    if (m_phase->GetCount() == 0)
        return;
    GcCloudsPool pool;
    // The clouds place themselves in the world: nothing of an earlier pass's matrices.
    pmMatrixStack_PushIdentity();
    m_phase->Render();
    pmMatrixStack_PopMatrix();
}

slCloudGenerationProperties* gfxCloudscape::FindProperties(const char* mission)
{
    // The folder by its path, the record by its name: a mission name may hold a dot.
    dbFolder* root = GcRootFolder();
    const std::string path = std::string("global/missions/") + (mission != nullptr ? mission : "");
    dbFolder* folder = root != nullptr ? root->FindFolder(path.c_str()) : nullptr;
    auto* properties = folder != nullptr ? dynamic_cast<slCloudGenerationProperties*>(
                                               folder->FindObject("cloudscapeGenerationProperties"))
                                         : nullptr;
    // A record without a density map is treated like a missing one, so callers need only test for
    // null.
    return properties != nullptr && properties->HasDensityMap() ? properties : nullptr;
}

bool gfxCloudscape::StartMission(const char* mission)
{
    GcCloudsPool pool;
    // Stays false when the mission has no usable record, so clouds of an earlier mission are not
    // prepared any more.
    s_ready = false;
    bool started = false;
    if (slCloudGenerationProperties* properties = FindProperties(mission))
    {
        properties->SetChangeHandler(&CloudscapeIgnoreChange);
        const int32_t megabytes = properties->ImpostorsMemorySizeInMB;
        // A negative size becomes 0; cast directly, -1 would turn into a budget of 4294967295 MB.
        slCloudImpostors_SetMemoryBudgetMB(uint32_t(megabytes > 0 ? megabytes : 0));
        // Created after the budget is set, and kept for later missions until the destructor.
        if (slCloudImpostors::GetInstance() == nullptr)
            slCloudImpostors::CreateInstance(nullptr, 0);
        const maVector3D sun = gfxEnvironmentHandOver::GetSunDirection();
        const float direction[3] = {sun.x, sun.y, sun.z};
        slCloudManager::SetSunPosition(direction);
        StartStreaming(mission);
        // Ready means that the record was usable, not that the clouds have arrived: PrepareFrame
        // tests the population separately.
        s_ready = true;
        started = true;
    }
    // Anti-aliasing draws clouds less far, with or without them.
    if (gfxAAManager_GetMode() != 0)
        slClouds_DrawDistanceFactor = 0.7f;
    return started;
}

void gfxCloudscape::StartStreaming(const std::string& name)
{
    GcCloudsPool pool;
    m_missionName = name;
    const std::string path = "cloudscape/" + name + ".cloudpop.w32.chunk";
    // Size 0 stands for both a file system that is not started and a chunk that is not listed. In
    // either case the textures are not requested.
    const uint32_t size = fiSystem_IsStarted() ? fiAsync_GetChunkSize(path.c_str()) : 0;
    if (size == 0)
    {
        crLog_Warning("gfxCloudscape::StartStreaming - couldn't find \"%s\" in the TOC.\n", path.c_str());
        return;
    }
    // The pointer is overwritten here, so an earlier image has to be freed first; a reload does
    // that through Unload in Update.
    m_populationBuffer = mem_AllocateAligned(size, 16);
    m_populationSize = size;
    m_populationRequest = fiAsync_RequestChunk(path.c_str(), m_populationBuffer, nullptr, 1);
    // A valid record names the gradient, even an empty name.
    const slCloudGenerationProperties* properties = FindProperties(name.c_str());
    // Three cases: a record with a name requests that gradient, a record with an empty name
    // requests none, and no usable record falls back to the default gradient.
    m_gradientName = properties != nullptr ? properties->GradientTextureName.c_str() : "DefaultCloudGradient";
    if (!m_gradientName.empty())
        m_textures->Request(m_gradientName.c_str());
    m_textures->Request("cloudtexturepage");
    m_texturesRequested = true;
    // Makes BindTextures hand the textures over again, also when a reload asks for the same ones.
    m_texturesBound = false;
}

void gfxCloudscape::Update()
{
    if (m_populationRequest != 0)
    {
        // 0 means still reading, a negative status is a failure and a positive one means the data
        // is in.
        const int32_t status = fiAsync_GetRequestStatus(m_populationRequest);
        if (status != 0)
        {
            if (status < 0)
            {
                crLog_Error("IO Error streaming cloud population ( async ID = %i )\n", int32_t(m_populationRequest));
                mem_Free(m_populationBuffer);
                m_populationBuffer = nullptr;
            }
            else
            {
                GcCloudsPool pool;
                // The image is resolved in place, so on success the buffer must live as long as
                // the population. On failure nothing refers to it and it is freed at once.
                m_population = slClouds_ResolvePopulationImage(m_populationBuffer, m_populationSize);
                if (m_population != nullptr)
                {
                    slClouds_ActivatePopulation(m_population);
                    crLog_Info("gfxCloudscape - the cloud population of \"%s\" is in (%u clouds)\n", m_missionName.c_str(),
                               m_population->GetCount());
                }
                else
                {
                    mem_Free(m_populationBuffer);
                    m_populationBuffer = nullptr;
                }
            }
            // Cleared after success and failure alike; otherwise IsStreaming would stay true and a
            // pending request would wait forever.
            m_populationRequest = 0;
        }
    }
    BindTextures();
    // An unload or reload waits for the read to end, since Unload frees the buffer that the read
    // is writing to.
    if (m_populationRequest != 0 || m_pendingRequest == Pending_None)
        return;
    Unload();
    // Copied because the member is cleared before StartStreaming sets it again. After a plain
    // unload the name stays empty.
    const std::string name = m_missionName;
    m_missionName.clear();
    if (m_pendingRequest == Pending_Reload)
        StartStreaming(name);
    // Cleared last, as the destructor's loop takes Pending_None to mean that the unload is
    // complete.
    m_pendingRequest = Pending_None;
}

void gfxCloudscape::Unload()
{
    GcCloudsPool pool;
    // The renderer is detached before the image is freed, or it would go on reading freed memory.
    // A population that someone else activated is left alone.
    if (m_population != nullptr && slClouds_GetPopulation() == m_population)
    {
        // Dropping the population lets the renderer's textures go with it.
        slClouds_DeactivatePopulation();
        // The request flag stays set, so the next BindTextures loads the textures into the
        // renderer again.
        m_texturesBound = false;
    }
    m_population = nullptr;
    mem_Free(m_populationBuffer);
    m_populationBuffer = nullptr;
    m_populationSize = 0;
}

void gfxCloudscape::BindTextures()
{
    if (!m_texturesRequested || m_texturesBound)
        return;
    // The packs arrive only while the texture packs are pumped (the load loop does not always do it).
    pmTexturePack_UpdateAll();
    // Not an error: Update calls this each time, so the binding is simply tried again.
    if (!m_textures->IsLoaded())
        return;
    slClouds_LoadTextures(m_textures, m_gradientName.c_str());
    m_texturesBound = true;
    const slCloudsModuleState& clouds = slClouds_GetModuleState();
    if (clouds.gradientTexture[0] != nullptr && clouds.splatsTexture[0] != nullptr)
        crLog_Info("gfxCloudscape - the cloud gradient \"%s\" and splat page are in\n", m_gradientName.c_str());
}

// Pumps the file system itself, so a load loop that does nothing but poll this still makes
// progress. A failed population read ends the wait for it; the textures are waited for until their
// packs are loaded.
bool gfxCloudscape::IsStreaming()
{
    if (fiSystem_IsStarted())
        fiSystem_Update();
    Update();
    return m_populationRequest != 0 || (m_texturesRequested && !m_textures->IsLoaded());
}

float gfxCloudscape_GetOpacityThroughLine(const maVector3D& from, const maVector3D& to)
{
    const gfxCloudscape* clouds = gfxCloudscape::GetInstance();
    const slCloudsPopulation* population = clouds != nullptr ? clouds->GetPopulation() : nullptr;
    return population != nullptr ? population->OpacityThroughLine(from, to) : 0.0f;
}

uint32_t gfxCloudscape_CountCloudsOnLine(const maVector3D& from, const maVector3D& to)
{
    const gfxCloudscape* clouds = gfxCloudscape::GetInstance();
    const slCloudsPopulation* population = clouds != nullptr ? clouds->GetPopulation() : nullptr;
    return population != nullptr ? uint32_t(population->CountVolumesCrossed(from, to)) : 0u;
}

bool gfxCloudscape_ReloadCloudPop(const dbMethodArguments& arguments)
{
    // The order matters: the count guards the entry, and the kind and null tests guard the cast
    // and the read. A false argument is refused like a malformed one.
    if (arguments.count < 1 || arguments.entries[0].kind != dbAttributeKind_Bool ||
        arguments.entries[0].value == nullptr || !*static_cast<const bool*>(arguments.entries[0].value))
        return false;
    // A freshly built file reaches a served table only once it is read again.
    coFileIOManager::ReloadTOC();
    GcCloudsPool pool;
    if (gfxCloudscape* clouds = gfxCloudscape::GetInstance())
        clouds->RequestReload();
    // True even without a cloudscape, since the table of contents has been read again by then.
    return true;
}
