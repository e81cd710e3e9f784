#pragma once
// The particle side of a running component: its particle group, the render declaration of its
// prototype, the live count of the latest spawn step and its sub-emitters (room for them only
// when the prototype holds a super-emitter module).

#include <cstdint>
#include <vector>

#include "Particles/System/SL_ParticleGroup.h"
#include "SL_EffectPrototype.h"
#include "System/SL_EffectComponentInstance.h"

class slParticleBasePrototype;
struct slParticleRenderDecl;

class slParticleBaseInstance : public slEffectComponentInstance
{
public:
    slParticleBaseInstance(slParticleBasePrototype* prototype, slEffectScheduleItem* item);
    // Gives the group back and destroys every sub-emitter through its own prototype.
    ~slParticleBaseInstance() override;

    uint32_t GetParticleMemoryUsed() const override;
    // Destroys finished sub-emitters (order kept) and advances the others.
    void UpdateSubEmitters(float dt) override;
    // The post-update of every sub-emitter (their modules without jobs, then their state).
    void PostUpdateSubEmitters(float dt);

    // Sprite, beam and trail particles: binds the group to the declaration and queues this
    // frame's render entry (none for an empty group; skip keeps the entry already queued).
    void PrepareRender(const maMatrix4x4& world, bool skip) override;
    // The particle states, g_blendType by the material's blend mode, the entry drawn with world
    // (only an entry queued this frame), then the sub-emitters.
    void Render(const maMatrix4x4& world) override;
    int32_t GetRenderEntry() const { return m_renderEntry; }

    // An infinite instance of the component for one particle; null when the sub-emitter room is
    // used up or the component cannot make a live instance (warned by repeat count).
    slEffectComponentInstance* CreateSubEmitter(slEffectComponentPrototype* component);
    const std::vector<slEffectComponentInstance*>& GetSubEmitters() const { return m_subEmitters; }
    size_t GetSubEmitterRoom() const { return m_subEmitters.capacity(); }

    slParticleBasePrototype* GetBasePrototype() const { return m_basePrototype; }
    slParticleGroup& GetGroup() { return m_group; }
    const slParticleGroup& GetGroup() const { return m_group; }
    uint32_t GetLiveCount() const { return m_liveCount; }

protected:
    slParticleBasePrototype* m_basePrototype;
    slParticleRenderDecl* m_renderDecl;
    slParticleGroup m_group;
    int32_t m_renderEntry = -1;
    uint32_t m_renderFrame = 0;  // the renderer's frame the entry belongs to
    uint32_t m_liveCount = 0;
    std::vector<slEffectComponentInstance*> m_subEmitters;
    // The schedule every sub-emitter runs on: unlimited, no lifetime.
    slEffectScheduleItem m_subEmitterItem = {nullptr, 0.0f, 0.0f, slEffectScheduleItem_Infinite};
};
