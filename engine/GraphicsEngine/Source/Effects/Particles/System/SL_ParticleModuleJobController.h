#pragma once
// The module job controller: every frame the particle modules that have update kernels run as
// jobs of one batch, "ParticleSystem Update 1", made once at start-up and kicked and waited for
// each frame. Three controllers each own the job lists of their slots; a slot's job runs one
// module class's kernel over up to two (emitter, particle range) halves. The lists run one after
// another (Lifetime first, Velocity last), then one bounding-box job per registered emitter.
// Emitters register at construction and leave at destruction, never while the batch runs.

#include <cstdint>

class JobBatch;
class slParticleEmitterInstance;

namespace slParticleModuleJobController
{
constexpr int32_t kMaxControllers = 3;
// A controller's job list is split into up to this many sub-lists, run one after another.
constexpr int32_t kSubLists = 9;
constexpr uint32_t kJobLocalBytes = 51200;

// Counted: only the first call makes the batch, lists and jobs (a bounding-box jobs, b jobs
// per module class before the per-class factors).
void Startup(uint32_t boundingBoxJobs, uint32_t jobsPerClass);
// Counted: the last call frees everything.
void Shutdown();
bool IsActive();

// False (the emitter is then Failed) when the bounding-box list or a module's slots are full;
// a full bounding-box list also raises the overflow flag. Without a started controller every
// emitter is accepted and its modules run on the main thread.
bool RegisterEmitterInstance(slParticleEmitterInstance* instance);
bool UnregisterEmitterInstance(slParticleEmitterInstance* instance);

// Kicks the batch (runs it here without job workers); Wait finishes a kicked batch.
void Kick();
void Wait();
bool IsInFlight();

bool GetOverflow();
void ClearOverflow();

// The bounding-box job's work for one emitter, for frames without jobs.
void UpdateBoundingBox(slParticleEmitterInstance* instance);

// Which of the three job lists runs a module class's kernel (0 Lifetime and the collision-type
// modules, 2 Velocity, 1 the others), whether or not the controller is started.
int32_t GetUpdateStage(int32_t classId);
// The place of a module class's kernel in the batch: the stage's sub-lists in run order (the
// classes that share a channel within a stage run one after another). The emitter's update on
// the main thread runs the modules in this order too.
int32_t GetUpdateOrder(int32_t classId);

// What start-up laid out, for tools and tests.
int32_t GetControllerCount();
int32_t GetControllerOfClass(int32_t classId);  // -1 without
int32_t GetSlotCount(int32_t classId);
int32_t GetTotalSlotCount(int32_t controller);
uint32_t GetParticlesPerJob(int32_t controller);
int32_t GetUsedHalfCount(int32_t classId);
int32_t GetBoundingBoxCapacity();
const JobBatch* GetBatch();
}  // namespace slParticleModuleJobController
