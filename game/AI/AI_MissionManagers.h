#pragma once
// Least forms of the mission-time managers the entity manager creates and deletes. Each keeps
// what the entity manager hands it and notes its creation and destruction in the manager
// record, which is how mission start-up and shut-down order can be followed.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Maths/MA_Geometry.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"
#include "Utility/UTL_Visitor.h"
#include "systemsproxy/VerennaProxy/VN_Pipe.h"

// "+name" on creation, "-name" on destruction, in order.
std::vector<std::string>& aiManagerRecord_Get();
void aiManagerRecord_Add(const char* name, bool created);

// Calls the per-frame update makes into the stand-ins ("aiQueryManager:PerformQueries", ...),
// in order; cleared by the tests that read it.
std::vector<std::string>& aiStandInCalls_Get();
void aiStandInCalls_Add(const char* call);

// What replaying a call pipe found (AI_RemoteCalls.h).
struct aiReplayCounts;

class aiRecordedManager
{
public:
    explicit aiRecordedManager(const char* name) : m_name(name) { aiManagerRecord_Add(name, true); }
    virtual ~aiRecordedManager() { aiManagerRecord_Add(m_name, false); }
    aiRecordedManager(const aiRecordedManager&) = delete;
    aiRecordedManager& operator=(const aiRecordedManager&) = delete;

private:
    const char* m_name;
};

#define AI_RECORDED_SINGLETON(Class)                                                                                   \
    class Class : public crSingleton<Class>, public aiRecordedManager                                                  \
    {                                                                                                                  \
    public:                                                                                                            \
        Class() : aiRecordedManager(#Class) {}                                                                         \
        void Update(float) { aiStandInCalls_Add(#Class ":Update"); }                                                   \
    }

AI_RECORDED_SINGLETON(aiPlayerEffectsListener);
AI_RECORDED_SINGLETON(aiPlayerSupport);

// The player's wingmen: each has a health gate, a fraction of its maximum health below which
// damage does not take it.
class aiWingmenManager : public crSingleton<aiWingmenManager>, public aiRecordedManager
{
public:
    aiWingmenManager() : aiRecordedManager("aiWingmenManager") {}
    void SetHealthGate(int32_t entityId, float gate) { m_gates[entityId] = gate; }
    // -1 (logged) when the entity is not a wingman.
    float GetHealthGate(int32_t entityId) const;

private:
    std::map<int32_t, float> m_gates;
};

// Death cutscenes: told of every dead entity; a flag while one plays.
class aiDeathCutsceneManager : public crSingleton<aiDeathCutsceneManager>, public aiRecordedManager
{
public:
    aiDeathCutsceneManager() : aiRecordedManager("aiDeathCutsceneManager") {}
    void OnEntityDead(int32_t entityId) { deadEntities.push_back(entityId); }
    bool IsPlaying() const { return playing; }
    // Takes an entity whose dying physics reached its death-type state.
    void TakeEntity(int32_t entityId) { takenEntities.push_back(entityId); }
    void Update(float) { aiStandInCalls_Add("aiDeathCutsceneManager:Update"); }

    std::vector<int32_t> takenEntities;

    std::vector<int32_t> deadEntities;
    bool playing = false;
};

// The query manager's record of one entity, indexed by the entity's occupancy id.
constexpr int32_t aiOccupancy_MaxHitLocations = 32;
// Bits of aiEntityOccupancyData::flags.
constexpr uint8_t aiOccupancyFlag_FlightBit3 = 0x1;
constexpr uint8_t aiOccupancyFlag_FlightBit8 = 0x2;
constexpr uint8_t aiOccupancyFlag_OnGround = 0x4;
constexpr uint8_t aiOccupancyFlag_NoHitTestScaling = 0x8;

struct aiEntityOccupancyData
{
    uint16_t entityId = 0xFFFF;
    uint16_t hitLocationCount = 0;
    uint16_t hitLocationIds[aiOccupancy_MaxHitLocations] = {};
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    maQuaternion orientation = maQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
    int32_t team = 0;
    int32_t type = 0;
    int32_t unitType = 0;
    float radius = 0.0f;
    uint32_t swarmActorId = 0;
    uint8_t flags = 0;
};

typedef utlVisitor<unsigned char, aiEntityOccupancyData*> aiOccupancyVisitor;
struct ivResultDatabase;
class aiEntity;

// Procedure ids of the query manager's pipe; the least form answers every query "none".
constexpr uint32_t aiQueryProcedure_First = 0x0A510001;
constexpr uint32_t aiQueryProcedure_Last = 0x0A5100FF;
// The answer a query gets when nothing was found.
constexpr int32_t aiQueryAnswer_None = -1;

class aiQueryManager : public crSingleton<aiQueryManager>, public aiRecordedManager
{
public:
    static constexpr uint32_t kPipeBytes = 4096;

    explicit aiQueryManager(uint32_t capacity);
    ~aiQueryManager() override;
    uint32_t GetCapacity() const { return m_capacity; }
    // Acts on the queries the previous batch's jobs sent (recorded).
    void ActOnJobResults();
    // Runs the queued queries (recorded).
    void PerformQueries();
    vnPipe* GetPipe() { return &m_pipe; }
    // Handles the query records of the pipe (other ids count unhandled): entity-state and
    // waypoint queries get their answers (AI_Query.h); every other query's result handle,
    // when it has one and a registry is given, gets the answer "none" (aiQueryAnswer_None,
    // 4 bytes).
    aiReplayCounts ReplayPipe(vnReceivePipe* pipe, const ivResultDatabase* registry);
    // Null outside the table.
    aiEntityOccupancyData* GetOccupancy(uint32_t id) { return id < m_occupancy.size() ? &m_occupancy[id] : nullptr; }

    // Calls the visitor for every entity whose occupancy box (its collision model's position
    // grown by its scaled radius) meets the box, in entity order, until the visitor answers 0.
    // Least form: the records handed over are made from the entities' collision models on each
    // visit, not kept in a box tree.
    static void VisitEntitiesInBox(const maAlignedBox& box, aiOccupancyVisitor& visitor);
    // The record of one entity as the least form makes it (id, pose from its collision model,
    // team, type, the no-scaling flag).
    static aiEntityOccupancyData MakeOccupancy(const aiEntity& entity);

private:
    uint32_t m_capacity;
    std::vector<aiEntityOccupancyData> m_occupancy;
    vnPipe m_pipe = {};
};

// Network play: the controller that takes over network players' entities.
class aiNetworkController : public crSingleton<aiNetworkController>, public aiRecordedManager
{
public:
    aiNetworkController() : aiRecordedManager("aiNetworkController") {}
    std::vector<int32_t> handedOver;
    // Seconds a remote entity's record may go unrefreshed before its world contacts are
    // treated as remote ones.
    float thresholdTime = 0.0f;
};

#undef AI_RECORDED_SINGLETON

// Attack and defend tokens: an entity that deactivates, dies or respawns gives back every token
// it holds and every token held on it.
#include "AI/AI_TokenSystem.h"

// The local player's target manager: its air target and friendly target (entity ids, -1 none).
class aiPlayerTargetManager : public crSingleton<aiPlayerTargetManager>
{
public:
    int32_t airTarget = -1;
    int32_t friendlyTarget = -1;
};

// The running mission and its script manager live in their own files; callers of the managers
// see them through this header as before.
#include "AI/AI_Mission.h"
