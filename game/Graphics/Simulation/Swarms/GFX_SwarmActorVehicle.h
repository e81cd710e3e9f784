#pragma once
// A ground vehicle type of the level (a tank, a truck, a gun emplacement; flak guns too): its
// streamed chunk with three levels of detail and a wreck model, the collision prototype, the
// LOD switch distances and the pool of vehicle instances, one per vehicle entity of that type.
// The turret-posed node transforms of level 0 answer the turret, weapon-point and effect queries.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/Scene/Swarms/GFX_SwarmInstancePool.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmVehicleLOD.h"
#include "Maths/MA_Projection.h"

class aiTurretLoadout;
struct pmShader;
struct pmTexture;
struct pmTexturePack;

class gfxSwarmActorVehicle : public gfxSwarmInstancePoolOf<gfxSwarmVehicleInstance>, public gfxSwarmLODNodes
{
public:
    // An actor filled by hand (tests, scenes outside a level): no chunk, no levels.
    explicit gfxSwarmActorVehicle(uint32_t count) : gfxSwarmActorVehicle("gfxSwarmVehicleInstance", count) {}
    // Starts reading "<kind>/<name>.<kind>.w32.chunk"; thresholds are the screen fractions of
    // the LOD switches (none: 0.09 and 0.035). A missing chunk logs its path and the actor
    // is never drawn.
    // The type's record (none: null) is taken first (TakeProperties).
    gfxSwarmActorVehicle(const char* kindFolder, const char* name, uint32_t count, const std::vector<float>& lodThresholds,
                         float scale, const gfxSwarmActorProperties* record = nullptr)
        : gfxSwarmActorVehicle("gfxSwarmVehicleInstance", count)
    {
        TakeProperties(record);
        StartStreaming(kindFolder, name, lodThresholds, scale);
    }
    ~gfxSwarmActorVehicle() override;

    uint16_t FindNode(const char* name, int32_t lod) override;

    // Polls the chunk read; once done builds the models. 1 done, -1 failed, 0 pending or
    // nothing to poll.
    int32_t UpdateStreaming();
    bool IsStreamingFinished() const { return m_streamingFinished; }
    // Builds the actor from a chunk in memory (copied; the video part holds the images of the
    // chunk's texture pack); false when the chunk is refused (an error naming it; the actor keeps
    // no models).
    bool InstallChunk(const uint8_t* data, size_t size, const uint8_t* video = nullptr, size_t videoSize = 0);
    // The texture pack the chunk brought (null when it holds none or it was refused).
    pmTexturePack* GetTexturePack() const { return m_texturePack; }
    void Update(float) {}

    bool HasModels() const { return m_hasModels; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetChunkPath() const { return m_chunkPath; }
    // Levels 0..2 (null without models) and the wreck.
    const gfxSwarmVehicleLOD* GetLevel(int32_t lod) const
    {
        return m_hasModels && lod >= 0 && lod < gfxSwarmVehicle_LODCount ? &m_lods[lod] : nullptr;
    }
    const gfxSwarmVehicleLOD* GetWreckLOD() const { return m_hasModels ? m_wreck.get() : nullptr; }
    const std::vector<float>& GetLODThresholds() const { return m_lodThresholds; }
    float GetScaledRadius() const { return m_scaledRadius; }

    // The queries read level 0 of the instance's levels; translations are scaled by the
    // instance's scale. Without models: 0 and identity.
    int32_t GetTurretCount(const gfxSwarmVehicleInstance& instance) const;
    maMatrix4x4 GetTurretTransform(const gfxSwarmVehicleInstance& instance, int32_t turret) const;
    // Model space, unscaled: the node's turret-posed matrix up to the root.
    maMatrix4x4 GetInstanceNodeTransform(const gfxSwarmVehicleInstance& instance, uint16_t node) const;
    maMatrix4x4 GetPointTransform(const gfxSwarmVehicleInstance& instance, int32_t list, int32_t position) const;

    // What a draw of an instance at that squared distance takes: the level (the wreck at damage
    // 1 or more, unposed) and "g_damageValue". Null level without models.
    struct DrawChoice
    {
        gfxSwarmVehicleLOD* lod = nullptr;
        int32_t lodNumber = -1;  // -1: the wreck
        float damageValue = 3.0f;
    };
    DrawChoice ChooseDraw(const gfxSwarmVehicleInstance& instance, float distanceSquared, float fieldOfView) const;
    // The level's node matrices posed with the instance's turret angles (the wreck: unposed).
    void PoseNodes(const gfxSwarmVehicleInstance& instance, const gfxSwarmVehicleLOD& lod,
                   std::vector<maMatrix4x4>* matrices) const;

    // Takes what the ground entity update wrote into the pool's transforms into the instances in
    // use: the world matrix, the damage and the turret turns (stored as elevation, heading).
    void TakeEntityStates();
    // Marks the instances to draw (in use, or wrecks after their entity let them go) whose sphere
    // is not wholly outside the view volume and which are nearer than the cull distance; keeps
    // each one's squared distance from the camera. Without models nothing is visible.
    void Cull(const maFrustum& volume, const maVector3D& camera, float fieldOfView);
    bool IsVisible(int32_t instance) const
    {
        return instance >= 0 && size_t(instance) < m_visible.size() && m_visible[size_t(instance)] != 0;
    }
    float GetDistanceSquared(int32_t instance) const
    {
        return instance >= 0 && size_t(instance) < m_distances.size() ? m_distances[size_t(instance)] : 0.0f;
    }
    // The instance's world matrix as the entity last gave it, axis rows made unit length when they
    // are off by more than 0.01.
    maMatrix4x4 GetWorldMatrix(int32_t instance) const;
    void SetWorldMatrix(int32_t instance, const maMatrix4x4& world)
    {
        if (gfxSwarmVehicleInstance* record = GetInstance(instance))
            record->SetWorldMatrix(world);
    }

    // Keeps the type's record (sounds), its death effect and tank flag, and readies a vehicle-kind
    // record's turret load-out: each turret's bounds and rates in radians and its weapon's speed,
    // as the weapon code reads them (the network game's weapon where one is set). Null keeps nothing.
    void TakeProperties(const gfxSwarmActorProperties* record);
    // The record's Turrets, null without a vehicle-kind record.
    const aiTurretLoadout* GetTurretLoadout() const;

    // "DiffuseNormalSpecularDamage", which every level's materials take with the level
    // environment's "ShininessVehicles" once the models are built, "DiffuseNormalSpecularDepthFX"
    // (held) and the damage texture "NonCityScapeDamage_D"; null before the models or when one
    // did not load (the levels' materials then keep their own shaders).
    pmShader* GetDamageShader() const { return m_damageShader; }
    pmShader* GetDepthShader() const { return m_depthShader; }
    pmTexture* GetDamageTexture() const { return m_damageTexture; }

    // The type's death explosion (gfxVehicleDeathEffect) and whether it leaves a burning tank.
    int32_t DeathEffect = 0;
    bool IsTank = false;
    // The type's record (its sounds), null without one.
    const gfxSwarmActorProperties* properties = nullptr;

protected:
    gfxSwarmActorVehicle(const char* instanceTypeName, uint32_t count);
    void StartStreaming(const char* kindFolder, const char* name, const std::vector<float>& lodThresholds, float scale);

private:
    bool BuildFromChunk();
    void ReleaseModels();
    void LoadShaders();
    void ReleaseShaders();
    void ReleaseTexturePack();

    std::string m_name;
    std::string m_kindFolder;
    std::string m_chunkPath;
    std::vector<float> m_lodThresholds;
    std::vector<float> m_distances;
    std::vector<uint8_t> m_visible;
    bool m_streamingFinished = true;
    bool m_hasModels = false;
    uint32_t m_request = 0;
    std::vector<uint8_t> m_chunk;
    // The chunk's second part: its texture pack's images.
    std::vector<uint8_t> m_video;
    // Made from the chunk while the actor has models; its textures fill the names the models use.
    pmTexturePack* m_texturePack = nullptr;
    // Set while the actor has models.
    std::unique_ptr<gfxSwarmVehicleLOD[]> m_lods;
    std::unique_ptr<gfxSwarmVehicleLOD> m_wreck;
    float m_scaledRadius = 0.0f;
    pmShader* m_damageShader = nullptr;
    pmShader* m_depthShader = nullptr;
    pmTexture* m_damageTexture = nullptr;
};

// A flak gun type (mission flak guns are vehicles of the index's Vehicle list whose record
// names weapon points): the weapons of its weapon points (names under "global/weapons").
class gfxSwarmActorFlakGun : public gfxSwarmActorVehicle
{
public:
    explicit gfxSwarmActorFlakGun(uint32_t count) : gfxSwarmActorVehicle("gfxSwarmFlakInstance", count) {}
    gfxSwarmActorFlakGun(const char* kindFolder, const char* name, uint32_t count, const std::vector<float>& lodThresholds,
                         float scale, const gfxSwarmActorProperties* record = nullptr)
        : gfxSwarmActorVehicle("gfxSwarmFlakInstance", count)
    {
        TakeProperties(record);
        StartStreaming(kindFolder, name, lodThresholds, scale);
    }

    std::vector<std::string> weaponPoints;
};

// A train type (locomotives and carriages): "Trains/<name>.Trains.w32.chunk", drawn at scale 1.
class gfxSwarmActorTrain : public gfxSwarmActorVehicle
{
public:
    explicit gfxSwarmActorTrain(uint32_t count) : gfxSwarmActorVehicle(count) {}
    gfxSwarmActorTrain(const char* name, uint32_t count, const std::vector<float>& lodThresholds,
                       const gfxSwarmActorProperties* record = nullptr)
        : gfxSwarmActorVehicle("Trains", name, count, lodThresholds, 1.0f, record)
    {
    }
};

// A searchlight type: its chunk lies with the vehicles' ("Vehicles/<name>.Vehicles.w32.chunk"),
// drawn at its own scale factor or the level's searchlight scale.
class gfxSwarmActorSpotlight : public gfxSwarmActorVehicle
{
public:
    explicit gfxSwarmActorSpotlight(uint32_t count) : gfxSwarmActorVehicle(count) {}
    gfxSwarmActorSpotlight(const char* name, uint32_t count, const std::vector<float>& lodThresholds, float scale,
                           const gfxSwarmActorProperties* record = nullptr)
        : gfxSwarmActorVehicle("Vehicles", name, count, lodThresholds, scale, record)
    {
    }
};

// The stand-ins' names.
using gfxSwarmVehicleActor = gfxSwarmActorVehicle;
using gfxSwarmFlakActor = gfxSwarmActorFlakGun;
using gfxSwarmTrainActor = gfxSwarmActorTrain;
using gfxSwarmSpotlightActor = gfxSwarmActorSpotlight;

// What the entity update gives a vehicle-kind instance each frame: the world matrix and the damage
// d (0..1). With a wreck timer (ground vehicles) a destroyed vehicle keeps its old damage while the
// timer counts down; trains, flak guns and searchlights pass none and switch at once.
void gfxSwarmVehicleInstance_TakeEntityState(gfxSwarmVehicleInstance& instance, const maMatrix4x4& world, float d,
                                             float* wreckTimer, float timeStep);

// Runs UpdateStreaming on every vehicle actor of a registry in slot order; true as soon as one
// has not finished (the actors behind it are not polled).
bool gfxSwarmVehicles_UpdateStreaming(const gfxSwarmRegistryInterface& registry);

// The player's "VehicleTexturesDroppedMipMaps" (0 at start): the top mip levels left out of the
// textures the vehicles' models load when their chunks are built.
void gfxSwarmVehicle_SetDroppedMipMaps(uint32_t levels);
uint32_t gfxSwarmVehicle_GetDroppedMipMaps();
