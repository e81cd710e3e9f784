#pragma once
// What an infantry actor type loads from the little-people files (in the current file root):
// its levels of detail with their gun and helmet nodes and weapon point, the texture variants,
// the skeleton with the pose its animation sets share, the animations of sets 0 to 13 and the
// three parachutes.
//
// Files of actor <prefix><name>: "<prefix><name>.rgs.w32" (a missing skeleton is fatal),
// "<prefix><name>_<i>.msf.w32" for LOD i, "<prefix><name>_<set name>.rga.w32", and
// "<prefix>parachute_<i>.msf.w32"; variant textures "<variant name>_D".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/Swarms/GFX_SwarmActorShip.h"
#include "Graphics/Swarms/GFX_SwarmInfantry.h"

class gfxSwarmActorLittlePersonProperties;
class gfxSwarmInfantryStore;
class rgAnimation;
class rgSkeletonPrototype;
struct gfxSkeletonRig;
struct pmModel;
struct pmTexture;

// The node and its last node-data item the soldier's muzzle sits on, and the skeleton bone that
// moves it; all 0 when the model has no node-data items.
struct gfxSwarmInfantryWeaponPoint
{
    uint16_t node = 0;
    int32_t item = 0;
    int32_t bone = 0;
};

class gfxSwarmInfantryLOD : public gfxSwarmShipLOD
{
public:
    // Takes the model (owned; null leaves a level without model) and finds the "gun" node, the
    // helmet nodes (0xFFFF for a name the model lacks) and the weapon point: the last node in
    // node order with node-data items, its last item and the skeleton bone of its name.
    void Load(pmModel* source, int32_t lodNumber, const std::vector<std::string>& helmetNodeNames,
              const rgSkeletonPrototype* skeleton, int32_t textureVariants);

    int32_t number = 0;
    uint16_t gunNode = 0xFFFF;
    std::vector<uint16_t> helmetNodes;
    // The actor's textures, entry 0 (the model's own) included.
    int32_t textureVariantCount = 1;
    gfxSwarmInfantryWeaponPoint weaponPoint;
};

class gfxSwarmInfantryModels : public gfxSwarmInfantryFiles
{
public:
    static constexpr int32_t ParachuteCount = 3;

    // Loads the actor's files (properties null: the record's defaults) and gives the store its LOD
    // count and switches, its texture variants and the durations of the sets whose animation
    // loaded (the store must have no soldier linked yet).
    gfxSwarmInfantryModels(const char* prefix, const char* name, const gfxSwarmActorLittlePersonProperties* properties,
                           gfxSwarmInfantryStore& store);
    ~gfxSwarmInfantryModels() override;
    gfxSwarmInfantryModels(const gfxSwarmInfantryModels&) = delete;
    gfxSwarmInfantryModels& operator=(const gfxSwarmInfantryModels&) = delete;

    int32_t GetLodCount() const { return int32_t(lods.size()); }
    const gfxSwarmInfantryLOD& GetLod(int32_t lodIndex) const { return *lods[size_t(lodIndex)]; }
    // Null when the set has no animation (set 14, or its file is missing).
    rgAnimation* GetAnimation(int32_t set) const;
    const pmModel* GetParachute(int32_t model) const { return parachutes[model]; }
    const gfxSkeletonRig* GetRig() const { return rig.get(); }
    // Entry 0 is null (the models' own textures).
    const std::vector<pmTexture*>& GetTextures() const { return textures; }

private:
    std::vector<std::unique_ptr<gfxSwarmInfantryLOD>> lods;
    std::vector<pmTexture*> textures;
    std::unique_ptr<gfxSkeletonRig> rig;
    std::vector<rgAnimation*> animations;
    pmModel* parachutes[ParachuteCount] = {};
};

// Makes the level's infantry actors load their files (gfxSwarmInfantry_SetLoader).
void gfxSwarmInfantryModels_InstallLoader();
