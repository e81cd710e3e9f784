/*
 * Keeps one table from entity id to landmark building and hands each building the fire lights that
 * reach it. The table holds bare pointers and frees none of them, so a building must outlive its
 * entry. In a frame gfxLandMarks_ClearFireLights has to run before the first
 * gfxLandMarks_AddFireLight, or new lights compete with the last frame's.
 */
#include "Graphics/Environmental/GFX_LandMarks.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "UTL_Serializer.h"

namespace
{
// The map is built on the first call, so a static initialiser elsewhere can already register.
std::map<int32_t, gfxLandMarkBuilding*>& LandMarks()
{
    static std::map<int32_t, gfxLandMarkBuilding*> landmarks;
    return landmarks;
}
} // namespace

void gfxLandMarkBuilding::SerialiseState(utlSerializer& serializer)
{
    serializer.Serialise(&damageState, 4);
}

gfxLandMarkBuilding* gfxLandMarks_FindByEntity(int32_t entityId)
{
    const auto found = LandMarks().find(entityId);
    return found != LandMarks().end() ? found->second : nullptr;
}

void gfxLandMarks_Register(int32_t entityId, gfxLandMarkBuilding* landmark)
{
    // A second registration under the same id replaces the first pointer.
    LandMarks()[entityId] = landmark;
}

void gfxLandMarks_Clear()
{
    LandMarks().clear();
}

std::vector<gfxLandMarkBuilding*> gfxLandMarks_GetAll()
{
    std::vector<gfxLandMarkBuilding*> all;
    for (const auto& entry : LandMarks())
        if (entry.second != nullptr)
            all.push_back(entry.second);
    return all;
}

void gfxLandMarks_ClearFireLights()
{
    for (const auto& entry : LandMarks())
        if (entry.second != nullptr)
            entry.second->fireLightCount = 0;
}

int32_t gfxLandMarks_AddFireLight(const gfxBuildingFireLight& light)
{
    const float reach = std::max(light.size, light.secondSize);
    // The negated test turns away a NaN reach as well as a negative one.
    if (!(reach >= 0.0f))
        return 0;
    int32_t kept = 0;
    for (const auto& entry : LandMarks())
    {
        gfxLandMarkBuilding* landmark = entry.second;
        if (landmark == nullptr)
            continue;
        const float distance = maVector3D::Distance(light.position, landmark->boundsCentre);
        if (!(distance <= reach + landmark->boundsRadius))
            continue;
        // Insert by distance from the centre; the farthest of three drops out.
        const int32_t count = std::clamp(landmark->fireLightCount, 0, gfxLandMarkBuilding::kMaxFireLights);
        int32_t at = count;
        while (at > 0 && maVector3D::Distance(landmark->fireLights[at - 1].position, landmark->boundsCentre) > distance)
            --at;
        if (at >= gfxLandMarkBuilding::kMaxFireLights)
            continue;
        // With lights at 10 and 30 and a new one at 20, at ends as 1, nothing shifts and the 30 is
        // overwritten.
        for (int32_t i = std::min(count, gfxLandMarkBuilding::kMaxFireLights - 1); i > at; --i)
            landmark->fireLights[i] = landmark->fireLights[i - 1];
        landmark->fireLights[at] = light;
        landmark->fireLightCount = std::min(count + 1, gfxLandMarkBuilding::kMaxFireLights);
        ++kept;
    }
    return kept;
}
