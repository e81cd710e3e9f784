#pragma once
// The archive of logic properties the missions' entities read, and the network game variables:
// made with the game data and kept for the whole run (their contents come with the missions).

#include <cstdint>

#include "Utility/CR_Singleton.h"

class aiLogicPropertiesArchive : public crSingleton<aiLogicPropertiesArchive>
{
public:
    uint32_t GetEntryCount() const { return 0; }
};

class aiNetworkGameVariables : public crSingleton<aiNetworkGameVariables>
{
public:
    uint32_t GetVariableCount() const { return 0; }
};
