/*
 * Starts loading the assets that missions share and tracks when they are usable. The constructor
 * only issues requests, so the owner polls PollWad until it returns false, calls EndWadStep, and
 * polls IsLoading until that is false too. m_wadOpen carries the result of the open from PollWad
 * to EndWadStep, which the destructor runs again.
 */
#include "Metagame/ME_CommonMissionData.h"

#include "AI/Mission/AI_NetworkGame.h"
#include "Core/CO_GameMemoryPools.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_Wad.h"
#include "PM_TexturePack.h"
#include "String/CR_String.h"
#include "Tracing/CR_Log.h"
#include "Utilities/SL_Material.h"
#include "Utilities/SL_StreamingManager.h"

namespace
{
const char kCommonWad[] = "wads/mdata.wad.w32";
} // namespace

meCommonMissionData::meCommonMissionData()
{
    m_streaming = new slTexturePackGroup("effects/textures/%s.texpack.w32.chunk");
    // Stays pushed beneath the pools used for the packs, so the pops must mirror the pushes in
    // reverse order.
    coMemoryPools::PushPool(coMemoryPoolType_SwarmsPlanes);
    meMissionFile_Request(kCommonWad);
    coMemoryPools::PushPool(coMemoryPoolType_VisualEffects);
    Load(m_common, kTexturePack);
    coMemoryPools::PopPool(coMemoryPoolType_VisualEffects);
    if (aiNetwork_IsNetworkGame() && aiNetwork_GetSettings().textureSet[0] != '\0')
    {
        coMemoryPools::PushPool(coMemoryPoolType_InGameFrontEnd);
        const crString chunk = crString::Printf("images/%s.texpack.w32.chunk", aiNetwork_GetSettings().textureSet);
        Load(m_network, chunk.c_str());
        coMemoryPools::PopPool(coMemoryPoolType_InGameFrontEnd);
    }
    slMaterial_SetTextureSource(m_streaming);
    coMemoryPools::PopPool(coMemoryPoolType_SwarmsPlanes);
}

meCommonMissionData::~meCommonMissionData()
{
    EndWadStep();
    m_common.Release();
    m_network.Release();
    // Must come before the delete, or the material code would keep a dangling pointer; a source
    // installed by someone else is left alone.
    if (slMaterial_GetTextureSource() == m_streaming)
        slMaterial_SetTextureSource(nullptr);
    delete m_streaming;
    m_streaming = nullptr;
}

void meCommonMissionData::Load(pmTexturePackChunk& pack, const char* chunk)
{
    if (pmTexturePack_IsStarted() && !pack.Load(chunk))
        crLog_Error("meCommonMissionData - no texture pack '%s'\n", chunk);
}

bool meCommonMissionData::IsLoading() const
{
    auto loading = [this] {
        return !m_common.IsDone() || !m_network.IsDone() || (m_streaming != nullptr && !m_streaming->IsLoaded());
    };
    if (!loading())
        return false;
    // The packs arrive only while the file system and the packs are pumped (the load loop does not
    // always do it).
    if (fiSystem_IsStarted())
        fiSystem_Update();
    pmTexturePack_UpdateAll();
    // Asked again because the pumping above may have finished the last pack.
    return loading();
}

bool meCommonMissionData::PollWad()
{
    const int32_t status = meMissionFile_GetStatus(kCommonWad);
    if (status == 0)
        return true;
    // A failed read ends the wait as well: the result is false, with m_wadOpen left unset.
    if (status < 0)
        crLog_Error("IO Error streaming mdata.wad");
    else
        m_wadOpen = fiOpenWad("wads/mdata", false) > 0;
    fiBeginBlock("mdata");
    return false;
}

void meCommonMissionData::EndWadStep()
{
    fiBeginBlock("Locked");
    // Clearing the flag afterwards keeps a second call from closing the wad twice.
    if (m_wadOpen)
        fiCloseWad();
    m_wadOpen = false;
    meMissionFile_Release(kCommonWad);
    if (coMemoryPools* pools = coMemoryPools::GetInstance())
        pools->CheckPoolIsEmpty(coMemoryPoolType_SwarmsPlanes);
}
