#pragma once
// The ace-kill zone manager, least form: it exists during a mission and knows which ace-kill
// target types (cnAKZTargetType values) are currently enabled. The zone logic, gauge and
// highlight list are not part of this form.

#include <cstdint>

#include "Utility/CR_Singleton.h"

class aiAceKillZoneManager : public crSingleton<aiAceKillZoneManager>
{
public:
    aiAceKillZoneManager() = default;
    ~aiAceKillZoneManager() override {}

    // False for None (0) and for types outside 1..31.
    bool IsTargetTypeEnabled(int32_t targetType) const;
    void SetTargetTypeEnabled(int32_t targetType, bool enabled);
    void SetAllTargetTypesEnabled(bool enabled) { m_enabledTypes = enabled ? ~1u : 0u; }

private:
    uint32_t m_enabledTypes = 0;
};
