/*
 * Runs the life of one emitter on the CPU: each frame it removes expired particles, spawns new
 * ones and then settles the component state. The spawn step picks one of three paths: filling the
 * group at once, laying trail points by distance, or spawning at a rate with a carried fraction.
 * It records the live count and an updated flag, which the later post-update reads to run the
 * update modules and choose the state, so the spawn step has to come first in a frame. Particles
 * live in a group addressed by index, and the prototype's death modules run on a range before that
 * range is freed.
 */
#include "Particles/System/SL_ParticleEmitterInstance.h"

#include <cmath>

#include "Particles/Jobs/SL_ParticleBatch.h"
#include "Particles/System/SL_ParticleEmitterInstancePool.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_ParticleModuleJobController.h"
#include "Particles/System/SL_ParticleRandom.h"
#include "Particles/System/SL_ParticleSystem.h"
#include "SL_EffectInstance.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr float kslEmitter_Thirtieth = 0.033333335f;
constexpr int32_t kslEmitter_AgeBit = 6;

// A particle whose age is 1 or more, or not a number, has expired.
bool slEmitter_Expired(float age)
{
    return !(age < 1.0f);
}
}  // namespace

slParticleEmitterInstance::slParticleEmitterInstance(slParticleEmitterPrototype* prototype, slEffectInstance* owner,
                                                     slEffectScheduleItem* item)
    : slParticleBaseInstance(prototype, item), m_emitterPrototype(prototype), m_owner(owner)
{
    // The schedule item's lifetime takes precedence over the prototype's duration. A negative
    // duration means emission has no time limit.
    m_duration = item != nullptr ? item->lifetime : prototype->required.duration;
    if (item != nullptr && (item->flags & slEffectScheduleItem_Infinite) != 0)
        m_duration = -1.0f;
    if (prototype->GetParticleDataType() == slParticleDataType_Sprite &&
        (prototype->GetRenderHints() & slParticleRenderHint_LongLinearPath) != 0)
    {
        const slEffectPrototype* effect = prototype->GetOwner();
        crLog_Warning("Emitter (hint LongLinearPath) in effect '%s' used to require fences but they're no longer "
                      "available",
                      effect != nullptr ? effect->GetName() : "");
    }
    const uint32_t capacity = prototype->maxParticles > 0 ? uint32_t(prototype->maxParticles) : 0u;
    // If the group gets no memory, the registration is not tried at all. Either failure ends in
    // the Failed state, which PostUpdate leaves untouched.
    if (!m_group.Init(prototype->GetParticleChannels(), capacity) ||
        !slParticleModuleJobController::RegisterEmitterInstance(this))
        SetState(slEffectComponentState_Failed);
    // The vertex pool is keyed by this instance's address, and the destructor releases it with the
    // same key.
    m_vertexPool = prototype->AcquireVertexBufferPool(reinterpret_cast<uintptr_t>(this));
    // IndexOf compares addresses only, so it works while the instance is still being constructed.
    // Slot 0 gives cell 1, and an instance outside the plain pool gives -1 + 1 = 0.
    const slParticleEmitterInstancePool* pool = slParticleEmitterInstancePool::GetPlain();
    m_cell = pool != nullptr ? uint32_t(pool->IndexOf(this) + 1) : 0u;
}

slParticleEmitterInstance::~slParticleEmitterInstance()
{
    slParticleModuleJobController::UnregisterEmitterInstance(this);
    const uint32_t count = m_group.GetCount();
    if (count > 0)
    {
        m_emitterPrototype->RunDeathModules(this, &m_group, 0, count, 0);
        m_group.Free(0, count);
    }
    if (m_vertexPool != nullptr)
        m_emitterPrototype->ReleaseVertexBufferPool(reinterpret_cast<uintptr_t>(this));
}

void slParticleEmitterInstance::StopEmitting()
{
    // Zero also replaces a negative, endless duration. The flag is needed as well, because at age
    // 0 the test 0 <= 0 in IsEmitting would still pass.
    m_duration = 0.0f;
    m_stopped = 1;
}

bool slParticleEmitterInstance::IsEmitting() const
{
    return m_stopped == 0 && (m_duration < 0.0f || GetAge() <= m_duration);
}

void slParticleEmitterInstance::SpawnAndKillParticles(bool visible, float dt)
{
    // The count is kept for PostUpdate, which derives the state from it. Sub-emitters spawn after
    // their parent.
    m_liveCount = SpawnParticles(dt);
    for (slEffectComponentInstance* sub : m_subEmitters)
        sub->SpawnAndKill(visible, dt);
}

void slParticleEmitterInstance::KillExpiredParticles()
{
    // A negative offset means the group has no age channel, so nothing can expire.
    const int64_t offset = m_group.GetOffset(kslEmitter_AgeBit);
    if (offset < 0)
        return;
    // Walks from the last index down, so the indices still to be visited all lie below the one
    // just freed. The age pointer is fetched again on each pass because the death modules and Free
    // have run in between.
    for (uint32_t i = m_group.GetCount(); i-- > 0;)
    {
        const float* ages = reinterpret_cast<const float*>(m_group.GetData() + offset);
        if (!slEmitter_Expired(ages[i]))
            continue;
        m_emitterPrototype->RunDeathModules(this, &m_group, i, 1, 0);
        m_group.Free(i, 1);
    }
}

// Works out two removal counts, one from expiry and one from the space needed, and cuts the larger
// from the front. Only a front range is removed, so the remaining points still form one unbroken
// run.
void slParticleEmitterInstance::TrimTrail(uint32_t n)
{
    const uint32_t count = m_group.GetCount();
    uint32_t k = 0;
    const int64_t offset = m_group.GetOffset(kslEmitter_AgeBit);
    if (offset >= 0)
    {
        const float* ages = reinterpret_cast<const float*>(m_group.GetData() + offset);
        // Stays at the full count when every point has expired. If the first live point is at
        // index 5, k becomes 3 and the expired points 3 and 4 stay; at index 2 or below nothing is
        // cut for age.
        k = count;
        for (uint32_t i = 0; i < count; ++i)
            if (!slEmitter_Expired(ages[i]))
            {
                k = i > 2 ? i - 2 : 0;
                break;
            }
    }
    // Leaves at least one slot more than n. With capacity 10, 8 points and n = 3, room is 2 and c
    // is 2, which makes 4 slots free. With n = 0 a full group still loses one point.
    const uint32_t room = m_group.GetCapacity() - count;
    const uint32_t c = n < room ? 0 : n - room + 1;
    uint32_t remove = k > c ? k : c;
    remove = remove < count ? remove : count;
    if (remove == 0)
        return;
    m_emitterPrototype->RunDeathModules(this, &m_group, 0, remove, 0);
    m_group.Free(0, remove);
}

// Spawns the whole part of rate * dt + carry and returns what is left for the next frame. Rate 45,
// dt 0.1 and carry 0.25 make 4.75, so 4 particles spawn and 0.75 is returned. If the group has
// room for just 1, then 1 spawns and 3.75 is returned.
float slParticleEmitterInstance::SpawnContinuous(float carry, float rate, float dt)
{
    const float capacity = float(m_group.GetCapacity());
    float d = rate * dt + carry;
    // The carry never exceeds the capacity: a full group does not bank particles without end,
    // and a huge rate cannot overflow the count.
    if (!(d >= 0.0f))
        d = 0.0f;
    if (d > capacity)
        d = capacity;
    uint32_t n = uint32_t(std::floor(d));
    const uint32_t room = m_group.GetCapacity() - m_group.GetCount();
    if (n > room)
        n = room;
    const float rest = d - float(n);
    if (n > 0)
    {
        if (m_emitterPrototype->GetParticleDataType() == slParticleDataType_Trail)
            TrimTrail(n);
        const uint32_t first = m_group.Allocate(n);
        m_emitterPrototype->RunSpawnModules(this, &m_group, dt, first, n, 0);
    }
    return rest;
}

uint32_t slParticleEmitterInstance::SpawnParticles(float dt)
{
    // The frame's seed, before any module of this frame draws from it.
    const slEffectSystem* system = slEffectSystem::GetGlobal();
    jobView.frameSeed = slParticleBatch_FrameSeed(system != nullptr ? system->GetFrameCounter() : 0u, m_cell);
    slParticleEmitterPrototype* prototype = m_emitterPrototype;
    const float age = GetAge();
    // True when this step covers the whole age so far, which marks the emitter's first step. The
    // factor just below 1 absorbs rounding in the age.
    const bool firstFrame = dt >= age * 0.99999f;
    // Widens trail spacing for steps shorter than a thirtieth of a second: a step of 1/60 gives a
    // scale of 2, longer steps keep 1.
    const float distanceScale = dt < kslEmitter_Thirtieth ? kslEmitter_Thirtieth / dt : 1.0f;
    const int32_t type = prototype->GetParticleDataType();
    // Trails are left out because TrimTrail keeps up to two expired points ahead of the first live
    // one.
    if (type != slParticleDataType_Trail)
        KillExpiredParticles();

    // Without a spawn rate the whole group is filled in one go, and only on the first step. Later
    // steps take the branches below.
    if (firstFrame && prototype->HasNoSpawnRate())
    {
        m_carry = 0.0f;
        const uint32_t n = m_group.GetCapacity() - m_group.GetCount();
        if (n > 0)
        {
            const uint32_t first = m_group.Allocate(n);
            prototype->RunSpawnModules(this, &m_group, dt, first, n, 0);
        }
    }
    else if (type == slParticleDataType_Trail)
    {
        // Asking for no extra room still drops expired points and frees a slot in a full group, so
        // a new point can be added below.
        TrimTrail(0);
        uint32_t count = m_group.GetCount();
        bool add = count < 2;
        if (!add)
        {
            // For trails the spawn rate serves as a spacing distance. The last two positions lie
            // next to each other, so p[0..2] is the second newest point and p[3..5] the newest. A
            // spacing of 2 with scale 2 gives r = 4, and a point is added once the squared
            // distance reaches 16.
            const float r = prototype->GetSpawnRate(slParticleRandom_GetCurrent(), GetNormalisedAge()) * distanceScale;
            const auto* p = static_cast<const float*>(m_group.GetElement(0, count - 2));
            const float dx = p[3] - p[0], dy = p[4] - p[1], dz = p[5] - p[2];
            add = dx * dx + dy * dy + dz * dz >= r * r;
        }
        uint32_t end = count;
        const bool emitting = IsEmitting();
        if (add && emitting && count < m_group.GetCapacity())
            end = m_group.Allocate(1) + 1;
        count = m_group.GetCount();
        // The newest point is set up again on every emitting frame, whether or not one was added.
        // With 5 points and one added, Allocate returns 5, end is 6 and the modules run on index 5
        // alone. With none added, end stays 5 and they run on index 4 alone.
        if (count > 0 && emitting)
            prototype->RunSpawnModules(this, &m_group, dt, count - 1, end - (count - 1), 0);
    }
    else
    {
        const float rate = prototype->GetSpawnRate(slParticleRandom_GetCurrent(), GetNormalisedAge());
        if (rate > 0.0f && (m_duration < 0.0f || m_duration >= age))
            m_carry = SpawnContinuous(m_carry, rate, dt);
    }
    // Tells PostUpdate that a spawn step has run; it clears the flag again, so the update modules
    // run once per spawn step.
    m_updated = 1;
    return m_group.GetCount();
}

void slParticleEmitterInstance::PostUpdate(float postDt)
{
    // Returning here keeps Failed in place, since the state choice at the end would overwrite it.
    if (GetState() == slEffectComponentState_Failed)
        return;
    if (m_updated != 0)
    {
        // The emitter's own modules use the step of its last advance; the argument is only passed
        // on to the sub-emitters.
        const float dt = GetLastTimeStep();
        const uint32_t count = m_group.GetCount();
        if (dt > 0.0f && count > 0)
            m_emitterPrototype->RunUpdateModules(this, &m_group, dt, 0, count, 2);
        // With the job controller inactive no job computes the box, so it is done here, after the
        // modules have run.
        if (!slParticleModuleJobController::IsActive())
            slParticleModuleJobController::UpdateBoundingBox(this);
        m_updated = 0;
    }
    // After the super emitter has made and moved them: no effect instance holds sub-emitters,
    // so their post-update comes from here.
    PostUpdateSubEmitters(postDt);
    // Stopped or past its duration, an emitter with 12 live particles is Stopping and one with 0
    // is Finished. One that is not over stays Active even with no particles.
    const bool over = m_stopped != 0 || (m_duration >= 0.0f && GetAge() > m_duration);
    int32_t state;
    if (m_liveCount > 0 && over)
        state = slEffectComponentState_Stopping;
    else if (m_liveCount > 0 || !over)
        state = slEffectComponentState_Active;
    else
        state = slEffectComponentState_Finished;
    if (state != GetState())
        SetState(state);
}
