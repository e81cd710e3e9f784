#pragma once
// The running side of a component: its transforms and velocities as the effect instance hands
// them down, its age and state, and the box of what it draws. Particle emitters derive from it.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

class slEffectComponentPrototype;
struct slEffectScheduleItem;

enum slEffectComponentState : int32_t
{
    slEffectComponentState_Created = 1,
    slEffectComponentState_Active = 2,
    slEffectComponentState_Stopping = 3,
    slEffectComponentState_Finished = 4,
    slEffectComponentState_Failed = 5,
};

// What module and bounding-box jobs reach through one pointer: the world velocity, then the world
// transform, the bounding box, the latest time step and the frame's random seed behind it.
struct slEffectComponentJobView
{
    maVector3D worldVelocity;
    maMatrix4x4 worldTransform;
    float box[6];  // minimum x, y, z, maximum x, y, z
    float lastTimeStep;
    uint32_t frameSeed;  // keys the random kicks of the update modules this frame
};

class slEffectComponentInstance
{
public:
    // Copies the prototype's transform into the local and world transforms; state Created.
    slEffectComponentInstance(slEffectComponentPrototype* prototype, slEffectScheduleItem* item);
    virtual ~slEffectComponentInstance() = default;
    slEffectComponentInstance(const slEffectComponentInstance&) = delete;
    slEffectComponentInstance& operator=(const slEffectComponentInstance&) = delete;

    virtual uint32_t GetParticleMemoryUsed() const { return 0; }
    virtual void StopEmitting() = 0;
    virtual void UpdateSubEmitters(float) {}
    virtual void PostUpdate(float) {}
    // Main thread, while views are submitted: queue what the frame draws with the matrix (skip:
    // already queued for this frame). Nothing in the base.
    virtual void PrepareRender(const maMatrix4x4&, bool) {}
    // In the component's render phase: draw what PrepareRender queued, with the matrix.
    virtual void Render(const maMatrix4x4&) {}

    // Main thread: age, normalised age and the transform modules, then the sub-emitters.
    void Advance(float dt);
    // Inside the spawn-and-death job.
    void SpawnAndKill(bool visible, float dt) { SpawnAndKillParticles(visible, dt); }

    // parent = the effect's world transform; world = local x parent; world velocity recomputed.
    void SetParentTransform(const maMatrix4x4& parent);
    void SetInheritedVelocity(const maVector3D& velocity);
    // local = the matrix; world = local x parent; world velocity recomputed.
    void SetLocalTransform(const maMatrix4x4& local);
    // The component's own velocity (in its local frame); world velocity recomputed.
    void SetVelocity(const maVector3D& velocity);
    // World velocity = local velocity turned by the local transform, plus the inherited one.
    void UpdateWorldVelocity();

    slEffectComponentPrototype* GetPrototype() const { return m_prototype; }
    slEffectScheduleItem* GetScheduleItem() const { return m_item; }
    int32_t GetState() const { return m_state; }
    float GetAge() const { return m_age; }
    float GetNormalisedAge() const { return m_normalisedAge; }
    const float* GetBoundingBox() const { return jobView.box; }  // minimum x, y, z, maximum x, y, z
    float GetLastTimeStep() const { return jobView.lastTimeStep; }

    maMatrix4x4 localTransform;
    maMatrix4x4 parentTransform;
    maMatrix4x4 effectTransform;
    maVector3D localVelocity;
    maVector3D inheritedVelocity;
    slEffectComponentJobView jobView;
    uint8_t visible = 0;
    // A component attached to an effect outside its schedule (slEffectInstance::AttachComponent):
    // the next one of that effect, and whether the effect runs and draws it.
    slEffectComponentInstance* attachedNext = nullptr;
    uint8_t attachedEnabled = 0;

protected:
    virtual void SpawnAndKillParticles(bool, float) {}
    void SetState(int32_t state) { m_state = state; }
    void SetBoundingBox(const float* box);

private:
    slEffectComponentPrototype* m_prototype;
    slEffectScheduleItem* m_item;
    int32_t m_state = slEffectComponentState_Created;
    float m_age = 0.0f;
    float m_normalisedAge = 0.0f;
};
