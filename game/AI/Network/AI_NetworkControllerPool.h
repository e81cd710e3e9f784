#pragma once
// The network controller's vectors live in the network pool: it is current while they grow.

#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"

class aiNetworkControllerPool
{
public:
    aiNetworkControllerPool() : m_pushed(coMemoryPools::GetInstance() != nullptr)
    {
        if (m_pushed)
            coMemoryPools::PushPool(coMemoryPoolType_Network);
    }
    ~aiNetworkControllerPool()
    {
        if (m_pushed)
            coMemoryPools::PopPool(coMemoryPoolType_Network);
    }
    aiNetworkControllerPool(const aiNetworkControllerPool&) = delete;
    aiNetworkControllerPool& operator=(const aiNetworkControllerPool&) = delete;

private:
    bool m_pushed;
};
