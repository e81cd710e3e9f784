#pragma once
// The vehicle chunk and a vehicle's levels of detail: turret nodes paired by name, the points of
// level 0 by their locator ids, turret posing and the level choice by distance.
//
// Vehicle chunk ("<kind>/<name>.<kind>.w32.chunk"): twelve little-endian words, offsets from the
// chunk's start, each an (offset, size) pair: models of levels 0, 1, 2, the wreck model, the
// collision data (an engine collision prototype image) and the texture pack (size 0: none).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "Maths/MA_Matrix.h"

constexpr uint32_t gfxVehicleChunk_HeaderBytes = 48;
constexpr int32_t gfxSwarmVehicle_LODCount = 3;
// Turret pairs an instance holds angles for.
constexpr int32_t gfxSwarmVehicle_MaxTurretPairs = 40;
constexpr int32_t gfxSwarmVehicle_PointLists = 10;
// The weapon points of muzzle effects.
constexpr int32_t gfxSwarmVehicle_WeaponPointList = 4;

enum gfxVehicleChunkBlock : int32_t
{
    gfxVehicleChunkBlock_Lod0 = 0,
    gfxVehicleChunkBlock_Lod1,
    gfxVehicleChunkBlock_Lod2,
    gfxVehicleChunkBlock_Wreck,
    gfxVehicleChunkBlock_Collision,
    gfxVehicleChunkBlock_TexturePack,
    gfxVehicleChunkBlock_Count,
};

struct gfxVehicleChunkLayout
{
    gfxShipChunkBlock blocks[gfxVehicleChunkBlock_Count];
};

// Checks the header and that every block lies inside the chunk behind the header, without
// changing it. False with the reason in error.
bool gfxVehicleChunk_Check(const uint8_t* data, size_t size, gfxVehicleChunkLayout* layout, std::string* error);

// The turret nodes of a level by name, in node order: "TurretLoc" nodes are locators; a barrel
// ("TurretBarrel" with "Loc", or "BarrellLoc") closes the waiting turret's pair, or pairs with
// itself when no turret waits; another "Turret" node without "Barrel" opens a pair.
struct gfxSwarmVehicleTurretNodes
{
    std::vector<uint16_t> locators;
    // Taken two at a time: (turret node, barrel node).
    std::vector<uint16_t> pairs;
};
gfxSwarmVehicleTurretNodes gfxSwarmVehicle_ClassifyTurretNodes(const std::vector<std::string>& names);

// The point list of a level-0 locator id: 100 -> 0, 101 -> 1, 300..304 -> 4, 401 -> 9; else -1.
int32_t gfxSwarmVehicle_PointListOfType(uint32_t type);

// The squared switch distances of the first min(count, 2) thresholds (screen fractions; none:
// 0.09 and 0.035) for a vehicle of that scaled radius. Returns how many were written.
int32_t gfxSwarmVehicle_LODDistances(const std::vector<float>& thresholds, float scaledRadius, float fieldOfView,
                                     float distancesSquared[2]);
// The squared cull distance (the screen fraction 0.01).
float gfxSwarmVehicle_CullDistanceSquared(float scaledRadius, float fieldOfView);
// The forced LOD when not -1, else the first k with distance² <= threshold²(k), else count.
int32_t gfxSwarmVehicle_ChooseLOD(float distanceSquared, const float distancesSquared[2], int32_t count,
                                  int32_t forcedLod);
// The shader's "g_damageValue": 1 for a wreck (damage 1 or more), else 1 + 2 (1 - damage).
float gfxSwarmVehicle_DamageValue(float damage);
// The damage an instance takes from the entity's d = 1 - health / maximum clamped to 0..1.
// A vehicle with a wreck timer running keeps its old damage below 1 while the timer, counting
// down by the step, is larger than the step (then it is cleared); null timer (trains, flak,
// lights): at once.
float gfxSwarmVehicle_NextDamage(float current, float d, float* wreckTimer, float timeStep);

class gfxSwarmVehicleLOD : public gfxSwarmShipLOD
{
public:
    // Takes the model (owned) and classifies its nodes; a model whose node count is odd in
    // turret pairs warns, dumps the nodes and is fatal. Models whose shaders are not
    // "diffusenormalspecular" log an error per shader and still load.
    void Load(const char* vehicleName, pmModel* source, int32_t number);

    // Poses target (node matrices of this level) with pairs of {elevation, heading}: a pair's
    // turret turns about y, its barrel about x; a node that is both takes both.
    void ApplyTurretAngles(const float (*angles)[2], std::vector<maMatrix4x4>& target) const;

    std::vector<uint16_t> turretPairs;
    std::vector<gfxSwarmLocatorRef> points[gfxSwarmVehicle_PointLists];
};
