/*
 * Creates, draws and frees extra placements of a running effect instance. Creation takes one block
 * from the instance's effect system and raises two counts; release lowers both and returns the
 * block. In between, SubmitToView culls the placement for a view, queues its emitters and
 * registers its own address with the scene for RenderPhase, so a reference has to outlive the
 * phases it was registered for.
 */
#include "SL_EffectReference.h"

#include <cmath>
#include <new>

#include "Particles/System/SL_ParticleEmitterInstance.h"
#include "SL_EffectCulling.h"
#include "SL_Scene.h"

#include "Particles/System/SL_ParticleSystem.h"
#include "SL_EffectInstance.h"
#include "Tracing/CR_Log.h"

namespace
{
// The slot's particle emitter while it is Active or Stopping; null otherwise.
slParticleEmitterInstance* slReference_Emitter(slEffectComponentSlot& slot)
{
    // Failed is sticky: the component of such a slot is not asked again. Other filled slots take
    // their component's current state, so even a draw pass writes to the instance's slots.
    if (slot.state != slEffectComponentState_Failed && slot.component != nullptr)
        slot.state = slot.component->GetState();
    if (slot.state != slEffectComponentState_Active && slot.state != slEffectComponentState_Stopping)
        return nullptr;
    // Null for a component of another kind, and for an empty slot still marked Active.
    return dynamic_cast<slParticleEmitterInstance*>(slot.component);
}
}  // namespace

void slEffectPointer::Release()
{
    if (instance != nullptr)
        --instance->useCount;
    instance = nullptr;
}

slEffectReference* slEffectReference_Create(slEffectInstance* instance)
{
    if (instance == nullptr || instance->system == nullptr)
        return nullptr;
    const uint32_t n = instance->slotCount;
    const char* name = instance->prototype != nullptr ? instance->prototype->GetName() : "";
    // Taken before the counts are raised, so a full heap leaves the instance unchanged.
    void* memory = instance->system->AllocParticleMemory(slEffectReference::SizeFor(n), 16);
    if (memory == nullptr)
    {
        crLog_Warning("Didnt have enough room in memory pool to allocate a '%s' EffectReference for EffectInstance at "
                      "%p. Returning NULL.",
                      name, static_cast<void*>(instance));
        return nullptr;
    }
    ++instance->useCount;
    ++instance->referenceCount;
    // Placement new without an initialiser leaves the plain fields indeterminate, so each one is
    // assigned below.
    slEffectReference* reference = new (memory) slEffectReference;
    reference->matrix = maMatrix4x4_Identity;
    reference->prototype = instance->prototype;
    reference->instance = instance;
    reference->componentCount = n;
    reference->enabled = 1;
    for (uint32_t i = 0; i < n; ++i)
        *reference->GetComponentIndex(i) = i;
    if (instance->prototype != nullptr && instance->prototype->GetUniqueInstances() == 0)
        crLog_Warning("EffectReferences created pointing to Instance of \"%s\", but DeclareUniqueInstances(int) never "
                      "called.",
                      name);
    return reference;
}

void slEffectReference_Release(slEffectReference* reference)
{
    if (reference == nullptr)
        return;
    slEffectInstance* instance = reference->instance;
    // Fetched first, because it is reached through the reference and the instance, and neither is
    // touched after the block goes back.
    slEffectSystem* system = instance != nullptr ? instance->system : nullptr;
    if (instance != nullptr)
    {
        --instance->referenceCount;
        --instance->useCount;
    }
    if (system != nullptr)
        system->FreeParticleMemory(reference);
}

bool slEffectReference::SubmitToView(slScene* scene, float fieldOfView)
{
    if (enabled == 0 || scene == nullptr || instance == nullptr || instance->boundingBox == nullptr ||
        instance->GetSlots() == nullptr)
        return false;
    const maBoundingSphere sphere = slEffectCull_TransformedCornersSphere(instance->boundingBox, matrix);
    // An overflowing box or matrix gives an infinite or NaN sphere, which the frustum tests cannot
    // classify meaningfully.
    if (!std::isfinite(sphere.radius) || !std::isfinite(sphere.centre.x) || !std::isfinite(sphere.centre.y) ||
        !std::isfinite(sphere.centre.z))
        return false;
    const maPlane* planes = scene->GetFrustumPlanes();
    const int32_t cullClass = slEffectCull_FrustumClass(planes, sphere);
    if (cullClass == slEffectCullClass_Outside)
        return false;
    const float depth = maPlane_DistanceToPoint(sphere.centre, planes[maFrustumPlane_Near]);
    // The negated less-than also culls when the limit is NaN or equal to the depth.
    if (!(depth < slEffectCull_ReferenceDistance(sphere.radius, fieldOfView)))
        return false;

    const uint32_t slotCount = instance->GetSlotCount();
    bool submitted = false;
    uint32_t phases = 0;
    for (uint32_t i = 0; i < slotCount; ++i)
    {
        slParticleEmitterInstance* emitter = slReference_Emitter(instance->GetSlots()[i]);
        if (emitter == nullptr)
            continue;
        // Testing single emitters pays only for a straddling instance with several slots; with one
        // slot it would largely repeat the instance's own test.
        if (slotCount > 1 && cullClass == slEffectCullClass_Straddles &&
            slEffectCull_FrustumClass(planes, slEffectCull_TransformedCornersSphere(emitter->GetBoundingBox(), matrix)) ==
                slEffectCullClass_Outside)
            continue;
        slEffectComponent_SubmitDraw(emitter, matrix, true, &phases);
        submitted = true;
    }
    // The emitters share one phases value, so the reference is registered after the loop and not
    // once per emitter.
    slEffect_PushPhases(scene, phases, &slEffectReference::RenderPhase, this, sphere.centre);
    return submitted;
}

// Slot states are read anew, so an emitter that finished since submission is skipped. The matrix
// is also read now, not copied at submission, and enabled is not looked at.
void slEffectReference::RenderPhase(void* object, int32_t phase)
{
    slEffectReference* reference = static_cast<slEffectReference*>(object);
    slEffectInstance* instance = reference->instance;
    if (instance == nullptr || instance->GetSlots() == nullptr)
        return;
    for (uint32_t i = 0; i < instance->GetSlotCount(); ++i)
    {
        slParticleEmitterInstance* emitter = slReference_Emitter(instance->GetSlots()[i]);
        if (emitter != nullptr && emitter->GetPrototype()->renderPhase == phase)
            emitter->Render(reference->matrix);
    }
}
