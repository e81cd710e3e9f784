#pragma once
// Least form of the head-up display manager: the letterbox mode the manoeuvres switch.

#include <cstdint>

#include "Utility/CR_Singleton.h"

class gfxHUDManager : public crSingleton<gfxHUDManager>
{
public:
    // On hides the element groups (showing the "Letterbox" element only with bars); off
    // restores them. Without a manager the static forms do nothing.
    void SetLetterboxMode(bool on, bool bars = false)
    {
        m_letterbox = on;
        m_bars = on && bars;
    }
    bool IsLetterboxMode() const { return m_letterbox; }
    bool HasLetterboxBars() const { return m_bars; }
    // The entity the damage-direction indicator points at (-1 none).
    void SetDamageSource(int32_t entityId) { m_damageSource = entityId; }
    int32_t GetDamageSource() const { return m_damageSource; }

private:
    bool m_letterbox = false;
    bool m_bars = false;
    int32_t m_damageSource = -1;
};

void gfxHUDManager_SetLetterboxMode(bool on);
void gfxHUDManager_SetDamageSource(int32_t entityId);
