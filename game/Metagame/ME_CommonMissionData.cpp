#include "Metagame/ME_CommonMissionData.h"

#include "Core/CO_GameMemoryPools.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_Wad.h"
#include "Tracing/CR_Log.h"

namespace
{
const char kCommonWad[] = "wads/mdata.wad.w32";
} // namespace

meCommonMissionData::meCommonMissionData()
{
    coMemoryPools::PushPool(coMemoryPoolType_SwarmsPlanes);
    meMissionFile_Request(kCommonWad);
    coMemoryPools::PopPool(coMemoryPoolType_SwarmsPlanes);
}

meCommonMissionData::~meCommonMissionData()
{
    EndWadStep();
}

bool meCommonMissionData::PollWad()
{
    const int32_t status = meMissionFile_GetStatus(kCommonWad);
    if (status == 0)
        return true;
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
    if (m_wadOpen)
        fiCloseWad();
    m_wadOpen = false;
    meMissionFile_Release(kCommonWad);
    if (coMemoryPools* pools = coMemoryPools::GetInstance())
        pools->CheckPoolIsEmpty(coMemoryPoolType_SwarmsPlanes);
}
