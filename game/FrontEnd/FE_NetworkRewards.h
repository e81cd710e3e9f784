#pragma once
// Least form of the front end's network-game completion rewards: each grant is counted.

#include <cstdint>

void feNetworkRewards_GrantCompletion();
uint32_t feNetworkRewards_GetGrantCount();
void feNetworkRewards_Reset();
