/*
 * Runs a fixed pool of effect instances through the frame. A created instance moves from the free
 * list to the live list, and a finished one goes back. Two index spaces run side by side:
 * visibility inputs, outputs, records, component slots and job batches go by an instance's place
 * in the pool array, while bounding boxes go by its place in the live list. The frame's steps
 * share the update flags, which decide whether a release acts at once or is put off, and each step
 * waits for the jobs whose results it needs.
 */
#include "Particles/System/SL_ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "Job/JOB_Batch.h"
#include "Particles/System/SL_ParticleModuleJobController.h"
#include "Particles/System/SL_ParticleRandom.h"
#include "SL_Camera.h"
#include "SL_Scene.h"
#include "System/SL_EffectComponentPrototype.h"
#include "Tracing/CR_Log.h"

namespace
{
// Parameter words of the spawn-and-death job.
enum : uint32_t
{
    // KickEmitters stores the parameters under these indices and the kernel reads them back, so
    // both sides must change together.
    slSpawnDeathJob_InstancesWord = 0,
    slSpawnDeathJob_RandomWord = 1,
    slSpawnDeathJob_CountWord = 24,
    slSpawnDeathJob_FrameWord = 25,
    slSpawnDeathJob_TimeStepWord = 26,
};

// Handles one batch of the pool array. The batch covers array places and not live entries, so
// inactive instances are met here and passed over.
void SL_ParticleEmitterSpawnDeathJob(const JobKernelArgs* args)
{
    slEffectInstance* instances = static_cast<slEffectInstance*>(args->GetPointer(slSpawnDeathJob_InstancesWord));
    utlRandom* random = static_cast<utlRandom*>(args->GetPointer(slSpawnDeathJob_RandomWord));
    const uint32_t count = args->GetWord(slSpawnDeathJob_CountWord);
    const uint32_t frame = args->GetWord(slSpawnDeathJob_FrameWord);
    const float dt = args->GetFloat(slSpawnDeathJob_TimeStepWord);
    // Random draws made through the current generator use this batch's own one while it runs. The
    // previous generator is put back at the end, which matters when the batch runs inline on the
    // calling thread.
    utlRandom* previous = slParticleRandom_SetCurrent(random);
    for (uint32_t i = 0; i < count; ++i)
    {
        slEffectInstance& instance = instances[i];
        if (instance.active == 0)
            continue;
        instance.SpawnAndKillComponents(dt);
        instance.updateFrame = frame;
    }
    slParticleRandom_SetCurrent(previous);
}

const JobType slParticleEmitterSpawnDeathJob_Type = {SL_ParticleEmitterSpawnDeathJob, "SL_ParticleEmitterSpawnDeathJob"};

// Starting value of the visibility records: not in view, at the greatest distance. UpdateSchedules
// overwrites an instance's record before handing it to Update.
const slEffectVisibilityRecord kSlUnseen = {0, 0xFFFFFFFFu};
}  // namespace

// Sizes the pool and its parallel arrays once. Instances keep pointers into the box and slot
// arrays, so those arrays must not be reallocated while the system exists.
slEffectSystem::slEffectSystem(const slEffectSystemSettings& settings) : m_settings(settings), m_heap(settings.heapSize)
{
    if (s_global == nullptr)
        s_global = this;
    // The seed is fixed, and the job generators below are seeded from this one, so the starting
    // sequences are the same on each construction with the same capacity.
    utlRandom_Seed(&m_mainRandom, 15);
    slParticleRandom_SetCurrent(&m_mainRandom);

    const uint32_t capacity = m_settings.instanceCapacity;
    m_live.reserve(capacity);
    // One box per possible live entry, addressed by live index. Entries hold raw addresses into
    // this vector.
    m_boxes.assign(capacity, maAlignedBox{});
    m_free.reserve(capacity);

    m_instances.reset(new slEffectInstance[capacity]);
    // Each instance owns maxEmittersPerEffect consecutive slots: with 16 per effect, instance 3
    // has slots 48 to 63. At least one slot is allocated even when the product is zero.
    const size_t slotTotal = size_t(capacity) * m_settings.maxEmittersPerEffect;
    m_slots.reset(new slEffectComponentSlot[slotTotal > 0 ? slotTotal : 1]);
    for (size_t i = 0; i < slotTotal; ++i)
        m_slots[i] = slEffectComponentSlot{nullptr, 1};
    m_visibility.assign(capacity, kSlUnseen);
    // One generator per batch, with a spare when the capacity is an exact multiple of the batch
    // size: 300 instances give 3 generators for 3 batches, 256 give 3 for 2.
    m_jobRandoms.resize(capacity / kBatchSize + 1);
    for (utlRandom& random : m_jobRandoms)
        utlRandom_Seed(&random, utlRandom_UInt32(&m_mainRandom));
    m_visibilityInputs.assign(capacity, slEffectInstanceVisibilityInput{});
    m_visibilityOutputs.assign(capacity, slEffectInstanceVisibility{0, {}, -1});

    // The last instance of the array is handed out first.
    for (uint32_t i = 0; i < capacity; ++i)
        m_free.push_back(&m_instances[i]);
    m_references.reserve(m_settings.referenceCapacity);

    // BatchCount rounds up, so 300 instances need 3 jobs (128, 128 and 44). An empty pool still
    // gets a batch of one job.
    const uint32_t batches = BatchCount() > 0 ? BatchCount() : 1;
    m_visibilityBatch = std::make_unique<JobBatch>("EffectInstanceVisibility", batches, 0, 4, 0);
    m_emitterBatch = std::make_unique<JobBatch>("ParticleEmitterSpawnDeath", batches, 0, 4, 0);
}

// Kicked jobs hold raw pointers into this system's arrays, so both batches and the module jobs are
// waited for before anything is torn down.
slEffectSystem::~slEffectSystem()
{
    Wait(*m_visibilityBatch, &m_visibilityKicked);
    Wait(*m_emitterBatch, &m_emittersKicked);
    slParticleModuleJobController::Wait();
    m_updateFlags = 0;
    DestroyAll();
    if (s_global == this)
        s_global = nullptr;
    // The current generator may be a member of this system and would dangle after destruction. One
    // set by somebody else is left alone.
    if (slParticleRandom_GetCurrent() == &m_mainRandom)
        slParticleRandom_SetCurrent(nullptr);
}

// The kicked flag is set only when workers got the batch. An inline run has finished on return, so
// the flag stays false, Wait has nothing to do, and the batch is reset here for its next filling.
void slEffectSystem::Run(JobBatch& batch, bool* kicked)
{
    const jobManager* manager = jobManager::GetInstance();
    if (manager != nullptr && manager->IsStarted())
    {
        batch.Kick();
        *kicked = true;
        return;
    }
    JobBatch_RunInline(batch);
    batch.Reset();
}

// Can be called when nothing was kicked, or twice in a row: the flag makes the extra call return
// at once.
void slEffectSystem::Wait(JobBatch& batch, bool* kicked)
{
    if (!*kicked)
        return;
    batch.WaitForAllJobsToFinish(true);
    *kicked = false;
}

// ---------------------------------------------------------------------------
// Live list

void slEffectSystem::AddLive(slEffectInstance* instance)
{
    // The index is the size before the push. CreateInstance has already checked the capacity, so
    // the box of that index exists.
    instance->liveIndex = int32_t(m_live.size());
    m_live.push_back(instance);
    maAlignedBox& box = m_boxes[size_t(instance->liveIndex)];
    box = maAlignedBox{};
    instance->boundingBox = &box.min.x;
}

// Fills the gap with the last entry, in constant time but without keeping the order. With A, B, C,
// D live, removing B moves D to index 1, copies D's box there and redirects D's box pointer. A
// loop that removes entries must therefore look at the same index again.
void slEffectSystem::RemoveLive(slEffectInstance* instance)
{
    const int32_t index = instance->liveIndex;
    slEffectInstance* last = m_live.back();
    if (last != instance)
    {
        m_live[size_t(index)] = last;
        m_boxes[size_t(index)] = m_boxes[m_live.size() - 1];
        last->liveIndex = index;
        last->boundingBox = &m_boxes[size_t(index)].min.x;
    }
    m_live.pop_back();
    instance->liveIndex = -1;
    // CreateInstance takes from the back of the free list, so the instance given back last is
    // reused first.
    m_free.push_back(instance);
}

// The instance leaves the live list before its components go. Destroying components can release
// other instances and reorder that list, and by then this one no longer depends on its index.
void slEffectSystem::Reclaim(slEffectInstance* instance)
{
    RemoveLive(instance);
    instance->DestroyComponents();
}

// ---------------------------------------------------------------------------
// Instances and references

slEffectInstance* slEffectSystem::CreateInstance(slEffectID id, slEffectEventHandler* handler)
{
    // The id is the library's prototype; preparing it and marking its items is this system's work.
    slEffectPrototype* prototype = const_cast<slEffectPrototype*>(id);
    if (prototype == nullptr)
        return nullptr;
    if (m_live.size() >= m_settings.instanceCapacity || m_free.empty())
    {
        // Counts refusals over all systems, as the static is shared, and feeds the rate limit of
        // the warning.
        static int32_t s_full = 0;
        crLog_WarningRepeated(++s_full, "Reached reserve capacity of EffectInstance vector (%i). Returning NULL",
                              int(m_settings.instanceCapacity));
        return nullptr;
    }
    // The item count is read after preparation. Both limits are checked before an instance is
    // popped, so a refusal leaves the pool unchanged.
    prototype->PrepareComponents(&m_mainRandom);
    const uint32_t items = uint32_t(prototype->GetSchedule().GetItemCount());
    // More items than this would run past the instance's slot range into the slots of the next
    // instance.
    if (items > m_settings.maxEmittersPerEffect)
    {
        crLog_Fatal("Effect prototype '%s' needs %d emitters, max is %d", prototype->GetName(), int(items),
                    int(m_settings.maxEmittersPerEffect));
        return nullptr;
    }
    slEffectInstance* instance = m_free.back();
    m_free.pop_back();
    const size_t index = size_t(instance - m_instances.get());
    // An instance created while emitter jobs are running is initialised as not active, and the
    // spawn job skips inactive instances.
    const bool isActive = (m_updateFlags & kEmitterJobsRunning) == 0;
    instance->Init(this, isActive, items, &m_slots[index * m_settings.maxEmittersPerEffect], handler, m_frameCounter);
    AddLive(instance);
    instance->SetPrototype(prototype);
    return instance;
}

// A release has three outcomes: put off while the particle update runs, reclaimed on the spot, or
// forced to finish and left live until a later pass can reclaim it.
void slEffectSystem::ReleaseInstance(slEffectInstance* instance)
{
    // Components that give instances back as they go (lit references) while DestroyAll walks
    // the live list: everything goes anyway, and the list must not change under the walk.
    if (instance == nullptr || m_destroyingAll)
        return;
    if ((m_updateFlags & kParticleUpdateRunning) != 0)
    {
        // Only a mark for now, since jobs may be working on the instance. UpdateBounds carries the
        // release out once they are done.
        instance->flags |= slEffectInstanceFlag_DestroyRequested;
        return;
    }
    // An instance cut loose by DestroyAll (or never made) holds nothing here; the release is
    // only reported.
    if (instance->system != this || instance->liveIndex < 0)
    {
        instance->DestroyComponents();
        return;
    }
    if (instance->CanReclaim())
    {
        Reclaim(instance);
        return;
    }
    instance->ForceFinish();
    // Counts releases still waiting to be reclaimed by UpdateVisibility or FinishUnheld.
    ++m_pendingReleases;
}

slEffectReference* slEffectSystem::CreateReference(slEffectInstance* instance)
{
    if (instance == nullptr)
        return nullptr;
    if (m_references.size() >= m_settings.referenceCapacity)
    {
        crLog_Warning("Reached reserve capacity of EffectReference vector (%i). Returning NULL",
                      int(m_settings.referenceCapacity));
        return nullptr;
    }
    slEffectReference* reference = slEffectReference_Create(instance);
    if (reference != nullptr)
        m_references.push_back(reference);
    return reference;
}

// The pointer is looked up before it is used, so an unknown one is reported and not released. The
// last reference takes the freed place, so the order of the list changes.
void slEffectSystem::DestroyReference(slEffectReference* reference)
{
    auto found = std::find(m_references.begin(), m_references.end(), reference);
    if (found == m_references.end())
    {
        crLog_Error("slEffectSystem::DestroyReference() was given a pointer (%p) that doesn't exist in the known "
                    "reference array!",
                    static_cast<void*>(reference));
        return;
    }
    *found = m_references.back();
    m_references.pop_back();
    slEffectReference_Release(reference);
}

void slEffectSystem::DestroyAll()
{
    // Makes ReleaseInstance return at once, which keeps the live list still while the loop below
    // walks it.
    m_destroyingAll = true;
    ++s_generation;
    for (slEffectReference* reference : m_references)
        slEffectReference_Release(reference);
    m_references.clear();
    for (slEffectInstance* instance : m_live)
    {
        if (instance->useCount != 0)
        {
            crLog_Error("slEffectSystem::DestroyAll() failed as [%s] has a ref count of [%d] which should be 0",
                        instance->prototype != nullptr ? instance->prototype->GetName() : "", int(instance->useCount));
            // The instance is torn down despite its remaining holders. They can notice through the
            // generation counter.
            instance->useCount = 0;
        }
        instance->DestroyComponents();
        instance->liveIndex = -1;
    }
    m_live.clear();
    m_free.clear();
    // Rebuilds the free list from the whole array in the constructor's order, so the last instance
    // is again handed out first.
    for (uint32_t i = 0; i < m_settings.instanceCapacity; ++i)
    {
        m_instances[i].ClearBinding();
        m_free.push_back(&m_instances[i]);
    }
    m_pendingReleases = 0;
    m_destroyingAll = false;
}

// ---------------------------------------------------------------------------
// The frame

void slEffectSystem::FinishUnheld()
{
    if ((m_updateFlags & kParticleUpdateRunning) != 0)
        return;
    for (size_t i = 0; i < m_live.size();)
    {
        slEffectInstance* instance = m_live[i];
        if (instance->useCount == 0 && !instance->CanReclaim())
        {
            // Their handlers are not told: what started them may already be gone.
            instance->handler = nullptr;
            instance->ForceFinish();
        }
        // Tested again because the forced finish may have made the instance reclaimable. One that
        // is still held, or still not reclaimable, stays live.
        if (!instance->CanReclaim())
        {
            ++i;
            continue;
        }
        Reclaim(instance);  // the last entry moves here and is examined next
        // Instances that ended by themselves were not counted as pending, so the test keeps the
        // unsigned count from wrapping below zero.
        if (m_pendingReleases > 0)
            --m_pendingReleases;
    }
}

// Takes back finished instances first, so that the live indices copied into the job inputs are
// settled, then captures the views and starts the visibility jobs. UpdateSchedules collects the
// results.
void slEffectSystem::UpdateVisibility(float, const slScene* const* scenes, int32_t count, const slCamera* camera)
{
    for (size_t i = 0; i < m_live.size();)
    {
        slEffectInstance* instance = m_live[i];
        if (!instance->CanReclaim())
        {
            ++i;
            continue;
        }
        Reclaim(instance);  // the last entry moves here and is examined next
        if (m_pendingReleases > 0)
            --m_pendingReleases;
    }
    if (count > kMaxCompositors)
    {
        crLog_Fatal("Tried to use more compositors than the system can cope with");
        // The view array has room for only this many entries.
        count = kMaxCompositors;
    }
    m_viewCount = 0;
    for (int32_t s = 0; s < count; ++s)
    {
        // Null scenes leave no gap: scenes A, null, B give two views, at indices 0 and 1.
        if (scenes == nullptr || scenes[s] == nullptr)
            continue;
        slEffectInstanceView& view = m_views[m_viewCount++];
        std::memcpy(view.frustum.planes, scenes[s]->GetFrustumPlanes(), sizeof(view.frustum.planes));
        view.position = scenes[s]->GetCameraPosition();
    }
    ++m_frameCounter;
    // The fraction is dropped, so 59.9 degrees becomes 59.
    m_fieldOfViewDegrees = camera != nullptr ? int32_t(camera->GetFieldOfViewDegrees()) : 0;

    const uint32_t capacity = m_settings.instanceCapacity;
    // Inputs are laid out by pool position so that jobs can split them evenly. The box index links
    // each one to its live entry.
    for (uint32_t i = 0; i < capacity; ++i)
    {
        const slEffectInstance& instance = m_instances[i];
        slEffectInstanceVisibilityInput& input = m_visibilityInputs[i];
        input.active = instance.active != 0 && instance.liveIndex >= 0 ? 1 : 0;
        input.position = maVector3D(instance.worldTransform.m[3][0], instance.worldTransform.m[3][1],
                                    instance.worldTransform.m[3][2]);
        // An instance that is not live gets index 0, which stays within range, and its active
        // field is 0.
        input.boxIndex = instance.liveIndex >= 0 ? instance.liveIndex : 0;
    }
    for (uint32_t first = 0; first < capacity; first += kBatchSize)
    {
        Job* job = m_visibilityBatch->AddJob(&slEffectInstanceUpdateJob_Type);
        if (job == nullptr)
            break;
        slEffectInstanceUpdateJob_Fill(job, m_visibilityInputs.data(), first, std::min(kBatchSize, capacity - first),
                                       m_views, m_viewCount, m_boxes.data(), m_visibilityOutputs.data(),
                                       m_fieldOfViewDegrees);
    }
    Run(*m_visibilityBatch, &m_visibilityKicked);
}

void slEffectSystem::UpdateSchedules(float dt)
{
    // The outputs may be read only after the visibility jobs have finished.
    Wait(*m_visibilityBatch, &m_visibilityKicked);
    // The size is read afresh at each step, so an instance appended during the walk would be
    // reached in the same pass.
    for (size_t i = 0; i < m_live.size(); ++i)
    {
        slEffectInstance* instance = m_live[i];
        // Results are stored by pool position, which generally differs from the live index i.
        const size_t index = size_t(instance - m_instances.get());
        const slEffectInstanceVisibility& out = m_visibilityOutputs[index];
        slEffectVisibilityRecord& record = m_visibility[index];
        record.inView = out.visible;
        record.squaredDistance = uint32_t(out.nearestDistanceSquared);
        instance->Update(dt, record, true);
        instance->Start();
    }
}

// Components are advanced here on the calling thread, before the jobs spawn and kill over the same
// instances.
void slEffectSystem::KickEmitters(float dt)
{
    for (slEffectInstance* instance : m_live)
        instance->AdvanceComponents(dt);
    // Raised before any job can start, because CreateInstance and ReleaseInstance choose their
    // path by these flags.
    m_updateFlags |= kParticleUpdateRunning | kEmitterJobsRunning;
    const uint32_t capacity = m_settings.instanceCapacity;
    for (uint32_t first = 0; first < capacity; first += kBatchSize)
    {
        Job* job = m_emitterBatch->AddJob(&slParticleEmitterSpawnDeathJob_Type);
        if (job == nullptr)
            break;
        job->SetPointer(slSpawnDeathJob_InstancesWord, &m_instances[first]);
        // The batch number picks the generator: the batch starting at 256 uses generator 2, so no
        // two jobs share one.
        job->SetPointer(slSpawnDeathJob_RandomWord, &m_jobRandoms[first / kBatchSize]);
        job->SetWord(slSpawnDeathJob_CountWord, std::min(kBatchSize, capacity - first));
        job->SetWord(slSpawnDeathJob_FrameWord, m_frameCounter);
        job->SetFloat(slSpawnDeathJob_TimeStepWord, dt);
    }
    Run(*m_emitterBatch, &m_emittersKicked);
}

void slEffectSystem::WaitForEmitters(float dt)
{
    Wait(*m_emitterBatch, &m_emittersKicked);
    // Both flags are down while deferred changes are applied, so an instance created there starts
    // active. The particle flag then goes up again and puts off releases until UpdateBounds.
    m_updateFlags &= ~(kParticleUpdateRunning | kEmitterJobsRunning);
    for (slEffectInstance* instance : m_live)
        instance->ApplyDeferredChanges();
    m_updateFlags |= kParticleUpdateRunning;
    // A zero time step kicks no module jobs, but the particle flag stays set all the same until
    // UpdateBounds.
    if (slParticleModuleJobController::IsActive() && dt > 0.0f)
        slParticleModuleJobController::Kick();
}

// Ends the particle update: once the module jobs are done, the releases marked during it are
// carried out and the other instances get their bounds.
void slEffectSystem::UpdateBounds(float dt)
{
    slParticleModuleJobController::Wait();
    m_updateFlags &= ~kParticleUpdateRunning;
    for (size_t i = 0; i < m_live.size();)
    {
        slEffectInstance* instance = m_live[i];
        if ((instance->flags & slEffectInstanceFlag_DestroyRequested) != 0)
        {
            if (instance->CanReclaim())
            {
                Reclaim(instance);
                // The index stays put, because the former last entry now stands here.
                continue;
            }
            // From here the release goes the way of a direct one: forced to finish, counted as
            // pending and reclaimed by a later pass.
            instance->flags &= ~uint32_t(slEffectInstanceFlag_DestroyRequested);
            instance->ForceFinish();
            ++m_pendingReleases;
        }
        else
            instance->UpdateBounds(dt);
        ++i;
    }
}

// ---------------------------------------------------------------------------
// Rendering

void slEffectSystem::SubmitForRender(slScene* const* scenes, int32_t count, const slCamera* camera)
{
    float fieldOfView = camera != nullptr ? camera->GetFieldOfView() : 0.0f;
    if (camera == nullptr && scenes != nullptr && count > 0 && scenes[0] != nullptr)
    {
        const maProjection& projection = scenes[0]->GetProjection();
        // The angle between the top and bottom planes, in radians: near 1, top 1 and bottom -1
        // give 0.785 + 0.785 = 1.571, or 90 degrees. An orthographic projection, or a near
        // distance not above zero, leaves 0.
        if (projection.kind != maProjectionKind_Orthographic && projection.near > 0.0f)
            fieldOfView = std::atan(projection.top / projection.near) - std::atan(projection.bottom / projection.near);
    }
    SubmitForRender(scenes, count, fieldOfView);
}

void slEffectSystem::SubmitForRender(slScene* const* scenes, int32_t count, float fieldOfView)
{
    for (slEffectInstance* instance : m_live)
        if ((instance->flags & slEffectInstanceFlag_DestroyRequested) == 0)
            instance->SubmitToViews(scenes, count, fieldOfView);
    // Comes after the instance loop, so instances are still called when there are no scenes. Only
    // the references are skipped.
    if (scenes == nullptr)
        return;
    for (slEffectReference* reference : m_references)
        for (int32_t s = 0; s < count; ++s)
            if (scenes[s] != nullptr && reference->SubmitToView(scenes[s], fieldOfView) && reference->instance != nullptr)
                reference->instance->flags |= slEffectInstanceFlag_Visible;
}

// ---------------------------------------------------------------------------
// Debug

void slEffectSystem::ListActiveEffects() const
{
    crLog_Info("=== Current effect instances active ===");
    std::map<std::string, std::pair<int, int>> byName;
    for (const slEffectInstance* instance : m_live)
    {
        if (instance->prototype == nullptr)
            continue;
        std::pair<int, int>& entry = byName[instance->prototype->GetName()];
        entry.first += 1;
        // Adds the component count once per instance, so three instances of a four-component
        // effect are listed with 12 emitters.
        entry.second += instance->prototype->GetComponentCount();
    }
    for (const auto& [name, counts] : byName)
        crLog_Info("[%s] has [%d] instances, [%d] total emitters", name.c_str(), counts.first, counts.second);
    crLog_Info("===================================");
}
