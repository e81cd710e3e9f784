/*
 * Keeps the enabled target types as bits of m_enabledTypes, bit n for type n: type 5 is mask 0x20.
 */
#include "AI/AI_AceKillZoneManager.h"

bool aiAceKillZoneManager::IsTargetTypeEnabled(int32_t targetType) const
{
    // Shifting a 32-bit value by 32 or more is undefined; bit 0 stays clear.
    if (targetType <= 0 || targetType >= 32)
        return false;
    return (m_enabledTypes & (1u << targetType)) != 0;
}

void aiAceKillZoneManager::SetTargetTypeEnabled(int32_t targetType, bool enabled)
{
    if (targetType <= 0 || targetType >= 32)
        return;
    if (enabled)
        m_enabledTypes |= 1u << targetType;
    else
        m_enabledTypes &= ~(1u << targetType);
}
