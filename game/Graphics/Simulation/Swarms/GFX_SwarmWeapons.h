#pragma once
// Projectiles with a visible model (bombs, rockets, torpedoes, shells with a model), one swarm
// actor per weapon type: the free model drawn for projectiles in flight by the weapon pass, the
// attached model drawn by an aircraft's own render for weapons still under it. Instances are
// taken each frame (a cursor step) and given back in one step before the next frame's weapon
// update. Model files ("projectiles/%s.model.w32.chunk") are shared between weapon types through
// at most 64 model slots.

#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/Collision/Swarms/GFX_SwarmActorInstanceUtil.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Projection.h"

class gfxSwarmWeapon;
struct pmAsyncModel;
struct pmModel;
struct pmShader;

constexpr int32_t gfxSwarmWeapons_MaxModels = 64;  // MAX_WEAPON_MODELS
constexpr uint32_t gfxSwarmWeapon_InstanceCount = 128;

struct gfxSwarmWeaponInstance
{
    maMatrix4x4 transform = maMatrix4x4_Identity;
    gfxSwarmWeapon* weapon = nullptr;
    float scale = 1.0f;
    int32_t tag = -1;
    // 0: in flight, drawn by the weapon pass; 1: under an aircraft, drawn only by its render.
    uint8_t attached = 1;
};

struct gfxSwarmWeaponModelSlot
{
    pmAsyncModel* model = nullptr;  // null when the file was missing
    int32_t references = 0;
    std::string path;
    void* memory = nullptr;
};

class gfxSwarmWeapon : public gfxSwarmActorBase
{
public:
    gfxSwarmWeapon(int32_t weaponId, const char* name, const char* attachedName, uint32_t instanceCount);
    ~gfxSwarmWeapon() override;
    gfxSwarmWeapon(const gfxSwarmWeapon&) = delete;
    gfxSwarmWeapon& operator=(const gfxSwarmWeapon&) = delete;

    int32_t GetWeaponId() const { return m_weaponId; }
    const char* GetName() const { return m_name.c_str(); }
    const char* GetAttachedName() const { return m_attachedName.c_str(); }
    const gfxSwarmWeaponModelSlot* GetModelSlot() const { return m_model; }
    const gfxSwarmWeaponModelSlot* GetAttachedModelSlot() const { return m_attachedModel; }

    // The instance at the cursor (the cursor steps on), or null when all are taken this frame.
    gfxSwarmWeaponInstance* AddInstance(const maMatrix4x4& transform, int32_t tag, uint8_t attached);
    void ResetInstances() { m_cursor = 0; }
    uint32_t GetUsedCount() const { return m_cursor; }
    gfxSwarmWeaponInstance* GetInstance(uint32_t index) { return index < m_cursor ? &m_instances[index] : nullptr; }
    // True while a model is still loading.
    bool UpdateStreaming();
    // The in-use free instances the weapon pass draws: the sphere (bounds centre, radius, placed
    // by the scaled transform) meets the volume and its centre lies nearer than drawDistance in
    // front of the near plane.
    std::vector<const gfxSwarmWeaponInstance*> CollectDrawn(const maFrustum& volume, float drawDistance) const;
    // That test for one instance, free or attached.
    bool IsInView(const gfxSwarmWeaponInstance& instance, const maFrustum& volume, float drawDistance) const;
    // The loaded model of the free or the attached slot, null while none.
    pmModel* GetLoadedModel(bool attached) const;
    // "DiffuseNormalSpecularPlane", loaded with the weapon (released with it).
    pmShader* GetShader() const { return m_shader; }
    // The clone of the free or attached model's render states with the weapon's shader on every
    // node, made by the streaming step once the model has loaded (null before, or without a
    // shader: the draws then keep the model's materials).
    struct pmModelStream* GetRenderStates(bool attached) const { return attached ? m_attachedRenderStates : m_renderStates; }

    maVector3D boundsCentre{0.0f, 0.0f, 0.0f};
    float boundsRadius = 1.0f;

private:
    int32_t m_weaponId;
    std::string m_name;
    std::string m_attachedName;
    gfxSwarmWeaponModelSlot* m_model = nullptr;
    gfxSwarmWeaponModelSlot* m_attachedModel = nullptr;
    std::vector<gfxSwarmWeaponInstance> m_instances;
    uint32_t m_cursor = 0;
    pmShader* m_shader = nullptr;
    struct pmModelStream* m_renderStates = nullptr;
    struct pmModelStream* m_attachedRenderStates = nullptr;
};

void gfxSwarmWeapons_Startup(uint32_t reserve);
void gfxSwarmWeapons_Shutdown();
// The weapon of the id whose name matches ignoring case, else a new one.
gfxSwarmWeapon* gfxSwarmWeapons_GetOrCreate(int32_t weaponId, const char* name, const char* attachedName,
                                            uint32_t instanceCount);
gfxSwarmWeapon* gfxSwarmWeapons_Find(int32_t weaponId);
gfxSwarmWeaponInstance* gfxSwarmWeapons_AddInstance(int32_t weaponId, const maMatrix4x4& transform, int32_t tag,
                                                    uint8_t attached);
// Clears the aircraft's attached lists, then gives back the instances of every weapon (-1) or of
// the first weapon of that id.
void gfxSwarmWeapons_ResetInstances(int32_t weaponId);
bool gfxSwarmWeapons_UpdateStreaming();
// The weapons in list order.
gfxSwarmWeapon* gfxSwarmWeapons_GetWeapon(int32_t index);
// Model slots in use (tests, debug pages).
int32_t gfxSwarmWeapons_GetUsedModelSlots();
int32_t gfxSwarmWeapons_GetWeaponCount();
