#pragma once
// The level environment's cityscape: none until the level loader hands one over.

#include <cstdint>
#include <utility>
#include <vector>

#include "Cityscape/SL_CityScape.h"

struct evEvent_DamageEffect;

// Null while the level has no cityscape.
slCityScape* gfxEnvironment_GetCityScape();
// The level loader's hand-over (null when the level is unloaded); the cityscape stays the caller's.
void gfxEnvironment_SetCityScape(slCityScape* cityscape);

// Area damage to the level's city: each placement in the sphere that still stands takes the
// record's amount falling off to 0 at the rim. The level's city installs it; without a city, or
// without the hook, nothing is damaged.
using gfxEnvironmentSphereDamage = void (*)(const maVector3D& centre, float radius, const evEvent_DamageEffect& record);
void gfxEnvironment_SetSphereDamage(gfxEnvironmentSphereDamage damage);
void gfxEnvironment_ApplySphereDamage(const maVector3D& centre, float radius, const evEvent_DamageEffect& record);

// A cityscape of placed buildings in one cell, in the order they were added (entry i is
// {0, i}); it answers placement and sphere queries and takes damage like a loaded city. Levels
// without a cityscape renderer can hand one of these to the environment; tests build their cities
// with it.
class gfxPlacedCityScape : public slCityScape
{
public:
    // The new placement's entry index.
    int32_t AddPlacement(const maVector3D& position);
    slCityScapePlacement* GetPlacement(int32_t placementId) const override;
    // Every placement whose position lies within the sphere (on its surface included), in order.
    void FindPlacementsInSphere(const maVector3D& centre, float radius,
                                std::vector<std::pair<int32_t, int32_t>>& found) const override;
};
