/*
 * Keeps a prebuilt batch of particle update jobs and hands its slots to emitter instances. Startup
 * builds up to three controllers, each a set of two-half job slots grouped by module class, and a
 * list of bounding-box jobs. Registering an instance takes one box job and, per update module, as
 * many halves as its capacity needs; unregistering gives them back. Each frame Kick runs the batch
 * and Wait ends it, and registrations may change only outside that span. All of it works on one
 * static state without a lock.
 */
#include "Particles/System/SL_ParticleModuleJobController.h"

#include <cstring>
#include <memory>
#include <vector>

#include "Job/JOB_Batch.h"
#include "Job/JOB_Manager.h"
#include "Memory/MEM_Pool.h"
#include "Particles/Jobs/SL_ParticleModuleJobData.h"
#include "Particles/Modules/SL_ModuleXMacro.h"
#include "Particles/Modules/SL_ParticleModule.h"
#include "Particles/Jobs/SL_ParticleJobKernels.h"
#include "Particles/System/SL_ParticleEmitterBoundingBoxJob.h"
#include "Particles/System/SL_ParticleEmitterInstance.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Tracing/CR_Log.h"

// A macro and not a function, so that __LINE__ is the line of the use; it stands directly before
// the log call it locates.
#define SL_JOB_CONTROLLER_HERE() \
    crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/System/SL_ParticleModuleJobController", __LINE__, false)

namespace
{
// Bounding-box job words.
enum : uint32_t
{
    kslBox_PositionWord = 0,
    kslBox_GroupWord = 1,
    kslBox_EmitterWord = 2,
    kslBox_SizeWord = 3,
    kslBox_OutputWord = 12,
    kslBox_ActiveWord = 24,
    kslBox_WorldAlignedWord = 25,
};

// Declared ahead of its body because the job type below needs its address.
void SL_ParticleEmitterGenerateBoundingBoxesJobWords(const JobKernelArgs* args);
const JobType kslBox_Type = {SL_ParticleEmitterGenerateBoundingBoxesJobWords, "SL_ParticleEmitterGenerateBoundingBoxesJob"};

// One chunk of an emitter's particles for one module, or a free place when instance is null. A
// half is named by slot * 2 + side, so half 7 is side 1 of slot 3.
struct slJobHalf
{
    slParticleEmitterInstance* instance;
    // Links two kinds of list by half index, -1 at the end: the class's free list while the half
    // is free, the instance's own list (headed by jobHeads) while it is taken.
    int32_t next;
    slParticleModule* module;
    // Particles of the chunk counted from the emitter's capacity, not from its live particles; -1
    // while free.
    int32_t count;
    uint32_t first;
};

// One job serving two halves of the same class, which may belong to different emitters.
struct slJobSlot
{
    slJobHalf halves[2];
    int32_t classId;
    Job* job;
};

// The slots of all classes of one update stage. A class owns the slots [slotBegin, slotEnd) and a
// free list through their halves; freeHead is -1 when it has none left.
struct slJobControllerList
{
    std::vector<slJobSlot> slots;
    std::vector<JobList*> lists;  // one per sub-list with slots, in run order
    // Chunk size shared by every class of the controller, set by the one that needs the most bytes
    // per particle.
    uint16_t particlesPerJob = 0;
    int32_t freeHead[slParticleModule_ClassCount];
    int32_t slotBegin[slParticleModule_ClassCount];
    int32_t slotEnd[slParticleModule_ClassCount];
};

struct slBoxRecord
{
    slParticleEmitterInstance* instance;
    Job* job;
};

// The controllers own the slots, while the jobs and job lists they point to are made by the batch.
// byClass points into controllers without owning, so it is cleared whenever they go.
struct slJobControllerState
{
    int32_t startCount = 0;
    std::unique_ptr<JobBatch> batch;
    bool kicked = false;
    // Set when an instance finds no free box job and kept until ClearOverflow or a first Startup;
    // running out of module halves does not set it.
    bool overflow = false;
    // Number of box jobs in use, which Kick tests to skip a batch with nothing to do.
    int32_t registered = 0;
    std::vector<std::unique_ptr<slJobControllerList>> controllers;
    slJobControllerList* byClass[slParticleModule_ClassCount] = {};
    JobList* boxList = nullptr;
    std::vector<slBoxRecord> boxes;
};

slJobControllerState s_ctrl;

// A class and the number of halves, not slots, wanted for it.
struct slJobEntry
{
    int32_t classId;
    uint32_t count;
};

// Classes of one controller that write a channel another of its classes reads or writes run in
// sub-lists of their own, one after another in this order, so that an emitter's positions and
// velocities see them in the same order on any worker count and on the main thread; the other
// classes (and VelocityOverTime, which none of them may join first) run in sub-list 0.
int32_t slJobController_SubList(int32_t classId)
{
    // Each value must stay below kSubLists: Create makes jobs only for sub-lists under it, and
    // GetUpdateOrder uses it as the stride between stages.
    switch (classId)
    {
    case 21: return 1;  // CollisionPlane, in the first list, after NormalsGen read the velocities
    case 28: return 2;  // TileableVolume
    case 9: return 1;   // Acceleration
    case 10: return 2;  // AccelerationOverTime
    case 27: return 3;  // Gravity
    case 18: return 4;  // PointAttraction
    case 19: return 5;  // PointAttractionOverTime
    case 20: return 6;  // LineAttraction
    case 11: return 7;  // Drift
    case 4: return 8;   // SizeOverVelocity reads the velocities the others wrote
    default: return 0;
    }
}

// Create and Startup share this test, so a class without a kernel gets no slots and is not
// reported as lacking a job list.
bool slJobController_HasKernel(int32_t classId)
{
    const slParticleModuleUsageBits* usage = slParticleModuleUsageBitsByClassID(uint32_t(classId));
    return usage != nullptr && usage->HasUpdate != 0 && usage->JobTypeIndex >= 4 && usage->JobTypeIndex <= 25;
}

// Each channel is charged in whole 16-byte units, so a 4-byte age costs as much as a 12-byte
// position, and a class using three channels takes 48 bytes. The usage row is read without a null
// test: call it only for a class that passed HasKernel.
uint32_t slJobController_BytesPerParticle(int32_t classId)
{
    const uint32_t used = slParticleModuleUsageBitsByClassID(uint32_t(classId))->UsedChannels;
    uint32_t bytes = 0;
    for (int32_t bit = 0; bit < slParticleChannel_Count; ++bit)
        if ((used & (1u << bit)) != 0)
            bytes += (slParticleChannel_ElementSize(bit) + 15u) & ~15u;
    return bytes;
}

// Decided by the exact shader name of the emitter's material; an emitter without material data
// compares as an empty name and is not world aligned.
bool slJobController_WorldAligned(const slParticleEmitterInstance* instance)
{
    const slParticleDataMaterial* data = instance->GetEmitterPrototype()->GetMaterialData();
    const char* shader = data != nullptr ? data->GetMaterial().GetShaderName() : "";
    return std::strcmp(shader, "SL_ParticleSpriteCustom_WorldA") == 0 ||
           std::strcmp(shader, "SL_ParticleSpriteCustom_WorldAR") == 0;
}

// Shared by the box job and by UpdateBoundingBox, so both give the same box. The particle count is
// read from the group at the time of the call.
void slJobController_ComputeBox(const slParticleGroup* group, const float* positions, const float* sizes,
                                bool worldAligned, slEffectComponentJobView* view)
{
    slParticleEmitterBoundsData data = {};
    data.marker = 0;
    data.particleCount = int32_t(group->GetCount());
    data.positions = positions;
    data.sizes = sizes;
    data.sizeFlag = worldAligned ? 1 : 0;
    // Points at the fourth row of the world transform, inside the view, so the view must outlive
    // the call below.
    data.referencePoint = &view->worldTransform.m[3][0];
    slParticleEmitter_GenerateBoundingBox(&data);
    // The view's box is laid out as minimum x, y, z followed by maximum x, y, z.
    const float box[6] = {data.box.min.x, data.box.min.y, data.box.min.z, data.box.max.x, data.box.max.y, data.box.max.z};
    std::memcpy(view->box, box, sizeof(box));
}

void SL_ParticleEmitterGenerateBoundingBoxesJobWords(const JobKernelArgs* args)
{
    // -1 marks a job no emitter holds; its pointers are null, so it must leave before reading
    // them.
    if (args->GetInt(kslBox_ActiveWord) == -1)
        return;
    slJobController_ComputeBox(static_cast<const slParticleGroup*>(args->GetPointer(kslBox_GroupWord)),
                               static_cast<const float*>(args->GetPointer(kslBox_PositionWord)),
                               static_cast<const float*>(args->GetPointer(kslBox_SizeWord)),
                               args->GetInt(kslBox_WorldAlignedWord) == 1,
                               static_cast<slEffectComponentJobView*>(args->GetPointer(kslBox_OutputWord)));
}

// The active word has to be written after the clearing, since 0 is the value of a job in use.
void slJobController_ResetBoxJob(Job* job)
{
    std::memset(job->parameterArea, 0, Job_ParameterAreaSize);
    job->SetWord(kslBox_ActiveWord, 0xFFFFFFFFu);
    job->SetWord(kslBox_WorldAlignedWord, 0xFFFFFFFFu);
}

// Writes the job's whole parameter area from the slot's two halves. Both are set up again even
// when one changed, because they share the area that is cleared first. Run it after every change
// to a half, and not while the batch is in flight.
void slJobController_RebuildJob(slJobSlot& slot)
{
    Job* job = slot.job;
    // The temporary bytes lie directly behind the parameter area and are cleared with it.
    std::memset(job->parameterArea, 0, Job_ParameterAreaSize + slParticleJob_TemporaryBytes);
    for (uint32_t h = 0; h < 2; ++h)
    {
        const slJobHalf& half = slot.halves[h];
        if (half.instance == nullptr)
        {
            // A count of -1 marks the half as empty; the 0 left by the clearing would not tell it
            // from a half with no particles.
            Job_SetWord(job->parameterArea, slParticleJobWord_Count + h, 0xFFFFFFFFu);
            continue;
        }
        slParticleJobData_SetPointer(job->parameterArea, slParticleJobWord_JobState + h, &half.instance->jobView);
        Job_SetWord(job->parameterArea, slParticleJobWord_Count + h, uint32_t(half.count));
        half.module->SetUpJobData(&half.instance->GetGroup(), job, half.first, uint32_t(half.count), int32_t(h));
        // The word was cleared above, so 0 here means the module's set-up left no channel mask for
        // this half.
        if (Job_GetWord(job->parameterArea, slParticleJobWord_Mask + h) == 0)
        {
            SL_JOB_CONTROLLER_HERE();
            crLog_Error("Attempting to create job @0x%llX with a UsageFlags of 0!, this will cause access violations in "
                        "the jobs!",
                        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(job)));
        }
    }
}

// Builds one controller: finds the chunk size, gives each class its slot range, chains the free
// halves, then makes the jobs sub-list by sub-list. It is published in byClass and controllers
// only at the end, so a failed call leaves its classes without a controller.
bool slJobController_Create(const slJobEntry* entries, int32_t count)
{
    uint32_t perJob = 0xFFFFu;
    uint32_t total = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!slJobController_HasKernel(entries[i].classId))
            continue;
        const uint32_t bytes = slJobController_BytesPerParticle(entries[i].classId);
        // The tightest class decides: where one class uses two channels (32 bytes) and another
        // four (64 bytes), the second halves the chunk for both. A class with no channels sets no
        // limit beyond 0xFFFF, the most particlesPerJob can hold.
        const uint32_t particles = bytes != 0 ? slParticleModuleJobController::kJobLocalBytes / bytes : 0xFFFFu;
        perJob = particles < perJob ? particles : perJob;
        total += entries[i].count;
    }
    // No controller is made for a chunk size of 0, which would keep the chunk loop in
    // RegisterEmitterInstance from advancing.
    if (perJob == 0 || total == 0)
        return true;
    if (s_ctrl.controllers.size() >= size_t(slParticleModuleJobController::kMaxControllers))
    {
        SL_JOB_CONTROLLER_HERE();
        crLog_Fatal("Ran out of job lists (max %d) in slParticleModuleJobController",
                    slParticleModuleJobController::kMaxControllers);
        return false;
    }
    auto controller = std::make_unique<slJobControllerList>();
    controller->particlesPerJob = uint16_t(perJob);
    int32_t slots = 0;
    for (int32_t c = 0; c < slParticleModule_ClassCount; ++c)
    {
        controller->freeHead[c] = -1;
        controller->slotBegin[c] = controller->slotEnd[c] = 0;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t classId = entries[i].classId;
        if (!slJobController_HasKernel(classId) || entries[i].count == 0)
            continue;
        // Ranges follow the order of the entries, not the class ids, and so decide the run order
        // within a sub-list.
        controller->slotBegin[classId] = slots;
        // Rounded up to whole slots: 5 halves wanted give 3 slots, so 6 places.
        slots += int32_t((entries[i].count + 1) / 2);
        controller->slotEnd[classId] = slots;
        controller->freeHead[classId] = controller->slotBegin[classId] * 2;
    }
    controller->slots.resize(size_t(slots));
    int32_t made = 0;
    for (int32_t classId = 0; classId < slParticleModule_ClassCount; ++classId)
    {
        const int32_t begin = controller->slotBegin[classId], end = controller->slotEnd[classId];
        for (int32_t s = begin; s < end; ++s)
        {
            slJobSlot& slot = controller->slots[size_t(s)];
            // Chains the class's halves in index order: for slots 3 to 5 the head is 6 and the
            // links run 7, 8, 9, 10, 11, then -1. Stopping at the class's last slot keeps one
            // class from taking the halves of the next.
            slot.halves[0] = {nullptr, s * 2 + 1, nullptr, -1, 0};
            slot.halves[1] = {nullptr, s + 1 < end ? (s + 1) * 2 : -1, nullptr, -1, 0};
            slot.classId = classId;
            slot.job = nullptr;
            ++made;
        }
    }
    // Jobs in slot order within each sub-list, so a list runs the classes in the order they were
    // listed.
    for (int32_t sub = 0; sub < slParticleModuleJobController::kSubLists; ++sub)
    {
        // The list is made for an exact number of jobs, so they are counted first; a sub-list
        // without slots gets no list.
        uint32_t jobs = 0;
        for (const slJobSlot& slot : controller->slots)
            jobs += slJobController_SubList(slot.classId) == sub ? 1u : 0u;
        if (jobs == 0)
            continue;
        JobList* list = s_ctrl.batch->AddJobList(jobs, slParticleJob_TemporaryBytes);
        if (list == nullptr)
            return false;
        controller->lists.push_back(list);
        for (slJobSlot& slot : controller->slots)
        {
            if (slJobController_SubList(slot.classId) != sub)
                continue;
            const JobType* type = JobType_Get(slParticleModuleUsageBitsByClassID(uint32_t(slot.classId))->JobTypeIndex);
            slot.job = list->AddJob(type);
            slParticleJobData_Reserve(slot.job);
            slJobController_RebuildJob(slot);
        }
    }
    // The counts differ when a class is listed twice, as the later entry replaces the earlier
    // range: 8 and 8 halves make 8 slots, of which only 4 are reached above.
    if (made != slots)
    {
        SL_JOB_CONTROLLER_HERE();
        crLog_Fatal("Internal error, initialised %d jobs instead of %d", made, slots);
        return false;
    }
    // Classes with a count of 0 are entered too: registering an emitter that uses one then fails
    // on the empty free list, where a class without a controller would be skipped.
    for (int32_t i = 0; i < count; ++i)
        if (slJobController_HasKernel(entries[i].classId))
            s_ctrl.byClass[entries[i].classId] = controller.get();
    s_ctrl.controllers.push_back(std::move(controller));
    return true;
}

// The position found here also selects the instance's jobHeads entry. A null controller is not in
// the list and gives -1.
int32_t slJobController_IndexOf(const slJobControllerList* controller)
{
    for (size_t i = 0; i < s_ctrl.controllers.size(); ++i)
        if (s_ctrl.controllers[i].get() == controller)
            return int32_t(i);
    return -1;
}

slJobHalf& slJobController_Half(slJobControllerList& controller, int32_t index)
{
    return controller.slots[size_t(index / 2)].halves[index % 2];
}

// Moves the first free half of the module's class to the front of the instance's list for this
// controller. False, with nothing changed, when the class has none left.
bool slJobController_RegisterHalf(slJobControllerList& controller, int32_t ctrlIndex, slParticleEmitterInstance* instance,
                                  slParticleModule* module, int32_t count, uint32_t first)
{
    const int32_t classId = module->GetClassID();
    const int32_t index = controller.freeHead[classId];
    if (index < 0)
        return false;
    slJobHalf& half = slJobController_Half(controller, index);
    // The free list must move on before the half is overwritten, since next is about to become the
    // link of the instance's list.
    controller.freeHead[classId] = half.next;
    half = {instance, instance->jobHeads[ctrlIndex], module, count, first};
    instance->jobHeads[ctrlIndex] = index;
    slJobController_RebuildJob(controller.slots[size_t(index / 2)]);
    return true;
}
}  // namespace

namespace slParticleModuleJobController
{
// Counted: only the first call builds anything, so the sizes passed by later calls are ignored. a
// is the number of box jobs, and so of instances that can be registered at once; b scales the
// halves of each module class.
void Startup(uint32_t a, uint32_t b)
{
    if (++s_ctrl.startCount != 1)
        return;
    const memScopeUsageReport report("ParticleJobModuleController");
    slParticleJobKernels_Register();
    // Each non-empty list takes two commands: three controllers' sub-lists and the boxes.
    s_ctrl.batch = std::make_unique<JobBatch>("ParticleSystem Update 1", 0, 0, 2 * (kMaxControllers * kSubLists + 1) + 1, 1);
    s_ctrl.kicked = false;
    s_ctrl.overflow = false;
    s_ctrl.registered = 0;
    s_ctrl.controllers.reserve(kMaxControllers);
    for (slJobControllerList*& entry : s_ctrl.byClass)
        entry = nullptr;
    // The three arrays are the update stages and must agree with GetUpdateStage; within one, the
    // order of entries is the run order inside a sub-list. Shares are whole-number divisions: with
    // b = 100 class 4 gets 3 halves (2 slots), with b = 16 it gets none.
    const slJobEntry first[] = {{1, b}, {22, b < 16 ? b : 16}, {28, b < 16 ? b : 16}, {21, b < 16 ? b : 16}};
    const slJobEntry second[] = {{3, b},      {4, b / 32}, {13, b},     {17, b / 4},  {15, b / 2},  {14, b / 32},
                                 {12, b},     {16, b / 32}, {25, b / 4}, {24, b},      {5, b / 4},   {6, b / 8},
                                 {23, b},     {8, b / 4},  {27, b / 2}, {9, b / 4},   {10, b / 8},  {20, b / 2},
                                 {18, b / 16}, {19, b / 64}, {11, b / 4}, {26, b / 32}};
    const slJobEntry third[] = {{7, b}};
    slJobController_Create(first, int32_t(std::size(first)));
    slJobController_Create(second, int32_t(std::size(second)));
    slJobController_Create(third, int32_t(std::size(third)));
    // The results of the three calls are not looked at; a class left without a controller shows up
    // here instead.
    for (int32_t classId = 0; classId < slParticleModule_ClassCount; ++classId)
        if (slJobController_HasKernel(classId) && s_ctrl.byClass[classId] == nullptr)
        {
            SL_JOB_CONTROLLER_HERE();
            crLog_Fatal("Failed to allocate a job list for module '%s'", slParticleModuleRows[classId].className);
        }
    // Added after the module lists, so that the boxes are computed from the positions and sizes
    // those jobs wrote.
    s_ctrl.boxList = s_ctrl.batch->AddJobList(a);
    s_ctrl.boxes.assign(a, slBoxRecord{nullptr, nullptr});
    for (slBoxRecord& record : s_ctrl.boxes)
    {
        record.job = s_ctrl.boxList->AddJob(&kslBox_Type);
        slJobController_ResetBoxJob(record.job);
    }
    report.Report();
}

// Only the call matching the first Startup tears down; calls beyond that are ignored. Unregister
// instances beforehand, because once inactive UnregisterEmitterInstance returns at once and leaves
// their jobHeads as they were.
void Shutdown()
{
    if (s_ctrl.startCount <= 0)
        return;
    if (--s_ctrl.startCount != 0)
        return;
    // Jobs still running read the slots' parameter areas and the instances, so they must finish
    // before anything is released.
    Wait();
    // Everything goes back to the pool it came from, capacity too.
    std::vector<slBoxRecord>().swap(s_ctrl.boxes);
    s_ctrl.boxList = nullptr;
    for (slJobControllerList*& entry : s_ctrl.byClass)
        entry = nullptr;
    std::vector<std::unique_ptr<slJobControllerList>>().swap(s_ctrl.controllers);
    s_ctrl.batch.reset();
    s_ctrl.registered = 0;
}

bool IsActive()
{
    return s_ctrl.startCount > 0;
}

bool IsInFlight()
{
    return s_ctrl.kicked;
}

// Takes a box job, then cuts the capacity into chunks for each update module with a controller.
// While inactive it does nothing and returns true. The instance may be registered once at a time,
// with its jobHeads at -1, and must stay at its address because the jobs hold pointers into it.
bool RegisterEmitterInstance(slParticleEmitterInstance* instance)
{
    if (!IsActive())
        return true;
    slParticleEmitterPrototype* prototype = instance->GetEmitterPrototype();
    if (s_ctrl.kicked)
    {
        SL_JOB_CONTROLLER_HERE();
        crLog_Fatal("RegisterEmitterInstance failed for %s, Can't register EmitterInstances between Update1 and "
                    "Update2!",
                    prototype->GetName());
        return false;
    }
    slBoxRecord* box = nullptr;
    for (slBoxRecord& record : s_ctrl.boxes)
        if (record.instance == nullptr)
        {
            box = &record;
            break;
        }
    if (box == nullptr)
    {
        s_ctrl.overflow = true;
        static int32_t s_full = 0;
        SL_JOB_CONTROLLER_HERE();
        crLog_WarningRepeated(++s_full,
                              "RegisterBoundingBoxJobForEmitter failed for %s, as Emitter Bounding Box Joblist reached "
                              "capacity!",
                              prototype->GetName());
        return false;
    }
    box->instance = instance;
    slJobController_ResetBoxJob(box->job);
    slParticleGroup& group = instance->GetGroup();
    // The position and size addresses are fixed here, so a group whose block is allocated anew
    // needs registering again. Both channels are among those every group holds.
    box->job->SetPointer(kslBox_PositionWord, group.GetElement(0, 0));
    box->job->SetPointer(kslBox_GroupWord, &group);
    box->job->SetPointer(kslBox_EmitterWord, &instance->jobView);
    box->job->SetPointer(kslBox_SizeWord, group.GetElement(3, 0));
    box->job->SetPointer(kslBox_OutputWord, &instance->jobView);
    box->job->SetWord(kslBox_ActiveWord, 0);
    box->job->SetWord(kslBox_WorldAlignedWord, slJobController_WorldAligned(instance) ? 1u : 0u);
    ++s_ctrl.registered;

    // Chunks cover the capacity and not the live count, so particles may be added later without
    // registering again.
    const int32_t capacity = prototype->maxParticles;
    for (slParticleModule* module : prototype->GetUpdateModules())
    {
        slJobControllerList* controller = s_ctrl.byClass[module->GetClassID()];
        if (controller == nullptr || module->GetUpdateJobId() < 0)
            continue;
        const int32_t ctrlIndex = slJobController_IndexOf(controller);
        const int32_t perJob = controller->particlesPerJob;
        int32_t remaining = capacity;
        // With a capacity of 1000 and 300 particles per job the chunks start at 0, 300, 600 and
        // 900 and hold 300, 300, 300 and 100. A capacity of 0 takes no half.
        for (int32_t start = 0; start < capacity; start += perJob, remaining -= perJob)
        {
            if (slJobController_RegisterHalf(*controller, ctrlIndex, instance, module,
                                             remaining < perJob ? remaining : perJob, uint32_t(start)))
                continue;
            const int32_t classId = module->GetClassID();
            static int32_t s_maxed = 0;
            SL_JOB_CONTROLLER_HERE();
            // Both numbers count slots, each with room for two halves: the class's own and the
            // whole controller's.
            crLog_WarningRepeated(++s_maxed, "Failed to register %s, particle job queue for %s is maxed out (%i allowed of %i)!",
                                  prototype->GetName(), slParticleModuleRows[classId].className,
                                  int(controller->slotEnd[classId] - controller->slotBegin[classId]),
                                  int(controller->slots.size()));
            // Gives back the box job and the halves taken so far, so a refused instance holds
            // nothing.
            UnregisterEmitterInstance(instance);
            return false;
        }
    }
    return true;
}

// Also undoes a partial registration, since each half is on the instance's list as soon as it is
// taken. Call Wait first when the batch has been kicked. An instance that holds nothing passes
// through unchanged.
bool UnregisterEmitterInstance(slParticleEmitterInstance* instance)
{
    if (!IsActive())
        return true;
    for (slBoxRecord& record : s_ctrl.boxes)
        if (record.instance == instance)
        {
            record.instance = nullptr;
            slJobController_ResetBoxJob(record.job);
            --s_ctrl.registered;
            break;
        }
    for (size_t c = 0; c < s_ctrl.controllers.size(); ++c)
    {
        if (s_ctrl.kicked)
        {
            SL_JOB_CONTROLLER_HERE();
            crLog_Fatal("Trying to modify a job batch that is in progress");
            return true;
        }
        slJobControllerList& controller = *s_ctrl.controllers[c];
        for (int32_t index = instance->jobHeads[c]; index >= 0;)
        {
            slJobHalf& half = slJobController_Half(controller, index);
            // The link and the class are read before the half is overwritten: next turns into a
            // free-list link and module into null.
            const int32_t next = half.next;
            const int32_t classId = half.module->GetClassID();
            half = {nullptr, controller.freeHead[classId], nullptr, -1, 0};
            // Freed halves go to the front, so the last one given back is the first to be taken
            // again.
            controller.freeHead[classId] = index;
            slJobController_RebuildJob(controller.slots[size_t(index / 2)]);
            index = next;
        }
        instance->jobHeads[c] = -1;
    }
    return true;
}

// Without a started job manager the batch runs to its end on the calling thread; kicked then stays
// false, and the following Wait has nothing to wait for.
void Kick()
{
    if (!IsActive() || s_ctrl.kicked || s_ctrl.registered == 0)
        return;
    const jobManager* manager = jobManager::GetInstance();
    if (manager != nullptr && manager->IsStarted())
    {
        s_ctrl.batch->Kick();
        s_ctrl.kicked = true;
        return;
    }
    JobBatch_RunInline(*s_ctrl.batch);
}

// Clearing kicked is what opens registration again, so it comes after the jobs have finished. May
// be called when nothing was kicked.
void Wait()
{
    if (!s_ctrl.kicked)
        return;
    s_ctrl.batch->WaitForAllJobsToFinish(false);
    s_ctrl.kicked = false;
}

bool GetOverflow()
{
    return s_ctrl.overflow;
}

void ClearOverflow()
{
    s_ctrl.overflow = false;
}

// Computes the box at once on the calling thread, without a box job, so the instance need not be
// registered. It writes the same view box as the job and must not run beside it.
void UpdateBoundingBox(slParticleEmitterInstance* instance)
{
    const slParticleGroup& group = instance->GetGroup();
    slJobController_ComputeBox(&group, static_cast<const float*>(group.GetElement(0, 0)),
                               static_cast<const float*>(group.GetElement(3, 0)), slJobController_WorldAligned(instance),
                               &instance->jobView);
}

// Repeats the split of classes over Startup's three arrays; a class moved there must be moved here
// too. Classes listed in none of them count as stage 1.
int32_t GetUpdateStage(int32_t classId)
{
    switch (classId)
    {
    case 1: case 21: case 22: case 28:
        return 0;
    case 7:
        return 2;
    default:
        return 1;
    }
}

// A sort key that puts modules in the order the batch runs them: class 21 gives 1, class 27 gives
// kSubLists + 3 and class 7 gives 2 * kSubLists. Classes sharing a sub-list get equal keys.
int32_t GetUpdateOrder(int32_t classId)
{
    return GetUpdateStage(classId) * kSubLists + slJobController_SubList(classId);
}

int32_t GetControllerCount()
{
    return int32_t(s_ctrl.controllers.size());
}

int32_t GetControllerOfClass(int32_t classId)
{
    if (classId < 0 || classId >= slParticleModule_ClassCount)
        return -1;
    return slJobController_IndexOf(s_ctrl.byClass[classId]);
}

// Slots and not halves, so up to twice as many chunks fit; 0 for a class without a controller.
int32_t GetSlotCount(int32_t classId)
{
    const int32_t c = GetControllerOfClass(classId);
    if (c < 0)
        return 0;
    return s_ctrl.controllers[size_t(c)]->slotEnd[classId] - s_ctrl.controllers[size_t(c)]->slotBegin[classId];
}

int32_t GetTotalSlotCount(int32_t controller)
{
    return controller >= 0 && controller < GetControllerCount() ? int32_t(s_ctrl.controllers[size_t(controller)]->slots.size())
                                                                : 0;
}

uint32_t GetParticlesPerJob(int32_t controller)
{
    return controller >= 0 && controller < GetControllerCount() ? s_ctrl.controllers[size_t(controller)]->particlesPerJob
                                                                : 0u;
}

// Counts by walking the class's slots, so the result can reach twice GetSlotCount.
int32_t GetUsedHalfCount(int32_t classId)
{
    const int32_t c = GetControllerOfClass(classId);
    if (c < 0)
        return 0;
    const slJobControllerList& controller = *s_ctrl.controllers[size_t(c)];
    int32_t used = 0;
    for (int32_t s = controller.slotBegin[classId]; s < controller.slotEnd[classId]; ++s)
        for (const slJobHalf& half : controller.slots[size_t(s)].halves)
            used += half.instance != nullptr ? 1 : 0;
    return used;
}

int32_t GetBoundingBoxCapacity()
{
    return int32_t(s_ctrl.boxes.size());
}

// Null before the first Startup and after the last Shutdown.
const JobBatch* GetBatch()
{
    return s_ctrl.batch.get();
}
}  // namespace slParticleModuleJobController
