/*
 * Runs the particle side of a component: it owns the particle group and the sub-emitters and turns
 * both into draw calls. PrepareRender queues an entry for the current frame, and Render draws it
 * later if the frame number still matches; model particles bypass the queue and are drawn
 * directly. Sub-emitters are created on demand up to a reserved room, advanced and removed in
 * UpdateSubEmitters, and rendered after their parent.
 */
#include "Particles/System/SL_ParticleBaseInstance.h"

#include "Particles/Modules/SL_ModuleXMacro.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_ParticleRender.h"
#include "Particles/System/SL_ParticleRenderDecl.h"
#include "PM_RenderState.h"
#include "PM_Viewport.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr int32_t kslBase_SuperEmitterClass = 26;
}  // namespace

slParticleBaseInstance::slParticleBaseInstance(slParticleBasePrototype* prototype, slEffectScheduleItem* item)
    : slEffectComponentInstance(prototype, item), m_basePrototype(prototype), m_renderDecl(prototype->GetRenderDecl())
{
    // Only a super-emitter module makes sub-emitters, at most one per particle.
    if (prototype->maxParticles > 0 && slParticleModuleEmitterHoldsClass(prototype, kslBase_SuperEmitterClass))
        m_subEmitters.reserve(size_t(prototype->maxParticles));
}

slParticleBaseInstance::~slParticleBaseInstance()
{
    m_group.Release();
    // Done in the body, while m_subEmitterItem, the schedule they were created with, still exists.
    for (slEffectComponentInstance* sub : m_subEmitters)
        sub->GetPrototype()->DestroyComponentInstance(sub);
    m_subEmitters.clear();
}

uint32_t slParticleBaseInstance::GetParticleMemoryUsed() const
{
    const size_t bytes = m_group.GetDataSize();
    // Saturates at the largest 32-bit value instead of wrapping around.
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(bytes);
}

// Compacts in place: for A, B, C with B finished, A stays at 0, C moves to 1 and the list shrinks
// to 2. Shrinking keeps the vector's capacity, so the freed place can be used again. A sub-emitter
// that finishes during Advance stays listed until the next call.
void slParticleBaseInstance::UpdateSubEmitters(float dt)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_subEmitters.size(); ++i)
    {
        slEffectComponentInstance* sub = m_subEmitters[i];
        if (sub->GetState() == slEffectComponentState_Finished)
        {
            sub->GetPrototype()->DestroyComponentInstance(sub);
            continue;
        }
        sub->Advance(dt);
        m_subEmitters[kept++] = sub;
    }
    m_subEmitters.resize(kept);
}

void slParticleBaseInstance::PostUpdateSubEmitters(float dt)
{
    for (slEffectComponentInstance* sub : m_subEmitters)
        sub->PostUpdate(dt);
}

slEffectComponentInstance* slParticleBaseInstance::CreateSubEmitter(slEffectComponentPrototype* component)
{
    if (component == nullptr || m_subEmitters.size() >= m_subEmitters.capacity())
        return nullptr;
    // All sub-emitters share this one schedule item by address.
    slEffectComponentInstance* sub = component->CreateComponentInstance(nullptr, &m_subEmitterItem);
    if (sub != nullptr && sub->GetState() != slEffectComponentState_Failed)
    {
        m_subEmitters.push_back(sub);
        return sub;
    }
    // Static, so failures are counted across all instances of the class.
    static int32_t s_failures = 0;
    crLog_WarningRepeated(++s_failures,
                          "[%s] Failed to create component (%s) for use as sub-emitter of (%s). Check heap graph for "
                          "memory usage, or errors finding space for jobs. Instances existing: %i",
                          "<unspecified effect>", component->GetName(), GetPrototype()->GetName(),
                          int(component->GetInstancesExisting()));
    // An instance in the failed state still exists and goes back to the component that made it.
    if (sub != nullptr)
        component->DestroyComponentInstance(sub);
    return nullptr;
}

void slParticleBaseInstance::PrepareRender(const maMatrix4x4& world, bool skip)
{
    const uint32_t count = m_group.GetCount();
    if (skip)
        return;
    // Cleared before the tests below, so an early return leaves nothing for Render to draw. The
    // skip case has returned already and keeps the previous entry and its frame number.
    m_renderEntry = -1;
    m_renderFrame = slParticleRender::GetFrameNumber();
    const int32_t type = m_basePrototype->GetParticleDataType();
    // Model particles get no entry because Render draws them straight from the group.
    if (count == 0 || m_renderDecl == nullptr || m_group.GetData() == nullptr ||
        (type != slParticleDataType_Sprite && type != slParticleDataType_Beam && type != slParticleDataType_Trail))
        return;
    // The declaration comes from the prototype, so instances of one prototype share it; each must
    // bind its own group right before queuing its entry.
    slParticleRenderDecl_SetSource(m_renderDecl, &m_group);
    m_renderEntry = slParticleRender::CreateRenderEntry(
        m_renderDecl, 0, count, m_basePrototype->GetMaterial(),
        slParticleRender::GetDefaultShader(type, m_basePrototype->GetParticleChannels()), world);
}

void slParticleBaseInstance::Render(const maMatrix4x4& world)
{
    const int32_t type = m_basePrototype->GetParticleDataType();
    if (type == slParticleDataType_Model)
    {
        pmRasteriserState_Set(&pmRasteriserState_CullCW);
        pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
        // The pushed matrix has to be popped after the draw, or it would stay in force for
        // whatever is drawn next.
        pmMatrixStack_PushPostMultiplyMatrix(world);
        slParticleRender::DrawModelParticles(m_basePrototype->GetModelData(), m_group, 0, m_group.GetCount());
        pmMatrixStack_PopMatrix();
    }
    else
    {
        // Without culling both sides of a particle show, and without depth writes particles do not
        // hide one another.
        pmRasteriserState_Set(&pmRasteriserState_CullNone);
        pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
    }
    // An entry index of an earlier frame names another emitter's entry by now.
    if (m_renderEntry >= 0 && m_renderFrame == slParticleRender::GetFrameNumber())
    {
        const slParticleDataMaterial* data = m_basePrototype->GetMaterialData();
        // Blend modes 0 and 1 count as not additive, 2 and above as additive; missing material
        // data counts as not additive.
        const bool additive = data != nullptr && data->GetMaterial().GetBlendMode() > 1;
        slParticleRender::SetBlendType(additive, true);
        slParticleRender::DrawRenderEntry(m_renderEntry, &world);
    }
    for (slEffectComponentInstance* sub : m_subEmitters)
        sub->Render(world);
}
