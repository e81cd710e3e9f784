/*
 * Carries one running component through time and keeps the derived values in jobView current. The
 * transform and velocity setters store one input each and recompute what depends on it at once, so
 * writing those public fields directly leaves jobView out of date.
 */
#include "System/SL_EffectComponentInstance.h"

#include "SL_EffectPrototype.h"
#include "System/SL_EffectComponentPrototype.h"

// The prototype must not be null; the item may be. The box starts inside out, minimum above
// maximum, so it contains nothing.
slEffectComponentInstance::slEffectComponentInstance(slEffectComponentPrototype* prototype, slEffectScheduleItem* item)
    : localTransform(prototype->transform),
      parentTransform(maMatrix4x4_Identity),
      effectTransform(maMatrix4x4_Identity),
      localVelocity(0, 0, 0),
      inheritedVelocity(0, 0, 0),
      jobView{maVector3D(0, 0, 0),
              prototype->transform,
              {3.4028235e38f, 3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f, -3.4028235e38f},
              0.0f,
              0u},
      m_prototype(prototype),
      m_item(item)
{
}

void slEffectComponentInstance::Advance(float dt)
{
    // Age 0 marks the start, so after a first step with dt 0 the next call starts the modules
    // again.
    if (m_age == 0.0f)
    {
        m_normalisedAge = 0.0f;
        m_prototype->StartTransformModules(this);
    }
    m_age += dt;
    // With a finite lifetime the result is clamped to 0..1: age 1.5 of 2 gives 0.75. Otherwise it
    // is the raw age, which may exceed 1.
    if (m_item != nullptr && (m_item->flags & slEffectScheduleItem_Infinite) == 0 && m_item->lifetime > 0.0f)
    {
        const float n = m_age / m_item->lifetime;
        m_normalisedAge = n < 0.0f ? 0.0f : (n > 1.0f ? 1.0f : n);
    }
    else
        m_normalisedAge = m_age;
    m_prototype->UpdateTransformModules(this, dt);
    UpdateSubEmitters(dt);
    // Written last, so the modules and sub-emitters above still find the previous step here.
    jobView.lastTimeStep = dt;
}

void slEffectComponentInstance::SetParentTransform(const maMatrix4x4& parent)
{
    parentTransform = parent;
    maMatrix4x4_Multiply(&jobView.worldTransform, parent, localTransform);
    UpdateWorldVelocity();
}

void slEffectComponentInstance::SetLocalTransform(const maMatrix4x4& local)
{
    localTransform = local;
    maMatrix4x4_Multiply(&jobView.worldTransform, parentTransform, localTransform);
    UpdateWorldVelocity();
}

void slEffectComponentInstance::SetVelocity(const maVector3D& velocity)
{
    localVelocity = velocity;
    UpdateWorldVelocity();
}

void slEffectComponentInstance::SetInheritedVelocity(const maVector3D& velocity)
{
    inheritedVelocity = velocity;
    UpdateWorldVelocity();
}

// The parent transform has no part in this. With local row 0 at (0, 1, 0), velocity (2, 0, 0) and
// inherited (0, 0, 1) give (0, 2, 1).
void slEffectComponentInstance::UpdateWorldVelocity()
{
    const maMatrix4x4& m = localTransform;
    const maVector3D& v = localVelocity;
    jobView.worldVelocity = maVector3D(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + inheritedVelocity.x,
                               v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + inheritedVelocity.y,
                               v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + inheritedVelocity.z);
}

void slEffectComponentInstance::SetBoundingBox(const float* box)
{
    for (int i = 0; i < 6; ++i)
        jobView.box[i] = box[i];
}
