/*
 * Counts grants in a single variable shared by all callers until a reset.
 */
#include "FrontEnd/FE_NetworkRewards.h"

namespace
{
uint32_t s_grants = 0;
}

void feNetworkRewards_GrantCompletion()
{
    ++s_grants;
}

uint32_t feNetworkRewards_GetGrantCount()
{
    return s_grants;
}

void feNetworkRewards_Reset()
{
    s_grants = 0;
}
