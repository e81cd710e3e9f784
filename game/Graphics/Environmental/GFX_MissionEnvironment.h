#pragma once
// Least forms of the mission's environment pieces: the cloudscape (its textures, no clouds) and
// the landmark buildings (nothing loads, so nothing is ever pending).

#include "GFX_Cloudscape.h"
#include "Utility/CR_Singleton.h"

class gfxLandMarkBuildings : public crSingleton<gfxLandMarkBuildings>
{
public:
    void Update(float) {}
    bool IsLoading() const { return false; }
};
