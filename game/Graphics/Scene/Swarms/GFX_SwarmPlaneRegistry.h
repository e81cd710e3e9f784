#pragma once
// The plane types of a mission as the aircraft entities see them: per plane type (the slot of its
// plane actor, the placements' swarmActorID) its pool of plane instances, its scale, its flight
// properties (unit type, reference speed, ground clearance and taxi geometry), its loadouts and
// flare weapon, its crew counts and decal slots. Least form until instanced rendering and the
// flight model read these from their own records.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInstancePool.h"
#include "Utility/CR_Singleton.h"

class gfxSwarmActorPlaneProperties;

// A plane type's pool; its node queries search five levels of prefixes and read its LODs'
// group tables.
class gfxSwarmPlanePool : public gfxSwarmInstancePoolOf<gfxSwarmPlaneInstance>, public gfxSwarmLODNodes
{
public:
    explicit gfxSwarmPlanePool(uint32_t count) : gfxSwarmInstancePoolOf("gfxSwarmPlaneInstance", count) {}
    ~gfxSwarmPlanePool() override;

    // The plane's levels of detail (owned): made for the model name, its low chunk read at once.
    // allowDecals: the plane draws its colours and decals when its record has decals.
    void StartRenderActor(const char* modelName, bool allowDecals = false);
    // False while the low chunk is read; then every instance gets the levels' render state (none
    // when the chunk failed), the pool takes the collision prototype of the chunk's collision mesh
    // (when it has one) and true is returned. True without a render actor.
    bool CompleteRenderActorLoad();
    gfxSwarmActorPlane* GetRenderActor() const { return m_renderActor.get(); }

    // The flight speeds the plane job turns an instance's speed into its propeller speed with
    // (set with the plane types, read by the job); a high speed of 0 leaves the propeller speed
    // alone.
    struct PropellerSpeeds
    {
        float low = 0.0f;
        float high = 0.0f;
        float idle = 0.0f;  // the propeller speed at the low speed
    };
    void SetPropellerSpeeds(const PropellerSpeeds& speeds) { m_propellerSpeeds = speeds; }
    const PropellerSpeeds& GetPropellerSpeeds() const { return m_propellerSpeeds; }

    uint16_t FindNode(const char* name, int32_t lod) override;
    maMatrix4x4 GetNodeBindTransform(uint16_t node, int32_t lod) override;
    uint16_t GetGroupNode(uint32_t group, uint32_t position, int32_t lod) override;
    uint16_t GetGroupNodeChecked(uint32_t group, uint32_t position, int32_t lod) override;

private:
    std::unique_ptr<gfxSwarmActorPlane> m_renderActor;
    bool m_renderStateMade = false;
    PropellerSpeeds m_propellerSpeeds;
};

// The flight properties of a plane type (one record per plane type).
struct gfxPlaneFlightProperties
{
    int32_t unitType = 0;
    // The speed a placed aircraft starts with and the taxi pitch scales by.
    float referenceSpeed = 0.0f;
    // Height of the model's origin above its wheels.
    float groundClearance = 0.0f;
    // Nose-up angle (radians) while rolling slowly on the ground.
    float taxiAngle = 0.0f;
    // Forward offset of the wheel point.
    float wheelOffset = 0.0f;
};

struct gfxPlaneType
{
    std::string name;
    // The plane registry's actor of the slot (not owned); null: a type without instances.
    gfxSwarmPlanePool* pool = nullptr;
    float scale = 1.0f;
    gfxPlaneFlightProperties flight;
    // The type's record under "global/swarms/planes" (not owned): its load-outs and flare
    // weapon. Null: the type carries no weapons.
    const gfxSwarmActorPlaneProperties* properties = nullptr;
    uint32_t pilotCount = 0;
    uint32_t gunnerCount = 0;
    // What the plane's model has: bomb doors (a bomb-bay hit location, or one that opens with
    // the doors) and landing gear (wheel effect points).
    bool hasBombDoors = false;
    bool hasLandingGear = false;
};

// The type's bomb doors and landing gear from its pool's collision prototype and model effect
// points; both false without a pool.
void gfxPlaneType_ReadFittings(gfxPlaneType& type);

// The plane types by plane actor slot (not owned).
class gfxSwarmPlaneRegistry : public crSingleton<gfxSwarmPlaneRegistry>
{
public:
    // Null when the slot has no type.
    gfxPlaneType* GetPlaneType(int32_t slot) const;
    void SetPlaneType(int32_t slot, gfxPlaneType* type);
    // The slots that have a type, in rising order.
    std::vector<int32_t> GetSlots() const;

    // Set while the plane swarm-actor job batch runs; allocation waits for it.
    bool batchRunning = false;
    int32_t batchWaits = 0;

private:
    std::map<int32_t, gfxPlaneType*> m_types;
};

// The registry's type of a plane actor slot, null without registry or type.
gfxPlaneType* gfxSwarmPlaneRegistry_FindType(int32_t slot);

// The developer switch "Enable default scaling" (on from start-up): while on, a squad leader's
// spacing is its collision radius times its plane type's default scale (gfxPlaneType::scale).
bool gfxSwarmPlane_IsDefaultScalingEnabled();
void gfxSwarmPlane_SetDefaultScalingEnabled(bool enabled);
