#pragma once
// The mission's spot lights: one record per searchlight beam. Lights are added on the main
// thread while entities are created; afterwards each light's record is written only by its
// owner (the searchlight update in the AI job, or script operations between job batches).

#include <cstdint>
#include <vector>

#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

struct gfxSpotLight
{
    // The searchlight state the light shows (0 is off).
    int32_t mode = 0;
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    // A unit vector.
    maVector3D direction = maVector3D(0.0f, 0.0f, 1.0f);
    float range = 0.0f;
    float size = 1.0f;
    // Restarted by a change of mode.
    float fade = 0.0f;
    float fadeTarget = 0.0f;
};

class gfxSpotLightManager : public crSingleton<gfxSpotLightManager>
{
public:
    static constexpr int32_t kMaxLights = 256;

    gfxSpotLightManager();

    // The new light's index, -1 when the manager is full.
    int32_t AddSpotLight(const maVector3D& position, float range, float sizeScale);
    // Null for an index that names no light.
    gfxSpotLight* GetSpotLight(int32_t index);
    const gfxSpotLight* GetSpotLight(int32_t index) const;
    int32_t GetCount() const { return int32_t(m_lights.size()); }

    void SetPosition(int32_t index, const maVector3D& position);
    // The direction is normalised (a zero vector is ignored).
    void SetDirection(int32_t index, const maVector3D& direction);
    void SetMode(int32_t index, int32_t mode);
    // 0 for an index that names no light.
    float GetRange(int32_t index) const;

private:
    std::vector<gfxSpotLight> m_lights;
};
