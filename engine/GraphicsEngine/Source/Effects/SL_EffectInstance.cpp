/*
 * Runs one effect instance. Its clock opens schedule items, whose components live in slots, while
 * further components hang on a linked list. Update moves the clock and creates or removes slot
 * components, AdvanceComponents and SpawnAndKillComponents step them, and UpdateBounds gathers
 * their box and detects the end. Submission culls by that box and queues RenderPhase, which draws
 * later with the stored fade. While the system's emitter jobs run, new transforms and velocities
 * wait as pending flags for ApplyDeferredChanges, and calls such as attaching or seeking are
 * refused.
 */
#include "SL_EffectInstance.h"

#include <cmath>

#include "Particles/System/SL_ParticleRender.h"
#include "Particles/System/SL_ParticleSystem.h"
#include "SL_EffectCulling.h"
#include "SL_Scene.h"
#include "System/SL_EffectComponentInstance.h"
#include "System/SL_EffectComponentPrototype.h"
#include "Tracing/CR_Log.h"

namespace
{
// Both the step of a seek and the tolerance within which it counts as arrived.
constexpr float kSlSeekStep = 1.0f / 60.0f;
// The largest finite float. A box starting from it inside out takes the first component's bounds
// whole, and if it stays empty its size overflows to infinity, which SubmitToView looks for.
constexpr float kSlBoxEmpty = 3.4028235e38f;

// Failed is kept whatever the component reports, and an empty slot keeps the state last written to
// it.
int32_t slInstance_Refresh(slEffectComponentSlot& slot)
{
    if (slot.state != slEffectComponentState_Failed && slot.component != nullptr)
        slot.state = slot.component->GetState();
    return slot.state;
}
}  // namespace

slEffectInstance::slEffectInstance() : updateFrame(0), liveIndex(-1), attached(nullptr), attachedCount(0), flags(0)
{
    ResetRunningState();
    ClearBinding();
}

// Leaves the flags alone: the constructor zeroes them, and Init changes just the bits it names.
void slEffectInstance::ResetRunningState()
{
    worldTransform = localTransform = effectTransform = maMatrix4x4_Identity;
    velocity = maVector3D(0, 0, 0);
    timeScale = 1.0f;
    liveComponents = 0;
    clock = 0.0f;
    fade = 1.0f;
    useCount = 0;
    referenceCount = 0;
    // Counts as farthest until Update copies a distance from a visibility record.
    squaredDistance = 0xFFFFFFFFu;
    particleMemory = 0;
}

// Only forgets the pointers. Components still in slots or on the list are not destroyed, so they
// have to be released first.
void slEffectInstance::ClearBinding()
{
    boundingBox = nullptr;
    system = nullptr;
    prototype = nullptr;
    handler = nullptr;
    slots = nullptr;
    slotCount = 0;
    attached = nullptr;
    attachedCount = 0;
    active = 0;
}

bool slEffectInstance::EmitterJobsRunning() const
{
    return system != nullptr && (system->GetUpdateFlags() & slEffectSystem::kEmitterJobsRunning) != 0;
}

// True tells the caller to return without touching a component, since the jobs may be working on
// it.
bool slEffectInstance::GuardEmitterJobs() const
{
    if (!EmitterJobsRunning())
        return false;
    crLog_Fatal("Modifying particle emitters during emitter update");
    return true;
}

slEffectComponentInstance* slEffectInstance::GetComponent(uint32_t index) const
{
    return slots != nullptr && index < slotCount ? slots[index].component : nullptr;
}

// `slotRun` must hold `count` entries. They are overwritten without destroying what they pointed
// to. Until a prototype is set, Update creates nothing.
void slEffectInstance::Init(slEffectSystem* owner, bool isActive, uint32_t count, slEffectComponentSlot* slotRun,
                            slEffectEventHandler* eventHandler, uint32_t frame)
{
    ResetRunningState();
    system = owner;
    slotCount = count;
    handler = eventHandler;
    slots = slotRun;
    attached = nullptr;
    attachedCount = 0;
    prototype = nullptr;
    for (uint32_t i = 0; i < count; ++i)
        slots[i] = slEffectComponentSlot{nullptr, slEffectComponentState_Created};
    flags &= ~uint32_t(slEffectInstanceFlag_Started | slEffectInstanceFlag_Finished | slEffectInstanceFlag_Stopping |
                       slEffectInstanceFlag_DestroyRequested | slEffectInstanceFlag_RestartRequested |
                       slEffectInstanceFlag_TransformPending | slEffectInstanceFlag_VelocityPending);
    // Marked pending from the start, so that CanReclaim refuses the instance until an Update has
    // looked at its schedule.
    flags |= slEffectInstanceFlag_RenderEnabled | slEffectInstanceFlag_SchedulePending;
    if (isActive)
        flags &= ~uint32_t(slEffectInstanceFlag_ActivatePending);
    else
        flags |= slEffectInstanceFlag_ActivatePending;
    active = isActive ? 1 : 0;
    updateFrame = frame;
}

void slEffectInstance::AttachComponent(slEffectComponentInstance* component, bool enabled)
{
    if (component == nullptr || GuardEmitterJobs())
        return;
    // Kept in the order attached, so that the emitter jobs draw their random numbers in it.
    slEffectComponentInstance** tail = &attached;
    // The walk to the end also finds duplicates: attaching a component again changes nothing, not
    // even its enabled state. A component has a single link, so it can hang on one instance at a
    // time.
    while (*tail != nullptr)
    {
        if (*tail == component)
            return;
        tail = &(*tail)->attachedNext;
    }
    *tail = component;
    component->attachedNext = nullptr;
    component->attachedEnabled = enabled ? 1 : 0;
    ++attachedCount;
    component->effectTransform = effectTransform;
    BindComponent(component);
}

void slEffectInstance::DetachComponent(slEffectComponentInstance* component)
{
    if (component == nullptr || GuardEmitterJobs())
        return;
    // Walking the links instead of the nodes makes removing the head the same case as removing
    // from the middle. The component is unlinked, not destroyed.
    for (slEffectComponentInstance** link = &attached; *link != nullptr; link = &(*link)->attachedNext)
        if (*link == component)
        {
            *link = component->attachedNext;
            component->attachedNext = nullptr;
            component->attachedEnabled = 0;
            --attachedCount;
            return;
        }
}

// Has no job guard of its own; DestroyComponents and ForceFinish check before they get here
// through ReleaseComponents.
void slEffectInstance::DetachAll()
{
    while (attached != nullptr)
    {
        slEffectComponentInstance* component = attached;
        attached = component->attachedNext;
        component->attachedNext = nullptr;
        component->attachedEnabled = 0;
    }
    attachedCount = 0;
}

// ---------------------------------------------------------------------------
// Game side

void slEffectInstance::SetTransform(const maMatrix4x4& given)
{
    // The matrix is stored at once, but components get it only when no jobs run. Several calls
    // during the jobs end in one apply with the latest value.
    maMatrix4x4_Multiply(&worldTransform, given, localTransform);
    if (EmitterJobsRunning())
        flags |= slEffectInstanceFlag_TransformPending;
    else
        ApplyTransform();
}

void slEffectInstance::SetPosition(const maVector3D& position)
{
    // Takes the current world matrix, replaces its translation row and goes through SetTransform,
    // so the deferral during jobs holds here too.
    maMatrix4x4 given = worldTransform;
    given.m[3][0] = position.x;
    given.m[3][1] = position.y;
    given.m[3][2] = position.z;
    given.m[3][3] = 1.0f;
    SetTransform(given);
}

void slEffectInstance::SetVelocity(const maVector3D& newVelocity)
{
    velocity = newVelocity;
    if (EmitterJobsRunning())
        flags |= slEffectInstanceFlag_VelocityPending;
    else
        ApplyVelocity();
}

// This matrix is separate from the parent transform: it moves the bounds for culling and is the
// one handed to Render. It goes to the components at once, without waiting for jobs.
void slEffectInstance::SetEffectTransform(const maMatrix4x4& transform)
{
    effectTransform = transform;
    for (uint32_t i = 0; slots != nullptr && i < slotCount; ++i)
        if (slots[i].component != nullptr)
            slots[i].component->effectTransform = transform;
    for (slEffectComponentInstance* c = attached; c != nullptr; c = c->attachedNext)
        c->effectTransform = transform;
}

void slEffectInstance::StopEmitting()
{
    // The flag stops Update from creating components and firing events. As those two also renew
    // the schedule-pending mark, the next Update drops it, and the effect can finish once its live
    // components have run out.
    flags |= slEffectInstanceFlag_Stopping;
    for (uint32_t i = 0; slots != nullptr && i < slotCount; ++i)
        if (slots[i].component != nullptr)
            slots[i].component->StopEmitting();
    for (slEffectComponentInstance* c = attached; c != nullptr; c = c->attachedNext)
        c->StopEmitting();
}

void slEffectInstance::SeekToTime(float t)
{
    if (GuardEmitterJobs())
        return;
    // Less than a step away counts as there: at clock 2.0 a seek to 2.01 does nothing.
    if (clock - kSlSeekStep < t && t < clock + kSlSeekStep)
        return;
    // The simulation only runs forward, so going back means destroying the slot components and
    // replaying from zero. Attached components are kept as they are.
    if (clock >= t)
    {
        DestroySlotComponents();
        flags &= ~uint32_t(slEffectInstanceFlag_Started | slEffectInstanceFlag_Finished);
        liveComponents = 0;
        particleMemory = 0;
        clock = 0.0f;
    }
    // Its values decide nothing here, since the level-of-detail test is off, but its distance
    // stays in the instance until the next Update.
    const slEffectVisibilityRecord unseen = {0, 0xFFFFFFFFu};
    // From clock 0 to t = 0.09 this makes five steps and ends at 0.083, within one step of t. Each
    // step runs the same sequence as a normal tick, so events on the way reach the handler.
    for (float at = clock; at < t - kSlSeekStep; at += kSlSeekStep)
    {
        Update(kSlSeekStep, unseen, false);
        AdvanceComponents(kSlSeekStep);
        SpawnAndKillComponents(kSlSeekStep);
    }
}

// ---------------------------------------------------------------------------
// Schedule

void slEffectInstance::Update(float dt, const slEffectVisibilityRecord& record, bool applyLevelsOfDetail)
{
    if ((flags & slEffectInstanceFlag_RestartRequested) != 0)
    {
        // A seek to zero makes no steps (0 < -1/60 fails), so it does not call Update again while
        // the restart flag is still set.
        SeekToTime(0.0f);
        // With Started cleared, Start will report the effect to its handler again.
        flags &= ~uint32_t(slEffectInstanceFlag_RestartRequested | slEffectInstanceFlag_Stopping |
                           slEffectInstanceFlag_Finished | slEffectInstanceFlag_Started);
        flags |= slEffectInstanceFlag_RenderEnabled;
    }
    squaredDistance = record.squaredDistance;
    // An effect held by references skips the level-of-detail test and counts as in view.
    const bool lodTest = applyLevelsOfDetail && referenceCount == 0;
    const bool inView = lodTest ? record.inView != 0 : true;
    if (dt <= 0.0f || prototype == nullptr || slots == nullptr)
        return;
    // The mark is rebuilt on each tick: cleared here, then set again below if an item or event
    // still lies ahead. A call with no time returns earlier and leaves it as it was.
    flags &= ~uint32_t(slEffectInstanceFlag_SchedulePending);
    // The clock runs on unscaled time; timeScale affects only the component steps.
    clock += dt;
    if ((flags & slEffectInstanceFlag_Stopping) == 0)
    {
        CreateComponents(lodTest, inView);
        FireEvents(dt);
    }
    // Runs while stopping as well, so that the slots empty.
    RemoveFinishedComponents();
}

void slEffectInstance::CreateComponents(bool lodTest, bool inView)
{
    slEffectSchedule& schedule = prototype->GetSchedule();
    // The smaller count keeps a schedule longer than the slot run from indexing past the slots.
    const uint32_t count = uint32_t(schedule.GetItemCount()) < slotCount ? uint32_t(schedule.GetItemCount()) : slotCount;
    for (uint32_t i = 0; i < count; ++i)
    {
        slEffectScheduleItem& item = schedule.GetItem(int32_t(i));
        slEffectComponentSlot& slot = slots[i];
        if ((item.flags & slEffectScheduleItem_Inactive) != 0 || item.component == nullptr)
            continue;
        bool culled = false;
        if (lodTest)
        {
            const uint32_t lod = item.component->lodFlags;
            // The near limit is inclusive and the far one exclusive: with squared limits 100 and
            // 2500, a value of 100 is kept while 99 and 2500 are culled. Neighbouring ranges
            // sharing a limit therefore do not overlap.
            culled = ((lod & slEffectComponentLod_InView) != 0 && !inView) ||
                     ((lod & slEffectComponentLod_Distance) != 0 &&
                      (squaredDistance < item.component->lodMinDistanceSquared ||
                       squaredDistance >= item.component->lodMaxDistanceSquared));
            if (culled)
            {
                // The flag sits on the prototype's schedule item, not on this instance, so it
                // shows the result of the latest test by an instance using that schedule.
                item.flags &= ~uint32_t(slEffectScheduleItem_InLodRange);
                // A culled component is told to stop and not destroyed here;
                // RemoveFinishedComponents takes it once it reports Finished.
                if (slot.component != nullptr && slot.component->GetState() == slEffectComponentState_Active)
                    slot.component->StopEmitting();
            }
            else
                item.flags |= slEffectScheduleItem_InLodRange;
        }
        // An item with begin 1 and lifetime 2 is open from 1 up to but not including 3.
        const bool open = clock >= item.begin &&
                          ((item.flags & slEffectScheduleItem_Infinite) != 0 || clock < item.begin + item.lifetime);
        // A failed slot is not tried again on each tick. A slot emptied because its component
        // finished gets a new one while the item is still open.
        if (!culled && slot.component == nullptr && slot.state != slEffectComponentState_Failed && open)
        {
            slEffectComponentInstance* component = item.component->CreateComponentInstance(this, &item);
            if (component != nullptr)
            {
                BindComponent(slot, component);
                // Reads the new component's own state, since a component can exist and still
                // report that it failed.
                slInstance_Refresh(slot);
            }
            if (component != nullptr && slot.state != slEffectComponentState_Failed)
            {
                // Counted at once, because SpawnAndKillComponents returns early on zero and would
                // otherwise skip the new component in this tick.
                liveComponents += 1;
                particleMemory += component->GetParticleMemoryUsed();
                component->effectTransform = effectTransform;
            }
            else
            {
                // One counter shared by the instances, so the log sees how often this has happened
                // overall.
                static int32_t s_failures = 0;
                crLog_WarningRepeated(++s_failures,
                                      "[%s] Failed to create component (%s). Check heap graph for memory usage, or "
                                      "errors finding space for jobs. Instances existing: %i",
                                      prototype->GetName(), item.component->GetName(),
                                      int(item.component->GetInstancesExisting()));
                // The slot is about to forget the component, so it has to go back to its prototype
                // here or it would leak.
                if (component != nullptr)
                    item.component->DestroyComponentInstance(component);
                slot.component = nullptr;
                slot.state = slEffectComponentState_Failed;
            }
        }
        // Holds the instance open while the item's time is not over, even if the item was culled
        // or has failed.
        if (item.begin + item.lifetime > clock)
            flags |= slEffectInstanceFlag_SchedulePending;
    }
}

void slEffectInstance::FireEvents(float dt)
{
    const slEffectSchedule& schedule = prototype->GetSchedule();
    for (int32_t e = 0; e < schedule.GetEventCount(); ++e)
    {
        const slEffectScheduleEvent& event = schedule.GetEvent(e);
        // The interval includes its start and excludes its end, so an event on the border of two
        // ticks belongs to the later one: with steps of 0.1, an event at 0 fires in the first tick
        // and one at 0.1 in the next.
        if (clock - dt <= event.time && event.time < clock)
        {
            if (handler != nullptr)
                handler->OnEffectEvent(this, &event);
        }
        else if (event.time > clock)
            flags |= slEffectInstanceFlag_SchedulePending;
    }
}

void slEffectInstance::RemoveFinishedComponents()
{
    for (uint32_t i = 0; i < slotCount; ++i)
    {
        slEffectComponentSlot& slot = slots[i];
        slEffectComponentInstance* component = slot.component;
        if (component == nullptr || component->GetState() != slEffectComponentState_Finished)
            continue;
        // The size has to be read before the component is destroyed. The live count is not lowered
        // here; UpdateBounds counts afresh.
        particleMemory -= component->GetParticleMemoryUsed();
        component->GetPrototype()->DestroyComponentInstance(component);
        slot.component = nullptr;
        slot.state = slEffectComponentState_Finished;
    }
}

void slEffectInstance::Start()
{
    // The handler hears of the start once, until Init, a restart or a seek back clears the flag.
    // UpdateBounds needs the flag before it will finish the effect.
    if ((flags & slEffectInstanceFlag_Started) != 0)
        return;
    flags |= slEffectInstanceFlag_Started;
    if (handler != nullptr)
        handler->OnEffectStarted(this);
}

// ---------------------------------------------------------------------------
// Component steps

void slEffectInstance::AdvanceComponents(float dt)
{
    if (GuardEmitterJobs() || dt <= 0.0f || slots == nullptr)
        return;
    // Slot components are advanced without a further test; attached ones only while enabled.
    for (uint32_t i = 0; i < slotCount; ++i)
        if (slots[i].component != nullptr)
            slots[i].component->Advance(dt * timeScale);
    for (slEffectComponentInstance* c = attached; c != nullptr; c = c->attachedNext)
        if (c->attachedEnabled != 0)
            c->Advance(dt * timeScale);
}

void slEffectInstance::SpawnAndKillComponents(float dt)
{
    if (dt <= 0.0f || liveComponents <= 0 || slots == nullptr)
        return;
    // Set by the latest SubmitToViews, so components learn whether the effect was seen when last
    // submitted.
    const bool visible = (flags & slEffectInstanceFlag_Visible) != 0;
    for (uint32_t i = 0; i < slotCount; ++i)
    {
        slEffectComponentSlot& slot = slots[i];
        if (slot.component != nullptr && slInstance_Refresh(slot) != slEffectComponentState_Finished)
            slot.component->SpawnAndKill(visible, dt * timeScale);
    }
    for (slEffectComponentInstance* c = attached; c != nullptr; c = c->attachedNext)
        if (c->attachedEnabled != 0 && c->GetState() != slEffectComponentState_Finished &&
            c->GetState() != slEffectComponentState_Failed)
            c->SpawnAndKill(visible, dt * timeScale);
}

// Must run when the emitter jobs are done, since it writes to the components directly.
void slEffectInstance::ApplyDeferredChanges()
{
    if ((flags & slEffectInstanceFlag_ActivatePending) != 0)
    {
        active = 1;
        flags &= ~uint32_t(slEffectInstanceFlag_ActivatePending);
    }
    if ((flags & slEffectInstanceFlag_TransformPending) != 0)
    {
        ApplyTransform();
        flags &= ~uint32_t(slEffectInstanceFlag_TransformPending);
    }
    if ((flags & slEffectInstanceFlag_VelocityPending) != 0)
    {
        ApplyVelocity();
        flags &= ~uint32_t(slEffectInstanceFlag_VelocityPending);
    }
}

void slEffectInstance::UpdateBounds(float dt)
{
    if (GuardEmitterJobs() || slots == nullptr)
        return;
    // PostUpdate comes first, before the boxes and states are read below.
    for (uint32_t i = 0; i < slotCount; ++i)
        if (slots[i].component != nullptr)
            slots[i].component->PostUpdate(dt);
    for (slEffectComponentInstance* c = attached; c != nullptr; c = c->attachedNext)
        if (c->attachedEnabled != 0)
            c->PostUpdate(dt);
    float box[6] = {kSlBoxEmpty, kSlBoxEmpty, kSlBoxEmpty, -kSlBoxEmpty, -kSlBoxEmpty, -kSlBoxEmpty};
    // Counted from nothing, which replaces the running sums kept by CreateComponents and
    // RemoveFinishedComponents.
    liveComponents = 0;
    particleMemory = 0;
    const auto gather = [&](slEffectComponentInstance* component, int32_t state) {
        if (state != slEffectComponentState_Finished)
        {
            liveComponents += 1;
            particleMemory += component->GetParticleMemoryUsed();
        }
        // A finished component no longer counts as live but still adds its box as long as it is in
        // place.
        const float* own = component->GetBoundingBox();
        for (int a = 0; a < 3; ++a)
        {
            box[a] = own[a] < box[a] ? own[a] : box[a];
            box[a + 3] = own[a + 3] > box[a + 3] ? own[a + 3] : box[a + 3];
        }
    };
    for (uint32_t i = 0; i < slotCount; ++i)
    {
        slEffectComponentSlot& slot = slots[i];
        const int32_t state = slInstance_Refresh(slot);
        if (slot.component != nullptr)
            gather(slot.component, state);
    }
    for (slEffectComponentInstance* c = attached; c != nullptr; c = c->attachedNext)
        if (c->attachedEnabled != 0 && c->GetState() != slEffectComponentState_Failed)
            gather(c, c->GetState());
    // The box lies in memory outside the instance and may be unset. With no components it receives
    // the inside-out start values.
    if (boundingBox != nullptr)
        for (int a = 0; a < 6; ++a)
            boundingBox[a] = box[a];
    // The effect ends when it has started, nothing is live and nothing is scheduled. Time must
    // have passed, since Update leaves the pending mark unrenewed on an empty step. The flag is
    // set before the handler is called, so the end is not reported again on the next tick.
    if ((flags & slEffectInstanceFlag_Finished) == 0 && (flags & slEffectInstanceFlag_Started) != 0 &&
        liveComponents == 0 && (flags & slEffectInstanceFlag_SchedulePending) == 0 && dt > 0.0f)
    {
        flags &= ~uint32_t(slEffectInstanceFlag_Visible);
        flags |= slEffectInstanceFlag_Finished;
        if (handler != nullptr)
            handler->OnEffectFinished(this);
    }
}

// ---------------------------------------------------------------------------
// Transforms

void slEffectInstance::ApplyTransform()
{
    for (uint32_t i = 0; slots != nullptr && i < slotCount; ++i)
        if (slots[i].component != nullptr)
            slots[i].component->SetParentTransform(worldTransform);
    // Disabled components get the matrix too, so they are in place when enabled.
    for (slEffectComponentInstance* c = attached; c != nullptr; c = c->attachedNext)
        c->SetParentTransform(worldTransform);
}

void slEffectInstance::ApplyVelocity()
{
    for (uint32_t i = 0; slots != nullptr && i < slotCount; ++i)
        if (slots[i].component != nullptr)
            slots[i].component->SetInheritedVelocity(velocity);
    for (slEffectComponentInstance* c = attached; c != nullptr; c = c->attachedNext)
        c->SetInheritedVelocity(velocity);
}

void slEffectInstance::BindComponent(slEffectComponentSlot& slot, slEffectComponentInstance* component)
{
    slot.component = component;
    BindComponent(component);
}

// Gives a new component the motion it missed, as SetVelocity and SetTransform reach only those
// present at the time.
void slEffectInstance::BindComponent(slEffectComponentInstance* component)
{
    component->inheritedVelocity = velocity;
    component->SetParentTransform(worldTransform);
}

// ---------------------------------------------------------------------------
// Release

bool slEffectInstance::CanReclaim() const
{
    // The use count is raised by holders such as slEffectHandle. Attached components are not
    // looked at and do not keep the instance.
    if (useCount != 0 || (flags & slEffectInstanceFlag_SchedulePending) != 0)
        return false;
    for (uint32_t i = 0; slots != nullptr && i < slotCount; ++i)
        if (slots[i].component != nullptr)
            return false;
    return true;
}

void slEffectInstance::DestroySlotComponents()
{
    for (uint32_t i = 0; i < slotCount; ++i)
    {
        slEffectComponentSlot& slot = slots[i];
        if (slot.component != nullptr)
            slot.component->GetPrototype()->DestroyComponentInstance(slot.component);
        // The state is kept, so a slot marked Failed stays closed after a seek back; Init resets
        // it.
        slot.component = nullptr;
    }
}

void slEffectInstance::ReleaseComponents()
{
    // Missing slots are reported, yet the list and counters are still cleared below.
    if (slots == nullptr)
        crLog_Error("Tried to destroy an effect instance that was never created (dangling slEffectPointer across a "
                    "restart?)");
    else
        DestroySlotComponents();
    DetachAll();
    liveComponents = 0;
    particleMemory = 0;
}

void slEffectInstance::DestroyComponents()
{
    if (GuardEmitterJobs())
        return;
    ReleaseComponents();
    active = 0;
}

void slEffectInstance::ForceFinish()
{
    if (GuardEmitterJobs())
        return;
    ReleaseComponents();
    // With no schedule left nothing is pending either: the next visibility step reclaims it.
    flags |= slEffectInstanceFlag_Finished;
    flags &= ~uint32_t(slEffectInstanceFlag_SchedulePending);
    if (handler != nullptr)
        handler->OnEffectFinished(this);
    // Without slots a later Update cannot create components again; Init sets the count anew.
    slotCount = 0;
}

// ---------------------------------------------------------------------------
// Render submission

void slEffectInstance::SubmitToViews(slScene* const* scenes, int32_t count, float fieldOfView)
{
    if (liveComponents <= 0 || scenes == nullptr || slots == nullptr)
        return;
    // Cleared once before the loop, so one view that takes the effect is enough to make it
    // visible.
    flags &= ~uint32_t(slEffectInstanceFlag_Visible);
    for (int32_t s = 0; s < count; ++s)
        if (scenes[s] != nullptr && SubmitToView(scenes[s], fieldOfView, false))
            flags |= slEffectInstanceFlag_Visible;
}

void slEffectComponent_SubmitDraw(slEffectComponentInstance* component, const maMatrix4x4& matrix, bool skipPrepare,
                                  uint32_t* phases)
{
    // Phase -2 draws immediately. Phases 0 to 31 are prepared now and noted as a bit, phase 5 as
    // 32, to be drawn when the scene reaches them. Other values draw nothing.
    const int32_t phase = component->GetPrototype()->renderPhase;
    if (phase == -2)
        component->Render(matrix);
    else if (phase >= 0 && phase < 32)
    {
        component->PrepareRender(matrix, skipPrepare);
        *phases |= 1u << phase;
    }
}

void slEffect_PushPhases(slScene* scene, uint32_t phases, void (*callback)(void*, int32_t), void* user,
                         const maVector3D& centre)
{
    // One entry per phase, however many components share it. The phase number travels along so the
    // callback knows what to draw, and phases the scene lacks are dropped.
    for (int32_t p = 0; p < 32 && p < scene->GetPhaseCount(); ++p)
        if ((phases & (1u << p)) != 0)
            scene->GetPhase(p)->PushPoint(callback, user, p, centre);
}

bool slEffectInstance::SubmitToView(slScene* scene, float fieldOfView, bool skipPrepare)
{
    if ((flags & slEffectInstanceFlag_RenderEnabled) == 0 || scene == nullptr || boundingBox == nullptr ||
        slots == nullptr)
        return false;
    const maBoundingSphere sphere = slEffectCull_TransformedBoxSphere(boundingBox, effectTransform);
    // An empty box (nothing spawned yet) has no finite sphere: nothing to draw, and no fade.
    if (!std::isfinite(sphere.radius) || !std::isfinite(sphere.centre.x) || !std::isfinite(sphere.centre.y) ||
        !std::isfinite(sphere.centre.z))
    {
        flags &= ~uint32_t(slEffectInstanceFlag_Submitted);
        return false;
    }
    const maPlane* planes = scene->GetFrustumPlanes();
    // A referenced effect skips the frustum and distance tests, though not the empty-box test
    // above.
    const bool forced = referenceCount >= 1;
    const int32_t cullClass = forced ? int32_t(slEffectCullClass_Inside) : slEffectCull_FrustumClass(planes, sphere);
    if (cullClass == slEffectCullClass_Outside)
    {
        flags &= ~uint32_t(slEffectInstanceFlag_Submitted);
        return false;
    }
    const slEffectCullDistances distances =
        slEffectCull_Distances(sphere.radius, fieldOfView, slParticleRender::GetPixelCoverageCull(),
                               slParticleRender::GetPixelCoverageFade());
    // Depth along the view's near plane, the key its sorted phases order by.
    const float depth = maPlane_DistanceToPoint(sphere.centre, planes[maFrustumPlane_Near]);
    if (!forced && slEffectCull_IsCulled(depth, distances))
    {
        flags &= ~uint32_t(slEffectInstanceFlag_Submitted);
        return false;
    }
    // Stored in the instance, because RenderPhase runs later and has no depth of its own.
    fade = slEffectCull_Fade(depth, distances);

    bool submitted = false;
    uint32_t phases = 0;
    const bool several = slotCount + attachedCount > 1;
    const auto submit = [&](slEffectComponentInstance* component, int32_t state) {
        if (component == nullptr || (state != slEffectComponentState_Active && state != slEffectComponentState_Stopping))
            return;
        bool visible = true;
        // Components are tested singly only when that can tell more: a lone component's box is the
        // whole box, and a sphere fully inside needs no second look.
        if (several && cullClass == slEffectCullClass_Straddles)
            visible = slEffectCull_FrustumClass(
                          planes, slEffectCull_TransformedBoxSphere(component->GetBoundingBox(), effectTransform)) !=
                      slEffectCullClass_Outside;
        // RenderPhase reads this again to leave out components that were culled here.
        component->visible = visible ? 1 : 0;
        if (!visible && !forced)
            return;
        slEffectComponent_SubmitDraw(component, effectTransform, skipPrepare, &phases);
        submitted = true;
    };
    for (uint32_t i = 0; i < slotCount; ++i)
    {
        slEffectComponentSlot& slot = slots[i];
        const int32_t state = slInstance_Refresh(slot);
        submit(slot.component, state);
    }
    for (slEffectComponentInstance* c = attached; c != nullptr; c = c->attachedNext)
        if (c->attachedEnabled != 0)
            submit(c, c->GetState());
    // Queued after both loops, when the phase mask is complete. The queue holds a pointer to this
    // instance, which must stay alive until the phases are drawn.
    slEffect_PushPhases(scene, phases, &slEffectInstance::RenderPhase, this, sphere.centre);
    if (submitted)
        flags |= slEffectInstanceFlag_Submitted;
    else
        flags &= ~uint32_t(slEffectInstanceFlag_Submitted);
    return submitted;
}

void slEffectInstance::RenderPhase(void* object, int32_t phase)
{
    slEffectInstance* instance = static_cast<slEffectInstance*>(object);
    // An instance unbound since it was queued draws nothing.
    if (instance->slots == nullptr)
        return;
    // Set before the draws, so it applies to the components drawn below.
    slParticleRender::SetAlphaFade(instance->fade);
    for (uint32_t i = 0; i < instance->slotCount; ++i)
    {
        slEffectComponentSlot& slot = instance->slots[i];
        // States are read again, since a component may have finished between submission and
        // drawing.
        const int32_t state = slInstance_Refresh(slot);
        slEffectComponentInstance* component = slot.component;
        if (component == nullptr || (state != slEffectComponentState_Active && state != slEffectComponentState_Stopping))
            continue;
        // The callback comes once per queued phase, so components of other phases wait for their
        // own call.
        if (component->GetPrototype()->renderPhase == phase && component->visible != 0)
            component->Render(instance->effectTransform);
    }
    for (slEffectComponentInstance* c = instance->attached; c != nullptr; c = c->attachedNext)
    {
        const int32_t state = c->GetState();
        if (c->attachedEnabled != 0 && (state == slEffectComponentState_Active || state == slEffectComponentState_Stopping) &&
            c->GetPrototype()->renderPhase == phase && c->visible != 0)
            c->Render(instance->effectTransform);
    }
}
