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

#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"

class gfxSwarmActorLittlePersonProperties;
class gfxSwarmInfantryStore;
class rgAnimation;
class rgAnimationPlayer;
class rgPose;
class rgSkeletonPrototype;
class slShaderSkinnedModelRenderer;
struct gfxSkeletonRig;
struct pmModel;
struct pmModelStream;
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
    gfxSwarmInfantryLOD() = default;
    ~gfxSwarmInfantryLOD();
    gfxSwarmInfantryLOD(const gfxSwarmInfantryLOD&) = delete;
    gfxSwarmInfantryLOD& operator=(const gfxSwarmInfantryLOD&) = delete;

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
    // A clone of the model's node-flags stream that each soldier's flags are written into before
    // it is drawn (null when the model has none).
    pmModelStream* soldierFlags = nullptr;
};

// What one phase draws with: a player of the set's animation (none without one), a renderer per
// LOD (null for a LOD without model) and the joints' model matrices of its last pose.
struct gfxSwarmInfantryPhaseDraw
{
    gfxSwarmInfantryPhaseDraw();
    ~gfxSwarmInfantryPhaseDraw();
    gfxSwarmInfantryPhaseDraw(gfxSwarmInfantryPhaseDraw&&) noexcept;
    gfxSwarmInfantryPhaseDraw& operator=(gfxSwarmInfantryPhaseDraw&&) noexcept;

    std::unique_ptr<rgAnimationPlayer> player;
    std::vector<std::unique_ptr<slShaderSkinnedModelRenderer>> renderers;
    std::vector<maMatrix4x4> joints;
};

struct gfxSwarmInfantryDrawCounts
{
    int32_t soldiers = 0;
    int32_t parachutes = 0;
};

class gfxSwarmInfantryModels : public gfxSwarmInfantryFiles
{
public:
    static constexpr int32_t ParachuteCount = 3;

    // Loads the actor's files (properties null: the record's defaults) and gives the store its LOD
    // count and switches, its texture variants and the durations of the sets whose animation
    // loaded (the store must have no soldier linked yet); the store then has these files pose
    // its phases. Every phase starts in the bind pose; fixed poses are posed at once.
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

    void PosePhase(int32_t set, gfxSwarmInfantryAnimationPhase& phase) override;
    // The weapon point's item matrix (identity without items) times its bone's posed model
    // matrix in the soldier's phase (the bind pose without a phase) times the world matrix.
    bool GetWeaponPointTransform(const gfxSwarmInfantryInstance& soldier, maMatrix4x4* out) const override;
    const gfxSwarmInfantryPhaseDraw& GetPhaseDraw(int32_t set, int32_t phase) const
    {
        return phaseDraws[size_t(set)][size_t(phase)];
    }
    // Writes the soldier's gun and helmet bits (gun mode of its set: 0 hidden, 1 shown, 2 when
    // armed) into its LOD's node-flags clone; the clone, null without one.
    pmModelStream* ApplyNodeFlags(const gfxSwarmInfantryInstance& soldier, int32_t gunMode) const;
    // The parachutes of the visible soldiers, then every phase's visible soldiers by LOD and
    // texture variant, the rotation rows scaled by the actor's scale; soldiers whose unit sphere
    // lies outside the top viewport's visibility volume are skipped.
    gfxSwarmInfantryDrawCounts Draw(const gfxSwarmInfantryStore& store, float scale) const;

private:
    void PoseBind(gfxSwarmInfantryPhaseDraw& draw) const;
    void TakePose(gfxSwarmInfantryPhaseDraw& draw, const rgPose& pose) const;

    std::vector<std::unique_ptr<gfxSwarmInfantryLOD>> lods;
    std::vector<pmTexture*> textures;
    std::unique_ptr<gfxSkeletonRig> rig;
    std::vector<rgAnimation*> animations;
    pmModel* parachutes[ParachuteCount] = {};
    std::vector<std::vector<gfxSwarmInfantryPhaseDraw>> phaseDraws;
    gfxSwarmInfantryStore* owner = nullptr;
};

// Makes the level's infantry actors load their files (gfxSwarmInfantry_SetLoader).
void gfxSwarmInfantryModels_InstallLoader();

// The frame's infantry: Update once a simulated frame with its game time (every actor of the
// level's infantry registry, sorted and graded from the main camera), then RenderAll in the scene
// pass (nothing while the drawing switch is off; on at start); the soldiers drawn.
// "traceInfantry <n>": every n-th update logs each actor's soldiers (a digest of their phases,
// times, LODs, flags, parachutes and places).
void gfxSwarmInfantry_UpdateAll(float dt);
int32_t gfxSwarmInfantry_RenderAll();
void gfxSwarmInfantry_SetDrawingEnabled(bool on);
bool gfxSwarmInfantry_IsDrawingEnabled();
// The player's little-people detail (1 at start): 0 draws every soldier at LOD 1 or coarser (the
// finest models left out). The soldiers' own LODs, which place their weapon points, stay.
void gfxSwarmInfantry_SetDetail(uint32_t detail);
uint32_t gfxSwarmInfantry_GetDetail();
// The LOD a soldier of that LOD is drawn at, of the count the draw has.
int32_t gfxSwarmInfantry_DrawnLod(int32_t lod, int32_t lodCount);
// One line per actor: "Infantry <update>: actor <slot> soldiers <n> visible <v> digest <hex>".
std::string gfxSwarmInfantry_Digest(uint32_t update);
