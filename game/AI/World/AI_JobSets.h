#pragma once
// The entity update job set: the complex AI aircraft's flight physics, knowledge, priorities,
// objectives, plan and turret work as six job lists of the simulation batch, eight aircraft to a
// job, then a job that sets the set's event. One results buffer per group of eight.
//
// Job words past the common ones (AI_EntityJobs.h), per updater:
//   physics:    3 const 56, 4 const 62, 5 AvoidanceData, 6 Controls, 7 Physics, 8 NetworkPhysics;
//               14 Physics, 15 NetworkPhysics
//   knowledge:  2 const 62, 3 AvoidanceData, 4 Physics, 5 Messages, 6 Knowledge; 12 Messages,
//               13 Knowledge (no pipes, so words 2, 12, 13 and 25 are its own)
//   priorities: 3 const 56, 4 const 60, 5 Physics, 6 Knowledge, 7 Logic, 8 Controls; 14 Logic, 15 Controls
//   objectives: 3 const 56, 4 shared word, 5 const 62, 6 const 65, 7 Physics, 8 Knowledge, 9 Logic,
//               10 Controls; 14 Logic, 15 Controls; 26 = 4, 27 = 20
//   plan:       3 const 56, 4 shared word, 5 const 62, 6 Physics, 7 Knowledge, 8 Logic, 9 Controls;
//               14 Logic, 15 Controls; 26 = 4, 27 = 20
//   turret:     3 Turret records, 4 Turret index map, 5 Turret presence, 6 owners' Physics (slot 0),
//               7 const 62, 8 const 58, 9 const 66; 14 Turret records; 26 turrets in the job,
//               27 owner count n, 28 first turret index, 29 owner physics layout (0: 188, 1: 208)

#include <cstdint>

#include "AI/World/AI_EntityJobs.h"
#include "Job/JOB_Wait.h"

struct ivResultDatabase;

// Record sizes the job set relies on.
constexpr uint32_t aiJobRecord_Physics = 188;
constexpr uint32_t aiJobRecord_VehiclePhysics = 208;
constexpr uint32_t aiJobRecord_Knowledge = 612;
constexpr uint32_t aiJobRecord_Logic = 2128;
constexpr uint32_t aiJobRecord_Controls = 80;
constexpr uint32_t aiJobRecord_Messages = 192;
constexpr uint32_t aiJobRecord_Turret = 240;
constexpr uint32_t aiJobRecord_Avoidance = 208;
constexpr uint32_t aiJobRecord_NetworkPhysics = 3784;

constexpr uint32_t aiJobSet_JobBudget = 204800;
constexpr uint32_t aiJobSet_ResultSlotData = 132; // the larger of 68 and 132
constexpr uint32_t aiJobSet_BytesPerTurret = 481;

// A job updater bound to one row of a job table.
class aiTableJobUpdater : public aiJobUpdater
{
public:
    void SetJobType(const JobType* type) { m_jobType = type; }
    const JobType* GetJobType() const override { return m_jobType; }

protected:
    const JobType* m_jobType = nullptr;
};

class aiPhysicsJobUpdater : public aiTableJobUpdater
{
public:
    const char* GetName() const override { return "AI flight physics"; }
    int32_t GetComponentType() const override { return aiEntityComponentType_Physics; }
    uint32_t GetInvokeBytesPerItem() const override { return 28; }
    aiReplayCounts HandleInvokeProcs(vnPipe* pipe) override;
    void BindComponents(const aiEntityComponents& table) override;
    uint32_t FillJob(Job* job, uint32_t items) override;
    uint32_t GetJobInputBytes(uint32_t items) const override;
    void Advance(uint32_t items) override;

private:
    uint8_t* m_avoidance = nullptr;
    uint8_t* m_controls = nullptr;
    uint8_t* m_physics = nullptr;
    uint8_t* m_networkPhysics = nullptr;
};

class aiKnowledgeJobUpdater : public aiTableJobUpdater
{
public:
    const char* GetName() const override { return "AI knowledge"; }
    int32_t GetComponentType() const override { return aiEntityComponentType_Knowledge; }
    aiReplayCounts HandleInvokeProcs(vnPipe*) override { return {}; }
    void BindComponents(const aiEntityComponents& table) override;
    uint32_t FillJob(Job* job, uint32_t items) override;
    uint32_t GetJobInputBytes(uint32_t items) const override { return 1200 * items; }
    void Advance(uint32_t items) override;

private:
    uint8_t* m_physics = nullptr;
    uint8_t* m_avoidance = nullptr;
    uint8_t* m_messages = nullptr;
    uint8_t* m_knowledge = nullptr;
};

class aiLogicJobUpdater : public aiTableJobUpdater
{
public:
    int32_t GetComponentType() const override { return aiEntityComponentType_Logic; }
    // Entity manager, token, job-event, query and entity-modify receivers in turn.
    aiReplayCounts HandleInvokeProcs(vnPipe* pipe) override;
    void BindComponents(const aiEntityComponents& table) override;
    void Advance(uint32_t items) override;
    virtual uint32_t GetConstantBytes() const = 0;
    uint32_t GetJobInputBytes(uint32_t items) const override { return GetConstantBytes() + 3008 * items; }
    void SetUpJobs(uint32_t* sharedWord, const aiEntityComponents& table, JobBatch* batch,
                   ivResultsBuffer* const* results, uint32_t groups, uint32_t jobSize);

protected:
    // Words 3 and up of the three logic jobs.
    uint32_t FillLogicJob(Job* job, bool objectives);

    uint8_t* m_physics = nullptr;
    uint8_t* m_knowledge = nullptr;
    uint8_t* m_logic = nullptr;
    uint8_t* m_controls = nullptr;
    uint32_t* m_sharedWord = nullptr;
};

class aiPrioritiesJobUpdater : public aiLogicJobUpdater
{
public:
    const char* GetName() const override { return "AI priorities update"; }
    uint32_t GetInvokeBytesPerItem() const override { return 277; }
    uint32_t FillJob(Job* job, uint32_t items) override;
    uint32_t GetConstantBytes() const override;
};

class aiObjectivesJobUpdater : public aiLogicJobUpdater
{
public:
    const char* GetName() const override { return "AI objectives update"; }
    uint32_t GetInvokeBytesPerItem() const override { return 390; }
    uint32_t FillJob(Job* job, uint32_t items) override;
    uint32_t GetConstantBytes() const override;
};

class aiPlanJobUpdater : public aiLogicJobUpdater
{
public:
    const char* GetName() const override { return "AI plan update"; }
    uint32_t GetInvokeBytesPerItem() const override { return 353; }
    uint32_t FillJob(Job* job, uint32_t items) override;
    uint32_t GetConstantBytes() const override;
};

class aiTurretJobUpdater : public aiTableJobUpdater
{
public:
    const char* GetName() const override { return "AI Turrets"; }
    int32_t GetComponentType() const override { return aiEntityComponentType_Turret; }
    uint32_t GetInvokeBytesPerItem() const override { return 65; }
    // The query manager's receiver.
    aiReplayCounts HandleInvokeProcs(vnPipe* pipe) override;
    void BindComponents(const aiEntityComponents& table) override;
    uint32_t FillJob(Job* job, uint32_t items) override;
    uint32_t GetJobInputBytes(uint32_t items) const override;
    void Advance(uint32_t items) override;
    // Sizes the turret jobs from the budget and adds them (at most groups jobs).
    void SetUpJobs(const aiEntityComponents& table, JobBatch* batch, ivResultsBuffer* const* results,
                   uint32_t groups);

    uint32_t GetJobSize() const { return m_jobSize; }
    int32_t GetOwnerLayout() const { return m_ownerLayout; }

private:
    uint32_t OwnerPhysicsBytes() const;

    uint8_t* m_turrets = nullptr;
    uint8_t* m_ownerPhysics = nullptr;
    const uint16_t* m_indexMap = nullptr;
    const dfRunList* m_presence = nullptr;
    uint32_t m_ownerCount = 0;
    uint32_t m_turretCursor = 0;
    int32_t m_ownerLayout = 0;
    uint32_t m_jobSize = 0;
};

class aiEntitiesUpdate
{
public:
    // Builds the set over a type table with at least one entity and adds its job lists to the
    // batch (then the signal job). jobTable: six rows in updater order (aiEntityJobRow).
    aiEntitiesUpdate(const aiEntityComponents& table, uint32_t jobSize, JobBatch* batch, const JobType* jobTable,
                     ivResultDatabase* registry);
    ~aiEntitiesUpdate();
    aiEntitiesUpdate(const aiEntitiesUpdate&) = delete;
    aiEntitiesUpdate& operator=(const aiEntitiesUpdate&) = delete;

    // The physics, priorities, objectives, plan and turret checks, in that order.
    void CheckAllResults();

    uint32_t GetGroupCount() const { return m_groupCount; }
    ivResultsBuffer* GetResultsBuffer(uint32_t group) const
    {
        return group < m_groupCount ? m_results[group] : nullptr;
    }
    ivResultsBuffer* const* GetResultsBuffers() const { return m_results; }
    JobEvent& GetEvent() { return m_event; }
    bool IsKicked() const { return m_kicked != 0; }
    void SetKicked(bool kicked) { m_kicked = kicked ? 1 : 0; }
    uint32_t* GetSharedWord() { return &m_sharedWord; }

    aiPhysicsJobUpdater& GetPhysics() { return m_physics; }
    aiKnowledgeJobUpdater& GetKnowledge() { return m_knowledge; }
    aiPrioritiesJobUpdater& GetPriorities() { return m_priorities; }
    aiObjectivesJobUpdater& GetObjectives() { return m_objectives; }
    aiPlanJobUpdater& GetPlan() { return m_plan; }
    aiTurretJobUpdater& GetTurrets() { return m_turrets; }

private:
    uint32_t m_groupCount = 0;
    ivResultsBuffer** m_results = nullptr;
    JobEvent m_event;
    uint8_t m_kicked = 0;
    uint32_t m_sharedWord = 0;
    aiPhysicsJobUpdater m_physics;
    aiKnowledgeJobUpdater m_knowledge;
    aiPrioritiesJobUpdater m_priorities;
    aiObjectivesJobUpdater m_objectives;
    aiPlanJobUpdater m_plan;
    aiTurretJobUpdater m_turrets;
};
