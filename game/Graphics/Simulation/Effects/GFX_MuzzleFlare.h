#pragma once
// Muzzle flares: the flashes at the gun muzzles of firing aircraft and the glow and smoke of the
// player's overheating guns. One manager owns every flare instance of a mission. Computer
// aircraft share one effect shown through references (at most 21 aircraft, none beyond 1000
// units from the camera); the player's and "CS_" aircraft own two alternating flare groups that
// light the plane; the player's overheat instance plays glow and smoke in bursts.

#include <cstdint>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "SL_Effects.h"
#include "Utility/CR_Singleton.h"

class aiEntity;
class slEffectInstance;
struct slEffectReference;

// Read by the plane instance when it draws (11 floats).
struct gfxPlaneInstanceLight
{
    float position[3];
    float colour[3];
    float specular[3];
    float radius[2];
};

// Weapon-point categories of the plane instance.
enum gfxWeaponPointCategory : int32_t
{
    gfxWeaponPoint_Gun = 0,
    gfxWeaponPoint_Cannon = 1,
    gfxWeaponPoint_Bomb = 2,
    gfxWeaponPoint_Rocket = 3,
    gfxWeaponPoint_Turret = 4,
    gfxWeaponPoint_Flare = 5,
    gfxWeaponPoint_Torpedo = 6,
    gfxWeaponPoint_Jazz = 7,
};

struct gfxWeaponPoint
{
    int32_t category = 0;
    int32_t index = -1; // -1: no point
};

// What the flares need of the effect runtime, the entities and the camera; the defaults reach
// the particle manager, the mission's aircraft and the main camera.
struct gfxMuzzleFlareHooks
{
    slEffectInstance* (*createEffect)(slEffectID effect, slEffectEventHandler* handler) = nullptr;
    void (*releaseEffect)(slEffectInstance* instance) = nullptr;
    slEffectReference* (*createReference)(slEffectInstance* instance) = nullptr;
    void (*destroyReference)(slEffectReference* reference) = nullptr;
    // Entity type (0..3 aircraft, 2 the player's), name and position.
    int32_t (*entityType)(const aiEntity* entity) = nullptr;
    const char* (*entityName)(const aiEntity* entity) = nullptr;
    maVector3D (*entityPosition)(const aiEntity* entity) = nullptr;
    // The points a selector serves (-1 forward guns, -2 upward guns, 0.. a crew turret).
    void (*weaponPoints)(const aiEntity* entity, int32_t selector, std::vector<gfxWeaponPoint>* out) = nullptr;
    // The point's world transform; false (out untouched) when the entity has no plane instance.
    bool (*weaponPointTransform)(const aiEntity* entity, int32_t category, int32_t index, maMatrix4x4* out) = nullptr;
    // Pushes a light to the entity's plane instance; false when it has none.
    bool (*addLight)(const aiEntity* entity, gfxPlaneInstanceLight* light) = nullptr;
    bool (*cameraPosition)(maVector3D* out) = nullptr;
    // The calling thread's generator.
    uint32_t (*random)() = nullptr;
};
gfxMuzzleFlareHooks& gfxMuzzleFlare_GetHooks();
// Back to the defaults.
void gfxMuzzleFlare_ResetHooks();
// The entity entries over the running mission's aircraft and their plane instances.
void gfxMuzzleFlare_SetEntityHooks(gfxMuzzleFlareHooks* hooks);

class MuzzleFlareInstance;

struct gfxMuzzleFlareListNode
{
    gfxMuzzleFlareListNode* next = nullptr;
    gfxMuzzleFlareListNode** previous = nullptr; // the previous node's next field, or the head
    MuzzleFlareInstance* owner = nullptr;

    bool IsLinked() const { return next != nullptr || previous != nullptr; }
};

// Forwards finished flare effects to the sound's standard handler.
class gfxMuzzleEventHandler : public slEffectEventHandler
{
public:
    void OnEffectFinished(slEffectInstance* instance) override;
};

class MuzzleFlareInstance
{
public:
    MuzzleFlareInstance(aiEntity* entity, int32_t selector);
    virtual ~MuzzleFlareInstance() = default;
    MuzzleFlareInstance(const MuzzleFlareInstance&) = delete;
    MuzzleFlareInstance& operator=(const MuzzleFlareInstance&) = delete;

    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Release() = 0;
    virtual void Update(float dt) = 0;
    virtual void AddLights() {}

    aiEntity* GetEntity() const { return m_entity; }
    int32_t GetSelector() const { return m_selector; }
    bool IsPlaying() const { return m_playing != 0; }
    bool IsInList() const { return m_inList != 0; }
    gfxMuzzleFlareListNode* GetNode() { return &m_node; }

protected:
    void Link();
    void Unlink();
    // The point's world transform into out (left as it was without a plane instance).
    void PointTransform(const gfxWeaponPoint& point, maMatrix4x4* out) const;
    // A value in [-1, 1) from the thread's generator.
    static float DrawRandom();

    aiEntity* m_entity;
    uint8_t m_inList = 0;
    uint8_t m_playing = 0;
    int32_t m_selector;
    gfxMuzzleFlareListNode m_node;
};

class MuzzleFlareInstanceSimple : public MuzzleFlareInstance
{
public:
    MuzzleFlareInstanceSimple(aiEntity* entity, int32_t selector);
    ~MuzzleFlareInstanceSimple() override;
    void Start() override;
    void Stop() override { Release(); }
    void Release() override;
    void Update(float dt) override;

    const std::vector<gfxWeaponPoint>& GetPoints() const { return m_points; }
    const std::vector<slEffectReference*>& GetReferences() const { return m_references; }

private:
    std::vector<gfxWeaponPoint> m_points;
    std::vector<slEffectReference*> m_references;
    // Whether this instance raised the active count (and so may lower it).
    bool m_counted = false;
};

class MuzzleFlareInstanceComplex : public MuzzleFlareInstance
{
public:
    struct Group
    {
        slEffectInstance* effect = nullptr;
        slEffectReference* references[4] = {nullptr, nullptr, nullptr, nullptr};
        gfxWeaponPoint primary;
        gfxWeaponPoint further[4];
        float random = 0.0f;
        gfxPlaneInstanceLight light{};
    };

    MuzzleFlareInstanceComplex(aiEntity* entity, int32_t selector);
    ~MuzzleFlareInstanceComplex() override;
    void Start() override;
    void Stop() override;
    void Release() override;
    void Update(float dt) override;
    void AddLights() override;

    const Group& GetGroup(int32_t g) const { return m_groups[g]; }

private:
    void Place(Group& group);
    Group m_groups[2];
};

class MuzzleFlareInstanceOverheat : public MuzzleFlareInstance
{
public:
    MuzzleFlareInstanceOverheat(aiEntity* entity, int32_t selector);
    ~MuzzleFlareInstanceOverheat() override;
    void Start() override;
    void Stop() override;
    void Release() override;
    void Update(float dt) override;
    void AddLights() override;
    void PlayBurst(int32_t category, int32_t index);

    const std::vector<gfxWeaponPoint>& GetPoints() const { return m_points; }
    slEffectInstance* GetGlow(int32_t i) const { return m_glow[size_t(i)]; }
    slEffectInstance* GetSmoke(int32_t i) const { return m_smoke[size_t(i)]; }
    bool IsPending(int32_t i) const { return m_pending[size_t(i)]; }

private:
    std::vector<gfxWeaponPoint> m_points;
    std::vector<slEffectInstance*> m_glow;
    std::vector<slEffectInstance*> m_smoke;
    std::vector<float> m_timers;
    std::vector<bool> m_pending;
    float m_random = 0.0f;
    gfxPlaneInstanceLight m_lights[2]{};
};

class gfxMuzzleFlareManager : public crSingleton<gfxMuzzleFlareManager>
{
public:
    // The effects the flares use (the level's effect ids unless set otherwise).
    struct Effects
    {
        slEffectID simple = nullptr;   // "ai_planemuzzleflash"
        slEffectID complex = nullptr;  // "plane_muzzleflash"
        slEffectID overheat = nullptr; // "Plane_Overheat"
        slEffectID smoke = nullptr;    // "plane_overheatsmoke"
    };

    gfxMuzzleFlareManager();
    explicit gfxMuzzleFlareManager(const Effects& effects);
    ~gfxMuzzleFlareManager() override;

    MuzzleFlareInstance* CreateInstance(aiEntity* entity, int32_t selector);
    MuzzleFlareInstanceOverheat* CreateOverheatInstance(aiEntity* entity, int32_t selector);
    void ReleaseInstance(MuzzleFlareInstance* instance);
    void AddToActiveList(gfxMuzzleFlareListNode* node);
    static void RemoveFromList(gfxMuzzleFlareListNode* node);
    void Update(float dt);
    void AddLights();

    slEffectInstance* GetSimpleEffect() const { return m_simpleEffect; }
    const Effects& GetEffects() const { return m_effects; }
    slEffectEventHandler* GetEventHandler() { return &m_handler; }
    int32_t GetAllocationCount() const { return m_allocationCount; }
    int32_t GetActiveSimpleCount() const { return m_activeSimpleCount; }
    int32_t& ActiveSimpleCount() { return m_activeSimpleCount; }
    int32_t GetActiveListLength() const;

private:
    void Reset();

    std::vector<MuzzleFlareInstance*> m_instances;
    gfxMuzzleEventHandler m_handler;
    Effects m_effects;
    slEffectInstance* m_simpleEffect = nullptr;
    int32_t m_allocationCount = 0;
    int32_t m_activeSimpleCount = 0;
    gfxMuzzleFlareListNode* m_activeList = nullptr;
};
