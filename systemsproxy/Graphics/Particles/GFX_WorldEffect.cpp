/*
 * Plays the effects placed in a mission. The constructor reads a placement into current fields
 * and, for some, an initial copy that Reset restores. Update drives the rest: it waits out the
 * loop duration, calls Start to create an instance with this object as its handler, then moves an
 * attached one with its entity. OnEffectFinished drops the instance, after which a looping effect
 * waits to start again and another goes inactive. The sound handler and entity lookup are shared
 * by all world effects.
 */
#include "Particles/GFX_WorldEffect.h"

#include <strings.h>

#include "Particles/GFX_ParticleEffectManager.h"
#include "SL_EffectPrototype.h"
#include "UTL_Serializer.h"
#include "UTL_XmlElement.h"
#include "systemsproxy/Utilities/UTL_AttributeReaders.h"

namespace
{
slEffectEventHandler* s_soundHandler = nullptr;
gfxWorldEffectEntityLookup s_entityLookup = nullptr;

maMatrix4x4 Translation(const maVector3D& position)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
    return m;
}

void SerialiseVector(utlSerializer& s, maVector3D& v)
{
    s.Serialise(&v.x, 4);
    s.Serialise(&v.y, 4);
    s.Serialise(&v.z, 4);
}

// Goes through a byte so that a bool takes one byte in the stream whatever its size in memory. The
// write-back lets the same call load, any non-zero byte giving true.
void SerialiseBool(utlSerializer& s, bool& b)
{
    uint8_t byte = b ? 1 : 0;
    s.Serialise(&byte, 1);
    b = byte != 0;
}
} // namespace

void gfxWorldEffect_SetSoundHandler(slEffectEventHandler* handler)
{
    s_soundHandler = handler;
}

void gfxWorldEffect_SetEntityLookup(gfxWorldEffectEntityLookup lookup)
{
    s_entityLookup = lookup;
}

gfxWorldEffect::gfxWorldEffect(const utlXmlElement* placement, slEffectID prototype)
{
    m_placementId = utlReadAttributeInt(placement, crString("PlacementID"), -1);
    m_active = m_initialActive = utlReadAttributeBool(placement, crString("Active"), true);
    m_position = m_initialPosition = utlReadAttributeVector3(placement, crString("Position"), maVector3D(0, 0, 0));
    m_orientation = m_initialOrientation =
        utlReadAttributeQuaternion(placement, crString("Orientation"), maQuaternion(1.0f, 0.0f, 0.0f, 0.0f));
    m_scale = m_initialScale = utlReadAttributeVector3(placement, crString("Scale"), maVector3D(1, 1, 1));
    m_effect = prototype;
    m_attachedId = utlReadAttributeInt(placement, crString("ModelAttachedId"), -1);
    m_looping = m_initialLooping = utlReadAttributeBool(placement, crString("Looping"), false);
    m_loopDuration = utlReadAttributeFloat(placement, crString("LoopDuration"), 0.0f);
    m_modelOffset = m_initialModelOffset = utlReadAttributeVector3(placement, crString("ModelOffset"), maVector3D(0, 0, 0));
    m_startTime = utlReadAttributeFloat(placement, crString("StartTimeInEffect"), 0.0f);
    m_startAtFull = utlReadAttributeBool(placement, crString("StartAtFull"), false);
    // The first type 2 event called "fulltime", in any letter case, replaces StartTimeInEffect:
    // with such an event at 3.5, the effect starts 3.5 into its schedule even if the placement
    // gave 1. Without one the placement's value stands.
    if (m_startAtFull && m_effect != nullptr)
    {
        const slEffectSchedule& schedule = m_effect->GetSchedule();
        for (int32_t i = 0; i < schedule.GetEventCount(); ++i)
        {
            const slEffectScheduleEvent& event = schedule.GetEvent(i);
            if (event.eventType == 2 && strcasecmp(event.eventString.c_str(), "fulltime") == 0)
            {
                m_startTime = event.time;
                break;
            }
        }
    }
}

// A live instance still points to this object as its handler, so it must be let go first.
gfxWorldEffect::~gfxWorldEffect()
{
    StopRunning();
}

void gfxWorldEffect::StopRunning()
{
    if (m_instance == nullptr)
        return;
    // Cleared before the calls below, so that stopping or releasing the instance cannot call
    // OnEffectFinished here and change m_active or m_instance midway.
    m_instance->handler = nullptr;
    m_instance->StopEmitting();
    if (gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance())
        manager->ReleaseEffect(&m_instance);
    m_instance = nullptr;
}

void gfxWorldEffect::OnEffectFinished(slEffectInstance* instance)
{
    // Forwarded before the instance check, so the sound handler also hears of an instance this
    // object no longer holds.
    if (s_soundHandler != nullptr)
        s_soundHandler->OnEffectFinished(instance);
    if (instance != m_instance)
        return;
    // Gives back this object's use of the instance directly, without going through ReleaseEffect;
    // the test keeps the count from passing below zero.
    if (m_instance->useCount > 0)
        --m_instance->useCount;
    m_instance = nullptr;
    // A looping effect keeps m_elapsed, which has been counting since its start. With a loop
    // duration of 10, a run of 4 seconds leaves 6 to wait, and a run of 12 restarts at the next
    // Update.
    if (!m_looping)
    {
        m_active = false;
        m_elapsed = 0.0f;
    }
}

void gfxWorldEffect::OnEffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event)
{
    if (event != nullptr && event->eventType == 0 && s_soundHandler != nullptr)
        s_soundHandler->OnEffectEvent(instance, event);
}

void gfxWorldEffect::Update(float dt)
{
    if (!m_active)
    {
        // The instance is only told to stop emitting; it stays held until OnEffectFinished clears
        // it, and IsDone is false until then.
        if (m_instance != nullptr)
        {
            m_instance->StopEmitting();
            m_elapsed = 0.0f;
        }
        return;
    }
    if (m_instance == nullptr)
    {
        if (m_effect != nullptr)
        {
            // The wait applies to the first start too, looping or not, as m_elapsed begins at 0.
            // With a duration of 1 and dt of 0.5, two updates count up and the third starts the
            // effect.
            if (m_elapsed < m_loopDuration)
            {
                m_elapsed += dt;
                return;
            }
            Start();
        }
        // Reached with no effect or after a failed Start. Start has zeroed m_elapsed, so the next
        // try comes after another full loop duration, or at the next Update if that is 0.
        if (m_instance == nullptr)
        {
            m_elapsed += dt;
            return;
        }
    }
    if (m_attachedId != -1 && s_entityLookup != nullptr)
    {
        maMatrix4x4 world;
        maVector3D velocity;
        // The offset is added along the world axes and does not turn with the entity. If the
        // lookup fails, the instance keeps its last transform.
        if (s_entityLookup(m_attachedId, &world, &velocity))
        {
            world.m[3][0] += m_modelOffset.x;
            world.m[3][1] += m_modelOffset.y;
            world.m[3][2] += m_modelOffset.z;
            m_instance->SetTransform(world);
            m_instance->SetVelocity(velocity);
        }
    }
    m_elapsed += dt;
}

// Update calls this only while m_instance is null. A failed creation leaves it null, which Update
// takes as not running. The model offset counts only for an attached effect, which stands at its
// placed position until the lookup supplies the entity's matrix.
void gfxWorldEffect::Start()
{
    m_elapsed = 0.0f;
    gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance();
    if (manager == nullptr || m_effect == nullptr || manager->CreateEffect(&m_instance, m_effect, this) == nullptr)
    {
        m_instance = nullptr;
        return;
    }
    maVector3D at = m_position;
    if (m_attachedId != -1)
    {
        at.x += m_modelOffset.x;
        at.y += m_modelOffset.y;
        at.z += m_modelOffset.z;
    }
    m_instance->SetTransform(Translation(at));
    if (m_startTime != 0.0f)
        m_instance->SeekToTime(m_startTime);
}

// StopRunning comes first because it detaches the handler, so no finish callback can alter the
// restored state. Zeroing m_elapsed makes the loop wait begin again.
void gfxWorldEffect::Reset()
{
    StopRunning();
    m_elapsed = 0.0f;
    m_position = m_initialPosition;
    m_active = m_initialActive;
    m_modelOffset = m_initialModelOffset;
    m_looping = m_initialLooping;
    m_orientation = m_initialOrientation;
    m_scale = m_initialScale;
}

// The order and sizes here are the saved layout, 67 bytes in all, so a change breaks data already
// written. The instance itself is not stored.
void gfxWorldEffect::Serialise(utlSerializer& s)
{
    SerialiseBool(s, m_active);
    SerialiseBool(s, m_looping);
    SerialiseVector(s, m_position);
    s.Serialise(&m_elapsed, 4);
    SerialiseVector(s, m_modelOffset);
    s.Serialise(&m_orientation.w, 4);
    s.Serialise(&m_orientation.x, 4);
    s.Serialise(&m_orientation.y, 4);
    s.Serialise(&m_orientation.z, 4);
    SerialiseVector(s, m_scale);
    SerialiseBool(s, m_startAtFull);
    s.Serialise(&m_loopDuration, 4);
    s.Serialise(&m_startTime, 4);
    // A loaded start time may lie ahead of the running instance; it is moved forward to it, never
    // back.
    if (m_instance != nullptr && m_instance->GetTime() < m_startTime)
        m_instance->SeekToTime(m_startTime);
}

void gfxWorldEffect::SeekToTime(float seconds)
{
    if (m_instance != nullptr)
        m_instance->SeekToTime(seconds);
}

// Later starts use the new time. A running instance only jumps forward: at 5 seconds it ignores 3
// but moves on to 8.
void gfxWorldEffect::SetStartTime(float seconds)
{
    m_startTime = seconds;
    if (m_instance != nullptr && m_instance->GetTime() < seconds)
        m_instance->SeekToTime(seconds);
}

gfxWorldRandomBoxEffect::gfxWorldRandomBoxEffect(const utlXmlElement* placement, slEffectID prototype)
    : gfxWorldEffect(placement, prototype),
      m_randomRange(utlReadAttributeVector3(placement, crString("RandomRange"), maVector3D(0, 0, 0))),
      m_innerExclusionArea(utlReadAttributeVector3(placement, crString("InnerExclusionArea"), maVector3D(0, 0, 0)))
{
    // With a fixed seed, two effects with equal ranges draw the same series of offsets. Reset does
    // not reseed, so later starts carry on through the series.
    utlRandom_Initialise(&m_random, 15u);
}

void gfxWorldRandomBoxEffect::Start()
{
    // Drawn before the base Start, which reads m_modelOffset; this replaces the placement's
    // "ModelOffset".
    utlRandom_Vector3Range(&m_random, &m_modelOffset, m_innerExclusionArea, m_randomRange);
    gfxWorldEffect::Start();
}
