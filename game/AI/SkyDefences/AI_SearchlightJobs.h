#pragma once
// The searchlights' job list of the simulation batch: the entities that carry Spotlight
// components (searchlight entities and ships) are split into jobs of a few entities; each job
// updates its entities' lights with a result pipe of its own bound to the query manager and
// the entity-modify receiver and a results buffer of its own current. After the batch the
// main thread replays every pipe once (Update1).
//
// Job words (AI_EntityJobs.h): 0 the job's first entity pointer (aiEntity* const*),
// 1 the small-constant table, 2 and 12 the results buffer, 13 the pipe, 24 entities in the
// job, 25 the pipe's capacity.

#include <cstdint>

class aiEntityManager;
class JobBatch;
struct JobKernelArgs;
struct JobType;

constexpr uint32_t aiSearchlightJobs_EntitiesPerJob = 4;
// Pipe bytes per entity: a light's query or record call and its coned-target calls, with
// room for a linked list's turret orders.
constexpr uint32_t aiSearchlightJobs_PipeBytesPerEntity = 1024;

extern const JobType aiSearchlightJobType; // "AI_SearchlightUpdateJob"
void AI_SearchlightUpdateJob(const JobKernelArgs* args);

// Adds the job list (then a signal job) for the manager's lit entities; nothing without one.
// The batch is built once and kicked every frame.
void aiSearchlightJobs_Add(const aiEntityManager& entities, JobBatch& batch);
void aiSearchlightJobs_OnKicked();
// Waits for a kicked batch's jobs (before the frame's constants change under them).
void aiSearchlightJobs_Wait();
// Waits for a kicked batch's jobs and replays their pipes (fatal when a call is not handled
// exactly once).
void aiSearchlightJobs_Finish();
// Frees the pipes and results buffers (the mission's update resources go).
void aiSearchlightJobs_Reset();
uint32_t aiSearchlightJobs_GetJobCount();
