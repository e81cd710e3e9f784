#pragma once
// The render-event marker object: named begin and end markers around render passes (for
// GPU debuggers), switched on once the game data is loaded. On GL a marker is a debug group.

#include <cstdint>

#include "Utility/CR_Singleton.h"

class pmRenderEventMarkers : public crSingleton<pmRenderEventMarkers>
{
public:
    pmRenderEventMarkers() = default;
    ~pmRenderEventMarkers() override = default;

    void SetEnabled(uint32_t enabled) { m_enabled = enabled; }
    uint32_t IsEnabled() const { return m_enabled; }
    void Begin(const char* name);
    // Ends the innermost marker begun while enabled.
    void End();

private:
    uint32_t m_enabled = 0;
    int32_t m_open = 0;
};
