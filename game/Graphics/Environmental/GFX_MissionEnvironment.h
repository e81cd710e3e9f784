#pragma once
// Least forms of the mission's environment pieces: the cloudscape (no clouds) and the landmark
// buildings (nothing loads, so nothing is ever pending).

#include "Utility/CR_Singleton.h"

class gfxCloudscape : public crSingleton<gfxCloudscape>
{
public:
    bool IsLoading() const { return false; }
};

class gfxLandMarkBuildings : public crSingleton<gfxLandMarkBuildings>
{
public:
    void Update(float) {}
    bool IsLoading() const { return false; }
};
