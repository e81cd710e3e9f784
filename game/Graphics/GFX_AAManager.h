#pragma once
// The anti-aliasing mode of the run: 0 none, 3 super-sampling at double height, 4 at double width
// and height. The game's initialisation sets it from the graphics settings.

#include <cstdint>

#include "Utility/CR_Singleton.h"

class gfxAAManager : public crSingleton<gfxAAManager>
{
public:
    gfxAAManager() = default;
    ~gfxAAManager() override { m_mode = 0; }

    void SetAAMode(int32_t mode) { m_mode = mode; }
    int32_t GetAAMode() const { return m_mode; }
    bool IsSuperSampling() const { return m_mode == 3 || m_mode == 4; }

private:
    int32_t m_mode = 0;
};

// The mode of the manager, 0 without one.
inline int32_t gfxAAManager_GetMode()
{
    const gfxAAManager* manager = gfxAAManager::GetInstance();
    return manager != nullptr ? manager->GetAAMode() : 0;
}
