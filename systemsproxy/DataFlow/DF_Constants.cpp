#include "systemsproxy/DataFlow/DF_Constants.h"

#include "Memory/MEM_PoolTable.h"
#include "systemsproxy/DataFlow/DF_Store.h"
#include "Tracing/CR_Log.h"

#include <cstring>

namespace
{
struct dfLargeConstant
{
    dfStore* store;
    bool owned;
};

struct dfConstantSet
{
    uint32_t maxID = 0;
    uint32_t smallLimit = 0;
    uint32_t* small = nullptr;
    dfLargeConstant* large = nullptr;
    uint32_t largeCount = 0;
};

dfConstantSet s_constants;

void ClearLarge()
{
    for (uint32_t i = 0; i < s_constants.largeCount; ++i)
        s_constants.large[i] = {nullptr, false};
}
}  // namespace

void dfConstants_Initialise(uint32_t maxID, uint32_t smallLimit)
{
    if (maxID < smallLimit)
    {
        crLog_Fatal("maxConstantsID must be >= maxSmallConstantsID (were %d and %d respectively)", int(maxID),
                    int(smallLimit));
        return;
    }
    if (s_constants.small != nullptr)
        dfConstants_Shutdown();
    s_constants.maxID = maxID;
    s_constants.smallLimit = smallLimit;
    s_constants.largeCount = maxID - smallLimit;
    s_constants.large = static_cast<dfLargeConstant*>(mem_Allocate(sizeof(dfLargeConstant) * (s_constants.largeCount + 1)));
    ClearLarge();
    // The whole table is zeroed (only the small words are needed) so that a job
    // never reads uninitialised memory when it is sent whole.
    s_constants.small = static_cast<uint32_t*>(mem_Allocate(sizeof(uint32_t) * (maxID + 1)));
    std::memset(s_constants.small, 0, sizeof(uint32_t) * maxID);
}

void dfConstants_Shutdown()
{
    for (uint32_t i = 0; i < s_constants.largeCount; ++i)
        if (s_constants.large[i].owned)
            delete s_constants.large[i].store;
    mem_Free(s_constants.small);
    mem_Free(s_constants.large);
    s_constants = dfConstantSet();
}

void dfConstants_Reset()
{
    ClearLarge();
    if (s_constants.small != nullptr)
        std::memset(s_constants.small, 0, sizeof(uint32_t) * s_constants.smallLimit);
}

bool dfConstants_IsInitialised()
{
    return s_constants.small != nullptr;
}

void dfConstants_SetSmall(uint32_t id, const void* value, uint32_t size)
{
    if (size > 4)
    {
        crLog_Fatal("Small constant must be %d bytes or less (was %d bytes)\n", 4, int(size));
        return;
    }
    if (id >= s_constants.smallLimit)
    {
        crLog_Fatal("Small constant has illegal ID of %d, maximum allowed is %d\n", int(id), int(s_constants.smallLimit));
        return;
    }
    std::memcpy(&s_constants.small[id], value, 4);
}

const uint32_t* dfConstants_GetSmallTable()
{
    return s_constants.small;
}

uint32_t dfConstants_GetSmallSize()
{
    return s_constants.maxID * 4;
}

uint32_t* dfConstants_GetSmall(uint32_t id)
{
    return &s_constants.small[id];
}

void dfConstants_RegisterLarge(uint32_t id, dfStore* store)
{
    if (id < s_constants.smallLimit)
    {
        crLog_Fatal("Trying to register small constant ID %d - only register large constant data", int(id));
        return;
    }
    if (id - s_constants.smallLimit >= s_constants.largeCount)
    {
        crLog_Fatal("Tried to access invalid constant(s) ID=%d", int(id));
        return;
    }
    dfLargeConstant& entry = s_constants.large[id - s_constants.smallLimit];
    if (entry.store != nullptr)
    {
        crLog_Warning("dfConstants with ID %d (count=%d,stride=%d) have been registered twice, or set before being "
                      "registered\n",
                      int(id), int(store != nullptr ? store->GetCount() : 0), int(store != nullptr ? store->GetStride() : 0));
        return;
    }
    entry = {store, false};
}

void dfConstants_UnregisterLarge(uint32_t id, const dfStore* store)
{
    if (id < s_constants.smallLimit || id - s_constants.smallLimit >= s_constants.largeCount)
        return;
    dfLargeConstant& entry = s_constants.large[id - s_constants.smallLimit];
    if (entry.store == store && store != nullptr && !entry.owned)
        entry = {nullptr, false};
}

bool dfConstants_IsValid(uint32_t id)
{
    if (id < s_constants.smallLimit)
        return true;
    const uint32_t index = id - s_constants.smallLimit;
    return index < s_constants.largeCount && s_constants.large[index].store != nullptr;
}

void* dfConstants_Get(uint32_t id)
{
    if (id < s_constants.smallLimit)
        return &s_constants.small[id];
    if (!dfConstants_IsValid(id))
    {
        crLog_Fatal("Tried to access invalid constant(s) ID=%d", int(id));
        return nullptr;
    }
    return s_constants.large[id - s_constants.smallLimit].store->GetData();
}

uint32_t dfConstants_GetSize(uint32_t id)
{
    if (id < s_constants.smallLimit)
    {
        crLog_Fatal("Internal error - tried to send small constant data individually to job");
        return 4;
    }
    if (!dfConstants_IsValid(id))
    {
        crLog_Fatal("Internal error - tried to send non-existent constant data to job");
        return 0;
    }
    const dfStore* store = s_constants.large[id - s_constants.smallLimit].store;
    return store->GetStride() * store->GetCount();
}

float dfConstants_GetFloat(uint32_t id)
{
    float value = 0;
    if (const void* slot = dfConstants_Get(id))
        std::memcpy(&value, slot, sizeof(value));
    return value;
}

int32_t dfConstants_GetInt(uint32_t id)
{
    int32_t value = 0;
    if (const void* slot = dfConstants_Get(id))
        std::memcpy(&value, slot, sizeof(value));
    return value;
}

void dfConstants_SetFloat(uint32_t id, float value)
{
    dfConstants_SetSmall(id, &value, sizeof(value));
}

void dfConstants_SetInt(uint32_t id, int32_t value)
{
    dfConstants_SetSmall(id, &value, sizeof(value));
}
