#include "Graphics/Environmental/GFX_LandMarks.h"

#include <map>

#include "UTL_Serializer.h"

namespace
{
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
