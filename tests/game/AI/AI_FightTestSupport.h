/*
 * Gives combat code the surroundings it posts into and the records it reads, then decodes what it
 * posted. While a twFightPipes lives, remote calls land in its pipes; a test runs the code, uses
 * Take to get the calls new since the last read, and may reply through Answer with a call's result
 * handle. twFightAircraft supplies the aircraft's state, twFightRandom repeatable random numbers
 * and twFightManoeuvres the actions that sequences point at. The pipes and the generator are
 * installed outside their objects, so both must be alive while the code under test runs.
 */
#pragma once
// An aircraft in a fight for the EngageTarget, dogfight and evasion tests: its records, a pilot's
// logic properties, the remote-call pipes bound for the scope (one pipe per target) with a
// results buffer, and a reader of the calls the code under test posted.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "AI/Decisions/AI_Action.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_LogicProperties.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Mission/AI_MissionActionSequence.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Events/EV_EventQueue.h"
#include "Utility/UTL_Random.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"
#include "systemsproxy/Invoke/IV_Invoke.h"
#include "systemsproxy/Invoke/IV_Results.h"
#include "systemsproxy/VerennaProxy/VN_Pipe.h"

// One posted call.
struct twPostedCall
{
    uint32_t procedure;
    // Third word of the command header, kept so that a reply can be addressed with Answer.
    uint32_t result;
    std::vector<uint8_t> payload;

    // The index counts 4-byte words. An 8-byte payload has words 0 and 1; asking for word 2 needs
    // 12 bytes and gives 0, which looks the same as a stored 0, so check the payload size where
    // that matters.
    int32_t Int(uint32_t index) const
    {
        int32_t value = 0;
        if (payload.size() >= (index + 1) * 4)
            std::memcpy(&value, payload.data() + index * 4, 4);
        return value;
    }
    float Float(uint32_t index) const
    {
        // Reinterprets the stored bits, with the same bounds as Int; it does not convert an
        // integer to a float.
        float value = 0.0f;
        if (payload.size() >= (index + 1) * 4)
            std::memcpy(&value, payload.data() + index * 4, 4);
        return value;
    }
    // The 16-bit flag word after the entity of the flight-flag requests.
    uint16_t Half() const
    {
        uint16_t value = 0;
        // Six bytes are the 4-byte entity followed by the 2-byte flags.
        if (payload.size() >= 6)
            std::memcpy(&value, payload.data() + 4, 2);
        return value;
    }
};

class twFightPipes
{
public:
    // Bytes per pipe. Nothing here rewinds a pipe after a read, so this has to hold what is posted
    // over the object's whole life, not just between two Takes.
    static constexpr uint32_t k_capacity = 16384;

    twFightPipes()
    {
        ivResultDatabase_Initialise(&m_registry, 1);
        m_results = ivResultsBuffer_Create(&m_registry, 64, 132);
        for (vnPipe& pipe : m_pipes)
            vnPipe_Create(&pipe, k_capacity);
        // Events have a pipe of their own that is not bound to the scope; it is handed to the
        // event manager further down instead.
        vnPipe_Create(&m_events, k_capacity);
        vnPipe_Open(&m_events);
        m_scope = new ivInvokeScope(m_results);
        for (uint32_t t = 0; t < ivInvokeTarget_Count; ++t)
            m_scope->Bind(ivInvokeTarget(t), {m_pipes[t].buffer, m_pipes[t].capacity});
        evEventManager_SetRemoteTarget(&m_events);
        // The array has no initialiser, so without this the first Take would start from an
        // indeterminate offset.
        m_read.fill(0);
        // The per-level pursuit constants (constant 65): pursue ranges 400 to 600 at every level.
        dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
        for (aiXPLogicProperties* level : {&m_global.GlobalBossLogic, &m_global.GlobalAceLogic,
                                           &m_global.GlobalVeteranLogic, &m_global.GlobalPilotLogic,
                                           &m_global.GlobalRookieLogic, &m_global.GlobalRookieMinusLogic})
            *level = {400.0f, 600.0f, 0.5f};
        // Created once the six levels above are filled in, so that the store starts from complete
        // values.
        m_globalStore = new dfStore(1, uint32_t(sizeof(m_global)), &m_global);
        dfConstants_RegisterLarge(aiLogicLargeConstant_GlobalLogicProperties, m_globalStore);
    }
    ~twFightPipes()
    {
        // Undone from the outside in: the store is unregistered, then deleted, and after that the
        // constant table is shut down.
        dfConstants_UnregisterLarge(aiLogicLargeConstant_GlobalLogicProperties, m_globalStore);
        delete m_globalStore;
        dfConstants_Shutdown();
        // Detached before the pipe is destroyed, or the event manager would keep a pointer to it.
        evEventManager_SetRemoteTarget(nullptr);
        // The scope was bound to the pipes' buffers, so it ends before they are destroyed.
        delete m_scope;
        for (vnPipe& pipe : m_pipes)
            vnPipe_Destroy(&pipe);
        vnPipe_Destroy(&m_events);
        // The results buffer is freed here through the registry, which is why m_results is not
        // freed on its own.
        for (uint32_t i = 0; i < m_registry.count; ++i)
            ivResultsBuffer_Free(m_registry.buffers[i]);
        ivResultDatabase_Free(&m_registry);
    }
    // The event manager, the scope and the store were given addresses of members, so a copy would
    // share them and release them twice.
    twFightPipes(const twFightPipes&) = delete;
    twFightPipes& operator=(const twFightPipes&) = delete;

    // The calls posted to the target since the last Take for it.
    std::vector<twPostedCall> Take(ivInvokeTarget target)
    {
        // Each target has its own read offset. If 40 bytes are written at the first Take, it
        // decodes 0 to 40 and the next one starts at 40, giving an empty list when nothing was
        // posted in between.
        const uint32_t written = m_scope->GetBytesWritten(target);
        std::vector<twPostedCall> calls = Decode(vnPipe_GetDataStart(&m_pipes[target]), m_read[target], written);
        m_read[target] = written;
        return calls;
    }
    std::vector<twPostedCall> TakeEvents()
    {
        // The scope does not count this pipe, so the end comes from the pipe's own position.
        const uint32_t written = m_events.position;
        std::vector<twPostedCall> calls = Decode(vnPipe_GetDataStart(&m_events), m_eventsRead, written);
        m_eventsRead = written;
        return calls;
    }
    // Filters a list already taken and keeps its order. To look for several procedures, keep the
    // result of one Take and filter it repeatedly, because a second Take no longer returns those
    // calls.
    static std::vector<twPostedCall> Only(const std::vector<twPostedCall>& calls, uint32_t procedure)
    {
        std::vector<twPostedCall> matching;
        for (const twPostedCall& call : calls)
            if (call.procedure == procedure)
                matching.push_back(call);
        return matching;
    }

    void Answer(ivResult handle, const void* data, uint32_t size) { ivResult_Send(&m_registry, handle, data, size); }
    void AnswerInt(ivResult handle, int32_t value) { Answer(handle, &value, sizeof(value)); }

private:
    // Walks commands stored back to back, each a header of procedure, payload size in bytes and
    // result handle, followed by the payload. Both offsets must lie on command boundaries. With a
    // 12-byte header, a call with 8 payload bytes moves the position on by 20.
    static std::vector<twPostedCall> Decode(const uint8_t* data, uint32_t from, uint32_t to)
    {
        std::vector<twPostedCall> calls;
        uint32_t at = from;
        while (at + vnPipe_CommandHeaderSize <= to)
        {
            uint32_t words[3];
            std::memcpy(words, data + at, sizeof(words));
            at += vnPipe_CommandHeaderSize;
            // The middle word is skipped here because it is the payload size, used just below.
            twPostedCall call{words[0], words[2], {}};
            call.payload.assign(data + at, data + at + words[1]);
            at += words[1];
            calls.push_back(call);
        }
        return calls;
    }

    ivResultDatabase m_registry;
    ivResultsBuffer* m_results = nullptr;
    vnPipe m_pipes[ivInvokeTarget_Count];
    vnPipe m_events;
    ivInvokeScope* m_scope = nullptr;
    std::array<uint32_t, ivInvokeTarget_Count> m_read;
    aiGlobalLogicProperties m_global;
    dfStore* m_globalStore = nullptr;
    uint32_t m_eventsRead = 0;
};

// A seeded generator current on this thread for the scope.
class twFightRandom
{
public:
    explicit twFightRandom(uint32_t seed)
    {
        utlRandom_Seed(&m_random, seed);
        // The generator that was current is remembered and put back by the destructor, so scopes
        // can nest if they end in reverse order.
        m_previous = utlRandom_SetCurrent(&m_random);
    }
    ~twFightRandom() { utlRandom_SetCurrent(m_previous); }
    // The thread points at m_random inside this object, so it must stay at one address.
    twFightRandom(const twFightRandom&) = delete;
    twFightRandom& operator=(const twFightRandom&) = delete;

private:
    utlRandom m_random;
    utlRandom* m_previous;
};

// Actions and sequences kept at fixed addresses for the lists that point at them.
class twFightManoeuvres
{
public:
    aiMissionAction* Add(const char* name, aiMissionActionType type)
    {
        // The reference and the returned pointer stay valid through later Adds, because growing a
        // deque at its end does not move its elements.
        aiMissionAction& action = m_actions.emplace_back();
        action.Name = crString(name);
        action.Type = type;
        action.Direction = aiManeuverDirection_Straight;
        aiMissionActionGrade grade;
        grade.Duration = 1.0f;
        grade.Speed = 90.0f;
        grade.Assisted = 2;
        action.Grades.push_back(grade);
        return &action;
    }
    // The sequence stores the pointers in the order given and does not own the actions, so the
    // twFightManoeuvres that made them must outlive it.
    static aiMissionActionSequence Ordered(std::vector<aiMissionAction*> actions, uint32_t loops = 1)
    {
        aiMissionActionSequence sequence;
        sequence.IsAnOrderedSequence = true;
        sequence.LoopCount = loops;
        for (aiMissionAction* action : actions)
            sequence.Maneuvers.push_back(action);
        return sequence;
    }

private:
    std::deque<aiMissionAction> m_actions;
};

// The own aircraft (id 7) at the origin, 3000 up, nose along +Z, and its hostile target (id 21)
// ahead of it, flying the same way.
struct twFightAircraft
{
    static constexpr int32_t k_self = 7;
    static constexpr int32_t k_target = 21;

    aiFlightPhysics physics;
    aiKnowledgeComplex knowledge;
    aiActionQueue queue;
    aiFlightControls controls;
    aiLogicProperties properties;

    twFightAircraft()
    {
        // Zeroing comes first, as it would wipe the values set below. The queue and the logic
        // properties are left out: the queue has its own initialiser, and the properties keep what
        // their constructor gave them.
        std::memset(&physics, 0, sizeof(physics));
        std::memset(&knowledge, 0, sizeof(knowledge));
        std::memset(&controls, 0, sizeof(controls));
        aiActionQueue_Init(queue);
        physics.m_common.m_entityId = k_self;
        physics.m_common.m_propertiesIndex = -1;
        physics.m_common.m_entityWord = 100u << aiPhysicsState_HealthShift;
        physics.m_common.m_trajectory.m_position = maVector3D(0.0f, 3000.0f, 0.0f);
        physics.m_common.m_trajectory.m_orientation = maQuaternion_Identity;
        physics.m_common.m_trajectory.m_speed = 80.0f;
        // Minus one marks an empty slot. The zero left by memset would not do, since 0 is an id an
        // entity can have.
        for (aiAttackerRecord& threat : knowledge.threats)
            threat = {-1, 0.0f};
        knowledge.friendlyTarget.targetId = -1;
        knowledge.altitudeAboveGround = 3000.0f;
        aiKnowledgeTarget& hostile = knowledge.hostileTarget;
        hostile.targetId = k_target;
        hostile.targetEntityType = 1;
        hostile.targetUnitType = 1;
        hostile.targetHealth = 1.0f;
        // Level with the own aircraft and 500 away, which is within the 400 to 600 pursue range
        // set by twFightPipes and inside the evasive distance of 1000 set below.
        PlaceTarget(0.0f, 3000.0f, 500.0f);
        SetTargetHeading(0.0f);
        properties.ExpLevel = aiExperienceLevel_Pilot;
        properties.EvasiveDistance = 1000.0f;
    }
    ~twFightAircraft() { aiActionQueue_Clear(queue); }

    void PlaceTarget(float x, float y, float z)
    {
        // Changes the position alone; the heading and the other knowledge fields keep their
        // values.
        aiKnowledgeTarget& hostile = knowledge.hostileTarget;
        hostile.targetPosition[0] = x;
        hostile.targetPosition[1] = y;
        hostile.targetPosition[2] = z;
    }
    // The target's nose turned by the angle about +Y from +Z.
    void SetTargetHeading(float radians)
    {
        // A quaternion in w, x, y, z order, built from half the angle. Zero gives (1, 0, 0, 0),
        // the same heading as the own aircraft; pi gives about (0, 0, 1, 0), a target pointing
        // back at it.
        float* q = knowledge.hostileTarget.targetOrientation;
        q[0] = std::cos(0.5f * radians);
        q[1] = 0.0f;
        q[2] = std::sin(0.5f * radians);
        q[3] = 0.0f;
    }
    void SetHealth(uint32_t percent, bool smoking = false)
    {
        // Replaces the whole word, so calling it without the second argument also clears the
        // smoking bit and drops other bits set earlier.
        physics.m_common.m_entityWord = (percent << aiPhysicsState_HealthShift) | (smoking ? 0x400u : 0u);
    }
    // Zero stands for an empty queue; otherwise slot 0 is the front.
    int32_t FrontType() const { return queue.IsEmpty() ? 0 : queue.m_slots[0].m_update; }
};
