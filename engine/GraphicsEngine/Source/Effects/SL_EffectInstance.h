#pragma once
// One running copy of an effect prototype. It runs the prototype's schedule on its own clock:
// while a schedule item's window is open it keeps a component instance of the item alive, and
// as the clock passes an event it tells its handler. Instances live in the effect system's
// fixed pool and are made and released only through it; while the system's emitter jobs run,
// transform and velocity changes are deferred by flags.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "Effects/Events/SL_EffectEventHandler.h"
#include "SL_EffectPrototype.h"

class slEffectInstance;
class slEffectSystem;
class slEffectComponentInstance;
class slParticleEmitterInstance;
class slScene;


enum slEffectInstanceFlag : uint32_t
{
    slEffectInstanceFlag_Started = 0x1,
    slEffectInstanceFlag_SchedulePending = 0x2,
    slEffectInstanceFlag_Finished = 0x4,
    slEffectInstanceFlag_Stopping = 0x8,
    slEffectInstanceFlag_RenderEnabled = 0x10,
    slEffectInstanceFlag_Submitted = 0x20,
    slEffectInstanceFlag_Visible = 0x40,
    slEffectInstanceFlag_DestroyRequested = 0x80,
    slEffectInstanceFlag_RestartRequested = 0x100,
    slEffectInstanceFlag_ActivatePending = 0x200,
    slEffectInstanceFlag_TransformPending = 0x400,
    slEffectInstanceFlag_VelocityPending = 0x800,
};

// A visible component's draw in a view: at once (render phase -2), or prepared and its phase bit set
// in phases (phases 0-31); other phases draw nothing.
void slEffectComponent_SubmitDraw(slEffectComponentInstance* component, const maMatrix4x4& matrix, bool skipPrepare,
                                  uint32_t* phases);
// Queues callback(user, phase) in each of the scene's sorted phases set in phases, keyed by centre.
void slEffect_PushPhases(slScene* scene, uint32_t phases, void (*callback)(void*, int32_t), void* user,
                         const maVector3D& centre);

// One per schedule item of the instance, owned by the effect system.
struct slEffectComponentSlot
{
    slEffectComponentInstance* component;
    int32_t state;  // 1 until a component existed, then the component's state; 5 Failed for good
};

// What the visibility job wrote for the instance.
struct slEffectVisibilityRecord
{
    uint8_t inView;
    uint32_t squaredDistance;
};

class slEffectInstance
{
public:
    // Unbound: no system, no prototype, no slots.
    slEffectInstance();

    // Game side (main thread).
    void SetTransform(const maMatrix4x4& given);
    // The current world transform with its translation row replaced, then as SetTransform.
    void SetPosition(const maVector3D& position);
    void SetPosition(float x, float y, float z) { SetPosition(maVector3D(x, y, z)); }
    void SetLocalTransform(const maMatrix4x4& local) { localTransform = local; }
    void SetVelocity(const maVector3D& velocity);
    void SetEffectTransform(const maMatrix4x4& transform);
    void SetTimeScale(float scale) { timeScale = scale; }
    void Restart() { flags |= slEffectInstanceFlag_RestartRequested; }
    void StopEmitting();
    void SeekToTime(float t);

    float GetTime() const { return clock; }
    bool IsFinished() const { return (flags & slEffectInstanceFlag_Finished) != 0; }
    bool HasPrototype() const { return prototype != nullptr; }
    slEffectID GetPrototype() const { return prototype; }
    uint32_t GetFlags() const { return flags; }
    // The world transform's translation: x, y, z.
    const float* GetPosition() const { return &worldTransform.m[3][0]; }
    // Minimum x, y, z, maximum x, y, z of the live components (the effect system's box).
    const float* GetBoundingBox() const { return boundingBox; }
    uint32_t GetSlotCount() const { return slotCount; }
    slEffectComponentInstance* GetComponent(uint32_t index) const;
    slEffectComponentSlot* GetSlots() const { return slots; }
    slEffectEventHandler* GetHandler() const { return handler; }

    // Components made from the prototype outside its schedule (a weather field's emitters), kept
    // by whoever made them. While attached and enabled (attachedEnabled) the instance runs them
    // with its slots: advanced, spawned in the emitter jobs, post-updated, in its box and live
    // count, given its transform and velocity, submitted and drawn. Main thread, never while the
    // emitter jobs run; a release of the instance, DestroyAll among them, detaches every one.
    void AttachComponent(slEffectComponentInstance* component, bool enabled);
    void DetachComponent(slEffectComponentInstance* component);
    slEffectComponentInstance* GetAttached() const { return attached; }
    uint32_t GetAttachedCount() const { return attachedCount; }

    // Rendering (main thread, after the frame's bounds, no effect job running). fieldOfView is
    // the camera's vertical field of view in radians. SubmitToViews rebuilds flag 0x40 from the
    // views (nothing without live components or scenes); SubmitToView culls the instance and its
    // components in one view, prepares the visible ones and registers the instance with the
    // view's sorted phases, true when anything was submitted.
    void SubmitToViews(slScene* const* scenes, int32_t count, float fieldOfView);
    bool SubmitToView(slScene* scene, float fieldOfView, bool skipPrepare);
    // The sorted-phase callback: the fade, then Render of the visible components of the phase.
    static void RenderPhase(void* instance, int32_t phase);

    // Effect system side, in frame order.
    void Init(slEffectSystem* owner, bool isActive, uint32_t count, slEffectComponentSlot* slotRun,
              slEffectEventHandler* eventHandler, uint32_t frame);
    void SetPrototype(slEffectPrototype* bound) { prototype = bound; }
    void Update(float dt, const slEffectVisibilityRecord& record, bool applyLevelsOfDetail);
    void Start();
    void AdvanceComponents(float dt);
    void SpawnAndKillComponents(float dt);
    void ApplyDeferredChanges();
    void UpdateBounds(float dt);
    bool CanReclaim() const;
    void DestroyComponents();
    void ForceFinish();
    // Clears what binds the instance to a system (as built, and after the system's DestroyAll).
    void ClearBinding();

    maMatrix4x4 worldTransform;
    maMatrix4x4 localTransform;
    maMatrix4x4 effectTransform;
    maVector3D velocity;
    float timeScale;
    uint32_t updateFrame;
    int32_t liveIndex;
    float* boundingBox;
    slEffectSystem* system;
    slEffectPrototype* prototype;
    slEffectEventHandler* handler;
    slEffectComponentSlot* slots;
    uint32_t slotCount;
    slEffectComponentInstance* attached;
    uint32_t attachedCount;
    int32_t liveComponents;
    float clock;
    uint32_t flags;
    int16_t useCount;
    int16_t referenceCount;
    uint32_t squaredDistance;
    float fade;
    uint8_t active;
    uint32_t particleMemory;

private:
    // Transforms, velocity, clock and counts as a new run starts them.
    void ResetRunningState();
    bool EmitterJobsRunning() const;
    // The fatal guard of everything that changes components; true when the jobs run.
    bool GuardEmitterJobs() const;
    void CreateComponents(bool lodTest, bool inView);
    void FireEvents(float dt);
    void RemoveFinishedComponents();
    void ApplyTransform();
    void ApplyVelocity();
    void BindComponent(slEffectComponentSlot& slot, slEffectComponentInstance* component);
    void BindComponent(slEffectComponentInstance* component);
    void DestroySlotComponents();
    // Destroys every component (reporting an instance without slots), detaches the attached
    // ones and clears the counts.
    void ReleaseComponents();
    void DetachAll();
};
