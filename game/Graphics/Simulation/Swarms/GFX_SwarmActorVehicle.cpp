// The vehicle actor: chunk streaming, levels, collision, instance queries and the draw choice.
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

#include "Collision/CN_CollisionModelPrototype.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicleProperties.h"
#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Metagame/State/ME_GameState.h"
#include "PHY_CollisionModelPrototype.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "PM_Model.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "Tracing/CR_Log.h"

namespace
{
// Scales row 3, the translation, and leaves the axis rows alone, so a posed node moves to its
// scaled place without its axes growing. A translation of (1, 2, 3) at scale 2 becomes (2, 4, 6).
void ScaleTranslation(maMatrix4x4* m, float scale)
{
    m->m[3][0] *= scale;
    m->m[3][1] *= scale;
    m->m[3][2] *= scale;
}

// The collision prototype: the chunk's collision image scaled when it has boxes, else level
// 0's bounds.
cnCollisionModelPrototype* BuildVehicleCollision(const uint8_t* collision, size_t size, float scale,
                                                 const gfxSwarmVehicleLOD& level0)
{
    phyCollisionModelPrototype* engine =
        collision != nullptr && size != 0 ? phyCollisionModelPrototype::LoadFromMemory(collision, size, "col") : nullptr;
    // An image that loads but has no root or no boxes counts as no collision at all: it is deleted
    // below and the bounds of level 0 take its place. Without a level 0 model either, the result
    // is null.
    if (engine != nullptr && engine->root != nullptr && engine->GetBoxCount() > 0)
    {
        engine->SetScale(scale);
        return cnCollisionModelPrototype::CreateFromEngine(engine, 1000.0f, maVector3D(0.0f, 0.0f, 0.0f));
    }
    delete engine;
    if (level0.model == nullptr)
        return nullptr;
    return cnCollisionModelPrototype::CreateFromBounds(level0.bounds, 1000.0f, maVector3D(0.0f, 0.0f, 0.0f));
}
}  // namespace

// ---- The actor

gfxSwarmActorVehicle::gfxSwarmActorVehicle(const char* instanceTypeName, uint32_t count)
    : gfxSwarmInstancePoolOf(instanceTypeName, count)
{
    // Sized once to the pool's count, as Cull indexes both arrays by instance number. Until the
    // first Cull an instance reads as invisible and infinitely far away.
    m_distances.assign(count, FLT_MAX);
    m_visible.assign(count, 0);
    m_lodThresholds = {0.09f, 0.035f};
}

// Starts the read and returns; the models appear once UpdateStreaming sees it complete. An empty
// threshold list keeps the constructor's defaults. For kind "Trains" and name "Loco" the path is
// "Trains/Loco.Trains.w32.chunk".
void gfxSwarmActorVehicle::StartStreaming(const char* kindFolder, const char* name,
                                          const std::vector<float>& lodThresholds, float scale)
{
    m_name = std::string(name != nullptr ? name : "").substr(0, 63);
    m_kindFolder = std::string(kindFolder != nullptr ? kindFolder : "").substr(0, 63);
    if (!lodThresholds.empty())
        m_lodThresholds = lodThresholds;
    SetScale(scale);
    // The vehicles' shadow values, held from the first actor that finds them.
    gfxSwarmActorVehicleAllProperties_Get();
    m_chunkPath = m_kindFolder + "/" + m_name + "." + m_kindFolder + ".w32.chunk";
    const std::pair<uint32_t, uint32_t> sizes = fiAsync_GetChunkSizes(m_chunkPath.c_str());
    // Leaving here keeps m_request at 0 and m_streamingFinished at its initial true, so a vehicle
    // without a chunk does not hold up gfxSwarmVehicles_UpdateStreaming.
    if (sizes.first == 0)
    {
        crLog_Error("Unable to find Vehicle Chunk %s - you wont have a model\n", m_chunkPath.c_str());
        return;
    }
    // Both buffers get their full size before the request, since the read is handed raw pointers
    // into them. They must not be resized or freed until the request has finished.
    m_chunk.assign(sizes.first, 0);
    m_video.assign(sizes.second, 0);
    m_request = fiAsync_RequestChunk(m_chunkPath.c_str(), m_chunk.data(), m_video.empty() ? nullptr : m_video.data(), 1);
    // A request number of 0 means that no read was started, so there is nothing to wait for.
    m_streamingFinished = m_request == 0;
}

gfxSwarmActorVehicle::~gfxSwarmActorVehicle()
{
    // A pending read still targets m_chunk and m_video, which die with this object, so the
    // destructor waits until the status leaves 0. It drives the file system itself while waiting,
    // as the frame loop cannot do so during this call.
    if (!m_streamingFinished && m_request != 0)
        while (fiAsync_GetRequestStatus(m_request) == 0)
        {
            if (fiSystem_IsStarted())
                fiSystem_Update();
            std::this_thread::yield();
        }
    ReleaseModels();
    ReleaseShaders();
}

void gfxSwarmActorVehicle::LoadShaders()
{
    // One loaded object is enough to skip the whole load. ReleaseModels leaves the shaders alone,
    // so an actor whose chunk is installed again reuses them instead of loading a second set.
    if (m_damageShader != nullptr || m_depthShader != nullptr || m_damageTexture != nullptr)
        return;
    m_damageShader = pmShader_Load("DiffuseNormalSpecularDamage");
    if (m_damageShader == nullptr)
        crLog_Error("Vehicle %s: shader DiffuseNormalSpecularDamage did not load; the materials' own draw\n",
                    m_name.c_str());
    // The vehicles' depth in the scene shadow's splits.
    m_depthShader = pmShader_Load("DiffuseNormalSpecularDepthFX");
    m_damageTexture = pmTexture_CreateNamed("NonCityScapeDamage_D");
    if (pmShaderSymbols_IsStarted())
    {
        const pmShaderSymbolId damage = pmShaderSymbols_GetId("g_damageValue");
        // A negative id means the symbol is unknown. The value is a global shader symbol, not one
        // of this actor's own, so this is just a starting value; ChooseDraw returns the value that
        // belongs to a particular draw.
        if (damage >= 0)
            pmShaderSymbolId_SetFloat(damage, 1.0f);
    }
}

void gfxSwarmActorVehicle::ReleaseShaders()
{
    // The pointers go back to null so that a later LoadShaders passes its guard and loads again.
    for (pmShader** shader : {&m_damageShader, &m_depthShader})
        if (*shader != nullptr)
        {
            pmShader_Destroy(*shader);
            *shader = nullptr;
        }
    if (m_damageTexture != nullptr)
        pmTexture_Destroy(m_damageTexture);
    m_damageTexture = nullptr;
}

// Undoes BuildFromChunk, and is harmless on an actor that has no models. The shaders and the chunk
// buffers stay.
void gfxSwarmActorVehicle::ReleaseModels()
{
    // Instances hold a raw pointer to the array in m_lods (see Attach in BuildFromChunk), so they
    // are detached before the array is freed. The texture pack goes after the levels because their
    // models use its textures.
    for (uint32_t i = 0; i < GetInstanceCount(); ++i)
        GetInstance(int32_t(i))->Detach();
    SetCollisionPrototype(nullptr);
    m_lods.reset();
    m_wreck.reset();
    ReleaseTexturePack();
    m_hasModels = false;
    m_scaledRadius = 0.0f;
}

void gfxSwarmActorVehicle::ReleaseTexturePack()
{
    if (m_texturePack != nullptr)
        pmTexturePack_Destroy(m_texturePack);
    m_texturePack = nullptr;
}

uint16_t gfxSwarmActorVehicle::FindNode(const char* name, int32_t lod)
{
    // With models the streamed level answers. Before that, or for a level outside the range,
    // GetLevel gives null and the pool's own lookup is used.
    if (const gfxSwarmVehicleLOD* level = GetLevel(lod))
        return gfxSwarmLOD_FindNode(*level, name, gfxSwarmLOD_GroundPrefixLevels);
    return gfxSwarmPool_FindGroundNode(*this, name, lod);
}

// The returned status is that of the read, not of the build: a chunk that was read but then
// refused still gives the read's status. Ask HasModels to learn whether the actor can be drawn.
int32_t gfxSwarmActorVehicle::UpdateStreaming()
{
    if (m_request == 0)
        return 0;
    const int32_t status = fiAsync_GetRequestStatus(m_request);
    // Once finished, further polls just repeat the status, so BuildFromChunk runs once per read.
    if (status == 0 || m_streamingFinished)
        return status;
    // Set before the failure test, so a failed read counts as finished too and does not keep the
    // level waiting.
    m_streamingFinished = true;
    if (status < 0)
    {
        std::vector<uint8_t>().swap(m_chunk);
        std::vector<uint8_t>().swap(m_video);
        return status;
    }
    BuildFromChunk();
    return status;
}

bool gfxSwarmActorVehicle::InstallChunk(const uint8_t* data, size_t size, const uint8_t* video, size_t videoSize)
{
    // The old models' streams lie inside m_chunk, so they are released before assign overwrites or
    // moves that buffer. For the same reason data must not point into the actor's own chunk.
    ReleaseModels();
    m_chunk.assign(data, data + size);
    if (video != nullptr)
        m_video.assign(video, video + videoSize);
    else
        m_video.clear();
    m_streamingFinished = true;
    return BuildFromChunk();
}

namespace
{
uint32_t s_vehicleDroppedMipMaps = 0;
} // namespace

void gfxSwarmVehicle_SetDroppedMipMaps(uint32_t levels)
{
    // Takes effect for chunks built from now on; vehicles that already have models keep the
    // textures they loaded.
    s_vehicleDroppedMipMaps = levels;
}

uint32_t gfxSwarmVehicle_GetDroppedMipMaps()
{
    return s_vehicleDroppedMipMaps;
}

// Turns m_chunk and m_video into models, texture pack, shaders and collision. On success m_chunk
// must stay allocated and unmoved while the models live, because they use its memory in place. On
// refusal both buffers are freed and the actor is left without models.
bool gfxSwarmActorVehicle::BuildFromChunk()
{
    gfxVehicleChunkLayout layout;
    std::string error;
    if (!gfxVehicleChunk_Check(m_chunk.data(), m_chunk.size(), &layout, &error))
    {
        crLog_Error("Vehicle chunk %s is unusable (%s); the vehicle is not drawn\n",
                    m_chunkPath.empty() ? m_name.c_str() : m_chunkPath.c_str(), error.c_str());
        std::vector<uint8_t>().swap(m_chunk);
        std::vector<uint8_t>().swap(m_video);
        return false;
    }
    // Indexed by chunk block number: 0 to 2 are the levels of detail and the last entry is the
    // wreck. Entries for empty or unusable blocks stay null.
    pmModel* models[gfxSwarmVehicle_LODCount + 1] = {};
    // The player's dropped mip levels, for the textures the models load.
    pmTexture_SetSizeShift(int32_t(s_vehicleDroppedMipMaps));
    // The size shifts are global settings of the texture code. Both are put back to 0 after the
    // model loop, before the first return that follows, so textures loaded later by others keep
    // their full size.
    pmTexturePack_SetSizeShift(int32_t(s_vehicleDroppedMipMaps));
    // The chunk's own textures first (header in the chunk, images in its second part); with them
    // the models' textures are the pack's and none loads by name.
    const gfxShipChunkBlock& packBlock = layout.blocks[gfxVehicleChunkBlock_TexturePack];
    if (packBlock.size != 0 && pmTexturePack_IsStarted())
    {
        uint8_t* header = m_chunk.data() + packBlock.offset;
        // The header is checked against the block size and the video bytes actually held. A
        // refused pack does not refuse the vehicle: m_texturePack stays null and the models load
        // their textures by name.
        if (const char* reason = pmTexturePack_CheckHeader(header, packBlock.size, m_video.size()))
            crLog_Error("Vehicle %s: its texture pack is unusable (%s); its textures load by name\n", m_name.c_str(),
                        reason);
        else
            m_texturePack = pmTexturePack_CreateFromMemorySized(header, packBlock.size, m_video.data(),
                                                                uint32_t(m_video.size()));
    }
    // Also a global switch, so it is turned on just for the model loop and turned off under the
    // same condition.
    if (m_texturePack != nullptr)
        pmTexture_SetLoadSuppressed(1);
    for (int32_t b = gfxVehicleChunkBlock_Lod0; b <= gfxVehicleChunkBlock_Wreck; ++b)
        if (layout.blocks[b].size != 0)
        {
            // In place: the model's streams stay in the chunk buffer.
            models[b] = pmModel_LoadFromMemory(m_chunk.data() + layout.blocks[b].offset, layout.blocks[b].size);
            if (models[b] == nullptr)
                crLog_Error("Vehicle %s: model block %d is unusable\n", m_name.c_str(), b);
        }
    if (m_texturePack != nullptr)
        pmTexture_SetLoadSuppressed(0);
    pmTexturePack_SetSizeShift(0);
    pmTexture_SetSizeShift(0);
    // All three levels are required, while the wreck is not part of this test. No level object
    // holds the models yet, so they are destroyed by hand here, before the chunk memory they lie
    // in is freed.
    if (models[0] == nullptr || models[1] == nullptr || models[2] == nullptr)
    {
        auto state = [&](int32_t l) { return models[l] != nullptr ? "Present" : "Missing"; };
        crLog_Fatal("Vehicle %s is missing lod. lod[0]->%s, lod[1]->%s, lod[2]->%s", m_name.c_str(), state(0), state(1),
                    state(2));
        for (pmModel* model : models)
            if (model != nullptr)
                pmModel_Destroy(model);
        ReleaseTexturePack();
        std::vector<uint8_t>().swap(m_chunk);
        std::vector<uint8_t>().swap(m_video);
        return false;
    }
    m_lods = std::make_unique<gfxSwarmVehicleLOD[]>(gfxSwarmVehicle_LODCount);
    m_wreck = std::make_unique<gfxSwarmVehicleLOD>();
    for (int32_t l = 0; l < gfxSwarmVehicle_LODCount; ++l)
        m_lods[l].Load(m_name.c_str(), models[l], l);
    m_wreck->Load(m_name.c_str(), models[gfxVehicleChunkBlock_Wreck], 0);
    // Every node of every level draws with the damage shader at the level's vehicle shininess.
    LoadShaders();
    const float shininess = gfxEnvironmentHandOver::GetVehicleShininess();
    for (int32_t l = 0; l < gfxSwarmVehicle_LODCount; ++l)
        m_lods[l].SetShaders(m_damageShader, nullptr, shininess);
    m_wreck->SetShaders(m_damageShader, nullptr, shininess);
    m_hasModels = true;
    // The pool's instances exist since construction, before any chunk arrived, so they receive the
    // levels and the scale here. This comes after Load because they read the level data through
    // the pointer.
    for (uint32_t i = 0; i < GetInstanceCount(); ++i)
        GetInstance(int32_t(i))->Attach(m_lods.get(), GetScale());
    // ChooseDraw and Cull both derive their distances from this radius, so it has to be set
    // together with the levels. A sphere of radius 3 at scale 2 gives 6.
    m_scaledRadius = m_lods[0].sphere.radius * GetScale();
    const gfxShipChunkBlock& collision = layout.blocks[gfxVehicleChunkBlock_Collision];
    // Built last, since the fallback for a chunk without collision boxes needs the bounds of the
    // loaded level 0.
    SetCollisionPrototype(BuildVehicleCollision(collision.size != 0 ? m_chunk.data() + collision.offset : nullptr,
                                                collision.size, GetScale(), m_lods[0]));
    return true;
}

int32_t gfxSwarmActorVehicle::GetTurretCount(const gfxSwarmVehicleInstance& instance) const
{
    return instance.lods != nullptr ? int32_t(instance.lods[0].turretLocators.size()) : 0;
}

maMatrix4x4 gfxSwarmActorVehicle::GetInstanceNodeTransform(const gfxSwarmVehicleInstance& instance, uint16_t node) const
{
    if (instance.lods == nullptr)
        return maMatrix4x4_Identity;
    gfxSwarmVehicleLOD& level0 = instance.lods[0];
    // The pose is written into level 0's own nodeMatrices, which all attached instances of this
    // type share. The result is returned by value and stays valid, but the matrices hold the pose
    // of whichever instance was asked last, so calls for one type must not overlap.
    level0.ApplyTurretAngles(instance.turretAngles, level0.nodeMatrices);
    return level0.GetNodeModelTransform(node);
}

maMatrix4x4 gfxSwarmActorVehicle::GetTurretTransform(const gfxSwarmVehicleInstance& instance, int32_t turret) const
{
    if (instance.lods == nullptr || turret < 0 || size_t(turret) >= instance.lods[0].turretLocators.size())
        return maMatrix4x4_Identity;
    maMatrix4x4 transform = GetInstanceNodeTransform(instance, instance.lods[0].turretLocators[size_t(turret)]);
    // Node transforms are in unscaled model space; scaling the translation brings the turret to
    // the size at which the instance is drawn.
    ScaleTranslation(&transform, instance.scale);
    return transform;
}

maMatrix4x4 gfxSwarmActorVehicle::GetPointTransform(const gfxSwarmVehicleInstance& instance, int32_t list,
                                                    int32_t position) const
{
    if (instance.lods == nullptr || list < 0 || list >= gfxSwarmVehicle_PointLists)
        return maMatrix4x4_Identity;
    const std::vector<gfxSwarmLocatorRef>& points = instance.lods[0].points[list];
    if (position < 0 || size_t(position) >= points.size())
        return maMatrix4x4_Identity;
    const gfxSwarmLocatorRef& point = points[size_t(position)];
    const maMatrix4x4 node = GetInstanceNodeTransform(instance, point.node);
    maMatrix4x4 transform;
    // The point's matrix is relative to its node, so combining it with the posed node makes a
    // weapon point on a turret follow that turret's angles.
    maMatrix4x4_Multiply(&transform, node, instance.lods[0].GetLocatorMatrix(point));
    ScaleTranslation(&transform, instance.scale);
    return transform;
}

gfxSwarmActorVehicle::DrawChoice gfxSwarmActorVehicle::ChooseDraw(const gfxSwarmVehicleInstance& instance,
                                                                  float distanceSquared, float fieldOfView) const
{
    DrawChoice choice;
    if (!m_hasModels)
        return choice;
    // From damage 1 the wreck replaces the levels whatever the distance or forced level, and
    // lodNumber keeps its -1.
    if (instance.damage >= 1.0f)
    {
        choice.lod = m_wreck.get();
        choice.damageValue = gfxSwarmVehicle_DamageValue(instance.damage);
        return choice;
    }
    float distances[2] = {};
    const int32_t count = gfxSwarmVehicle_LODDistances(m_lodThresholds, m_scaledRadius, fieldOfView, distances);
    const int32_t number = gfxSwarmVehicle_ChooseLOD(distanceSquared, distances, count, instance.forcedLod);
    // Keeps the number a valid index into m_lods, also when a forced level lies outside the range:
    // 5 becomes 2.
    choice.lodNumber = std::clamp(number, 0, gfxSwarmVehicle_LODCount - 1);
    choice.lod = &m_lods[choice.lodNumber];
    choice.damageValue = gfxSwarmVehicle_DamageValue(instance.damage);
    return choice;
}

void gfxSwarmActorVehicle::PoseNodes(const gfxSwarmVehicleInstance& instance, const gfxSwarmVehicleLOD& lod,
                                     std::vector<maMatrix4x4>* matrices) const
{
    *matrices = lod.bindMatrices;
    // The wreck is recognised by its address and keeps its bind pose. The matrices go to the
    // caller's vector, so unlike GetInstanceNodeTransform this leaves the shared level untouched.
    if (&lod != m_wreck.get())
        lod.ApplyTurretAngles(instance.turretAngles, *matrices);
}

void gfxSwarmActorVehicle::TakeEntityStates()
{
    for (uint32_t i = 0; i < GetInstanceCount(); ++i)
    {
        const gfxSwarmInstanceTransform* state = IsInUse(int32_t(i)) ? GetTransform(int32_t(i)) : nullptr;
        // Released slots are skipped rather than reset. Their last matrix and damage remain, which
        // is what lets Cull go on showing a wreck whose entity has gone.
        if (state == nullptr)
            continue;
        gfxSwarmVehicleInstance& instance = *GetInstance(int32_t(i));
        instance.SetWorldMatrix(state->matrix);
        instance.damage = state->damageLevel;
        // The state stores elevation at index 0 and heading at index 1, while SetTurretAngles
        // takes the heading first, hence the swapped order.
        for (int32_t k = 0; k < gfxSwarmInstance_MaxTurrets; ++k)
            instance.SetTurretAngles(k, state->turretAngles[k][1], state->turretAngles[k][0]);
    }
}

maMatrix4x4 gfxSwarmActorVehicle::GetWorldMatrix(int32_t instance) const
{
    const gfxSwarmVehicleInstance* record =
        instance >= 0 && uint32_t(instance) < GetInstanceCount() ? const_cast<gfxSwarmActorVehicle*>(this)->GetInstance(instance)
                                                                 : nullptr;
    if (record == nullptr)
        return maMatrix4x4_Identity;
    // Works on a copy; the instance keeps the matrix as the entity gave it.
    maMatrix4x4 world = record->matrix;
    for (int32_t row = 0; row < 3; ++row)
    {
        const maVector3D axis = maMatrix4x4_GetAxis(world, row);
        const float length = std::sqrt(maVector3D::Dot(axis, axis));
        // An axis of length 1.005 is left as it is and one of length 1.5 is divided down to 1. A
        // zero axis has no direction to restore and is skipped, which also avoids dividing by
        // zero.
        if (length > 0.0f && std::fabs(length - 1.0f) > 0.01f)
            maMatrix4x4_SetAxis(&world, row, maVector3D(axis.x / length, axis.y / length, axis.z / length),
                                world.m[row][3]);
    }
    return world;
}

void gfxSwarmActorVehicle::Cull(const maFrustum& volume, const maVector3D& camera, float fieldOfView)
{
    // One distance serves the whole type, since it depends on the type's radius and the field of
    // view. It is squared, so the loop compares without taking roots.
    const float cullSquared = gfxSwarmVehicle_CullDistanceSquared(m_scaledRadius, fieldOfView);
    for (uint32_t i = 0; i < GetInstanceCount(); ++i)
    {
        m_visible[i] = 0;
        const gfxSwarmVehicleInstance& instance = *GetInstance(int32_t(i));
        // This test must come before m_lods is read, as that is null without models. A skipped
        // instance becomes invisible but keeps the distance from an earlier call, so check
        // IsVisible before relying on GetDistanceSquared.
        if (!m_hasModels || (!IsInUse(int32_t(i)) && instance.damage < 1.0f))
            continue;
        const maMatrix4x4 world = GetWorldMatrix(int32_t(i));
        maVector3D centre;
        maMatrix4x4_TransformPoint(&centre, world, m_lods[0].sphere.centre);
        const maVector3D offset(centre.x - camera.x, centre.y - camera.y, centre.z - camera.z);
        m_distances[i] = maVector3D::Dot(offset, offset);
        m_visible[i] = maFrustum_IntersectsSphere(volume, maBoundingSphere{centre, m_scaledRadius}) &&
                               m_distances[i] < cullSquared
                           ? 1
                           : 0;
    }
}

void gfxSwarmActorVehicle::TakeProperties(const gfxSwarmActorProperties* record)
{
    if (record == nullptr)
        return;
    // The pointer is kept, not a copy, so the record must outlive the actor.
    properties = record;
    DeathEffect = record->DeathEffect;
    IsTank = record->IsTank;
    if (const aiTurretLoadout* loadout = GetTurretLoadout())
    {
        const meGameState* state = meGameState::GetInstance();
        // Without a game state the session counts as a single-player one.
        const bool networkGame = state != nullptr && state->IsNetworkGame();
        // The conversion writes into the record itself despite the const pointer, so other readers
        // of that record see the converted values as well.
        for (aiTurretProperties& turret : const_cast<aiTurretLoadout*>(loadout)->Turrets)
            turret.ConvertUnits(networkGame);
    }
}

const aiTurretLoadout* gfxSwarmActorVehicle::GetTurretLoadout() const
{
    const gfxSwarmActorVehiclePropertiesBase* record = gfxSwarmActorVehicleProperties_AsBase(properties);
    return record != nullptr ? &record->Turrets : nullptr;
}

void gfxSwarmVehicleInstance_TakeEntityState(gfxSwarmVehicleInstance& instance, const maMatrix4x4& world, float d,
                                             float* wreckTimer, float timeStep)
{
    instance.SetWorldMatrix(world);
    // The old damage goes in along with the new one, so that with a wreck timer the helper can
    // hold it back while the timer runs. A null timer makes the switch immediate.
    instance.damage = gfxSwarmVehicle_NextDamage(instance.damage, d, wreckTimer, timeStep);
}

bool gfxSwarmVehicles_UpdateStreaming(const gfxSwarmRegistryInterface& registry)
{
    for (int32_t slot : registry.GetSlots())
    {
        auto* vehicle = dynamic_cast<gfxSwarmActorVehicle*>(registry.GetActor(slot));
        // Slots that hold another kind of actor, or none, do not count as unfinished.
        if (vehicle == nullptr)
            continue;
        vehicle->UpdateStreaming();
        // Actors behind an unfinished one wait for a later call, so this has to be called again
        // until it returns false. With slots A done, B pending and C pending, A and B are polled
        // and C is not.
        if (!vehicle->IsStreamingFinished())
            return true;
    }
    return false;
}
