#pragma once
// The owner of every simulated object of a mission: the entity table (an entity id indexes it),
// one component table per entity type, the active and inactive lists, anchors, locomotives,
// the entity lists and the pipes jobs call it through. It also creates and deletes, in a fixed
// order, the mission's AI-side managers.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "AI/World/AI_CollisionModelPool.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityActivationList.h"
#include "AI/World/AI_EntityComponents.h"
#include "AI/World/AI_EntityOccupancy.h"
#include "AI/Events/EV_DamageEvents.h"
#include "Job/JOB_Wait.h"
#include "Utility/CR_Singleton.h"
#include "systemsproxy/VerennaProxy/VN_Pipe.h"

class JobBatch;
class aiEntitiesUpdate;
class aiExecuteTable;
class aiSwarmActorBridge;
class twPhysicsSceneManager;
struct ivResultsBuffer;
class aiEntityList;
class aiMissionSpec;
class aiPlaneDamageSettings;
class aiRoadAndRailMap;
class aiRuntimeEntityList;
class utlPositionable;
class utlSerializer;
struct utlAlignedBoxTree;

// What the manager is built from: the mission's entities (slot i holds the entity whose id is
// i), the per-type placement counts, the entity lists and the wingman placements.
struct aiEntityManagerMission
{
    std::vector<aiEntity*> entities;
    uint32_t typeCounts[aiEntityType_Count] = {};
    std::vector<const aiEntityList*> lists;
    std::vector<int32_t> wingmen;
    // Prepared while the manager lives; may be null.
    aiRoadAndRailMap* roadMap = nullptr;

    static aiEntityManagerMission FromSpec(const aiMissionSpec& spec);
};

class aiEntityManager : public crSingleton<aiEntityManager>
{
public:
    explicit aiEntityManager(const aiEntityManagerMission& mission);
    ~aiEntityManager() override;

    static constexpr uint32_t kEntityModifyPipeBytes = 4096;
    static constexpr uint32_t kInvokePipeBytes = 10240;

    int32_t GetEntityCount() const { return int32_t(m_entities.size()); }
    aiEntity* GetEntity(int32_t id) const;
    aiEntity* FindEntityByPlacementId(int32_t placementId) const;
    // Whole name for length <= 0, else the first length characters; -1 when none.
    int32_t FindEntityIdByName(const char* name, int32_t length) const;
    aiEntity* FindAnchorByPlacementId(int32_t placementId) const;
    const utlPositionable* FindPositionableByPlacementId(int32_t placementId, bool anchorsOnly) const;
    aiRuntimeEntityList* GetEntityList(int32_t listId) const;
    int32_t GetPlayerEntityId() const;
    aiEntity* GetPlayerEntity() const;

    bool ActivateEntity(int32_t id);
    bool DeactivateEntity(int32_t id);
    // Damage (1 - health fraction) range in which the player's crash look starts.
    float m_crashEffectRange[2] = {0.0f, 0.0f};
    void SetUnitTypeActive(int32_t unitType, bool activate);
    void RegisterAnchor(aiEntity* anchor);
    void ActivateInitialEntities();
    // Rebuilds the activation lists and entity lists from the slot states after a restore.
    void OnCheckpointRestored();

    // The entity's new slot in the new type's table, or -1.
    int32_t ChangeEntityComponents(aiEntityType oldType, int32_t oldSlot, aiEntityType newType, aiEntity* entity);

    aiEntityComponents* GetComponents(int32_t type) const
    {
        return type >= 0 && type < aiEntityType_Count ? m_components[size_t(type)] : nullptr;
    }
    // The entity's record of the component: the cached one, else the table's (reported when a
    // job may be writing it); null when the entity owns none.
    void* GetComponent(const aiEntity& entity, int32_t component, int32_t access = aiComponentAccess_Reading) const
    {
        if (uint32_t(component) < uint32_t(aiEntity_ComponentCacheSize) &&
            (entity.m_componentCacheMask & (1u << component)) != 0)
            return entity.m_componentCache[component];
        return GetComponentFromTable(entity, component, access);
    }
    void* GetPhysics(const aiEntity& entity, int32_t access = aiComponentAccess_Reading) const
    {
        return GetComponent(entity, aiEntityComponentType_Physics, access);
    }
    void* GetControls(const aiEntity& entity, int32_t access = aiComponentAccess_Reading) const
    {
        return GetComponent(entity, aiEntityComponentType_Controls, access);
    }
    void RebuildComponentCache(aiEntity& entity) const;
    // The entity's swarm instance index, -1 for none (or an id outside the table).
    int32_t GetSwarmInstance(int32_t entityId) const
    {
        return entityId >= 0 && size_t(entityId) < m_swarmInstances.size() ? m_swarmInstances[size_t(entityId)] : -1;
    }
    // The whole table by entity id, as the swarm jobs read it.
    const int32_t* GetSwarmInstanceTable() const { return m_swarmInstances.data(); }
    uint32_t GetSwarmInstanceTableSize() const { return uint32_t(m_swarmInstances.size()); }
    // The actor slot each instance belongs to, by entity id (-1 without one); same size.
    const int32_t* GetSwarmSlotTable() const { return m_swarmSlots.data(); }
    // The instance and the slot of the actor whose pool holds it (-1: none, or the debug boxes).
    void SetSwarmInstance(int32_t entityId, int32_t instance, int32_t slot = -1)
    {
        if (entityId >= 0 && size_t(entityId) < m_swarmInstances.size())
        {
            m_swarmInstances[size_t(entityId)] = instance;
            m_swarmSlots[size_t(entityId)] = instance != -1 ? slot : -1;
        }
    }
    aiEntityPhaseFlags& GetPhaseFlags() { return m_phases; }

    // The bookkeeping of every component table.
    bool SerialiseComponentTables(utlSerializer& serializer);

    // "global/ai/PlaneDamageSettings" as found at construction; null when missing.
    const aiPlaneDamageSettings* GetPlaneDamageSettings() const { return m_planeDamageSettings; }

    aiEntityActivationList& GetActiveList() { return m_activeList; }
    aiEntityActivationList& GetInactiveList() { return m_inactiveList; }
    const std::vector<aiEntity*>& GetAnchors() const { return m_anchors; }
    const std::vector<aiEntity*>& GetActiveAnchors() const { return m_activeAnchors; }
    const std::vector<aiEntity*>& GetLocomotives() const { return m_locomotives; }
    uint32_t GetRemoteCallPipeCapacity() const { return m_remoteCallCapacity; }
    // The remote-call pipe and the entity-modify pipe as {buffer, capacity} (count word first).
    uint8_t* GetRemoteCallPipe() { return m_remoteCallPipe.data(); }
    uint8_t* GetEntityModifyPipe() { return m_entityModifyPipe.data(); }
    // The 35 per-entity callback bindings of the AI program, built with the tables.
    aiExecuteTable* GetExecuteTable() const { return m_executeTable.get(); }
    // The results buffer the AI program's calls answer into (null without one).
    ivResultsBuffer* GetResultsBuffer() const { return m_resultsBuffer; }
    uint32_t GetResultsSlotCount() const { return m_resultsSlots; }
    uint32_t GetCollisionModelPoolCount() const { return m_collisionModels != nullptr ? m_collisionModels->GetCapacity() : 0; }
    aiCollisionModelPool* GetCollisionModelPool() const { return m_collisionModels.get(); }

    void StartPlaneSoundRamp(int32_t entityId);
    // Once a frame while in game.
    void UpdatePlaneSoundFilter(float timeStep);

    // Stage events of the simulation batch; their waits time out as the job settings say.
    JobEvent& GetCollisionToActorEvent() { return m_collisionToActorEvent; }
    JobEvent& GetAvoidanceEvent() { return m_avoidanceEvent; }

    // ---- Per-frame update (AI_EntityUpdate.cpp) ----
    // Acts on the previous simulation batch's job results.
    void Update1(float timeStep);
    // The frame's main-thread work, with the AI program sent in its middle.
    void Update2(float timeStep);
    // Builds and sends the frame's AI program; only Update2 calls it.
    void UpdateNonJobbedAI(float timeStep, float playerTimeStep);
    // After the swarm batches were waited for.
    void UpdateAircraftControlFlags();
    // After Update2 and the first event dispatch.
    void UpdateBufferedBuildingDamage();
    // From the weapon system's per-step update.
    void UpdateFlakBatteries(float timeStep);
    // Stages 1, 2 and 7 of the simulation batch, once per mission.
    void AddEntitiesUpdateJobs(JobBatch& batch);
    void AddCollisionToActorJobs(JobBatch& batch);
    void AddAvoidanceJobs(JobBatch& batch);
    // Called when the simulation batch is kicked: the stage waits of the next frame apply.
    void OnSimulationBatchKicked();
    float GetProgramClock() const { return m_programClock; }
    // The entities of the frame's two per-frame vectors (step 4 of Update2).
    const std::vector<aiEntity*>& GetAttachedEffectEntities() const { return m_attachedEffectEntities; }
    const std::vector<aiEntity*>& GetShipEntities() const { return m_shipEntities; }
    // Entities that stand for cityscape placements: each link is {placement's cell, its entry
    // there, entity id}; the cityscape's damage reaches them.
    struct CityscapeLink
    {
        int32_t cellIndex;
        int32_t entryIndex;
        int32_t entityId;
    };
    void LinkToCityscape(int32_t cellIndex, int32_t entryIndex, int32_t entityId)
    {
        m_cityscapeLinks.push_back({cellIndex, entryIndex, entityId});
    }
    const std::vector<CityscapeLink>& GetCityscapeLinks() const { return m_cityscapeLinks; }
    // Queued building damage (merged and applied by UpdateBufferedBuildingDamage).
    void BufferBuildingDamage(int32_t entityId, const evEvent_DamageEffect& damage);
    // Jobs the stage builders added (the last time each ran).
    int32_t GetCollisionToActorJobCount() const { return m_collisionToActorJobs; }
    int32_t GetAvoidanceJobCount() const { return m_avoidanceJobs; }
    aiEntitiesUpdate* GetEntitiesUpdate() const { return m_entitiesUpdate.get(); }
    aiSwarmActorBridge* GetSwarmActorBridge() const { return m_swarmBridge.get(); }
    // Before the calling thread changes the table or physics records of entities of this type
    // while the swarm batches run: waits for the batch that reads them (when this thread kicked it).
    void WaitSwarmBatchOfType(int32_t type);
    // The occupancy tree: one node per entity with a collision model, its user data the
    // entity's aiEntityOccupancyData; rewritten in step 2 of Update2. Null before construction.
    utlAlignedBoxTree* GetOccupancyTree() const { return m_occupancyTree; }
    // The occupancy tree is the median link of its nodes with ties by node (see
    // aiOccupancyTreeWriter::LinkedInNodeOrder).
    bool IsOccupancyLinkedInNodeOrder() const { return m_occupancyWriter.LinkedInNodeOrder(); }
    // Fills every active entity's node with its record and box and relinks the tree (step 2 of
    // Update2; main thread, no stage-6 job running).
    void RewriteOccupancyTree();

private:
    void UpdateCollisionModelsAndOccupancy(float timeStep);
    // One entity's collision model follows its physics (or its body, which then moves it).
    void UpdateCollisionModel(aiEntity& entity, float timeStep);
    void RebuildFrameVectors();
    void UpdateDeaths();
    void MarkDead(aiEntity& entity);
    void UpdateTerrainAvoidance(aiEntityType type);
    // One slot's avoidance record from the terrain below and ahead of it; safe beside other slots.
    void UpdateTerrainAvoidanceSlot(const aiEntityComponents& table, int32_t slot, aiEntityType type,
                                    const twPhysicsSceneManager* scenes, int32_t playerId);
    void UpdateVehicleTerrainCells();
    void UpdatePlayerFlags(aiEntity* player);
    void ApplyAvoidanceFlags();
    void UpdatePlayerAfterLogic(aiEntity* player, float playerTimeStep);
    void PublishFrameConstants(float timeStep, float playerTimeStep);
    void* GetComponentFromTable(const aiEntity& entity, int32_t component, int32_t access) const;
    void BuildComponentTables(const aiEntityManagerMission& mission);
    void PlaceEntities();
    void MarkListsDirty(const aiEntity* entity);

    aiRoadAndRailMap* m_roadMap = nullptr;
    const aiPlaneDamageSettings* m_planeDamageSettings = nullptr;
    std::vector<aiEntityComponents*> m_components;
    std::vector<int32_t> m_swarmInstances;
    std::vector<int32_t> m_swarmSlots;
    std::vector<uint8_t> m_swarmFlags;
    std::vector<aiEntity*> m_entities;
    aiEntityActivationList m_activeList;
    aiEntityActivationList m_inactiveList;
    std::vector<aiEntity*> m_anchors;
    std::vector<aiEntity*> m_activeAnchors;
    std::vector<aiEntity*> m_locomotives;
    std::vector<std::unique_ptr<aiRuntimeEntityList>> m_lists;
    std::map<int32_t, aiRuntimeEntityList*> m_listsById;
    std::map<int32_t, std::vector<aiRuntimeEntityList*>> m_listsByMember;
    aiEntityPhaseFlags m_phases;
    std::vector<uint8_t> m_remoteCallPipe;
    uint32_t m_remoteCallCapacity = 0;
    std::vector<uint8_t> m_entityModifyPipe;
    std::unique_ptr<aiCollisionModelPool> m_collisionModels;
    uint32_t m_resultsSlots = 0;
    std::unique_ptr<aiExecuteTable> m_executeTable;
    ivResultsBuffer* m_resultsBuffer = nullptr;
    bool m_ownsPipePool = false;
    int32_t m_soundMode = 1;
    float m_soundRampLength = 3.0f;
    float m_soundRampLeft = 0.0f;
    int32_t m_soundTarget = -1;
    JobEvent m_collisionToActorEvent;
    JobEvent m_avoidanceEvent;
    uint8_t m_collisionToActorDone = 0;
    uint8_t m_avoidanceDone = 0;
    float m_programClock = 0.0f;
    std::vector<aiEntity*> m_attachedEffectEntities;
    std::vector<aiEntity*> m_shipEntities;
    std::map<int32_t, std::vector<evEvent_DamageEffect>> m_bufferedBuildingDamage;
    int32_t m_collisionToActorJobs = 0;
    int32_t m_avoidanceJobs = 0;
    std::unique_ptr<aiEntitiesUpdate> m_entitiesUpdate;
    std::unique_ptr<aiSwarmActorBridge> m_swarmBridge;
    utlAlignedBoxTree* m_occupancyTree = nullptr;
    aiOccupancyTreeWriter m_occupancyWriter;
    // This frame's occupancy box of each active entity, by its place in the active list, and
    // whether its node was written.
    struct OccupancyBox
    {
        float box[6];
        bool written;
    };
    std::vector<OccupancyBox> m_occupancyBoxes;
    vnPipe m_remoteCallView = {};
    vnPipe m_entityModifyView = {};
    // Set up and torn down with the manager (AI_EntityUpdate.cpp).
    void CreateUpdateResources();
    void DestroyUpdateResources();
    std::vector<CityscapeLink> m_cityscapeLinks;
};
