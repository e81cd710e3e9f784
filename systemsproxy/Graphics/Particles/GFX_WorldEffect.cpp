#include "Particles/GFX_WorldEffect.h"

#include "Particles/GFX_ParticleEffectManager.h"
#include "UTL_Serializer.h"
#include "UTL_XmlElement.h"
#include "systemsproxy/Utilities/UTL_AttributeReaders.h"

gfxWorldEffect::gfxWorldEffect(const utlXmlElement* placement, slEffectID prototype)
    : m_placementId(utlReadAttributeInt(placement, crString("PlacementID"), -1)),
      m_prototype(prototype),
      m_position(utlReadAttributeVector3(placement, crString("Position"), maVector3D(0, 0, 0))),
      m_active(utlReadAttributeBool(placement, crString("Active"), true)),
      m_looping(utlReadAttributeBool(placement, crString("Looping"), true)),
      m_startTime(utlReadAttributeFloat(placement, crString("StartTimeInEffect"), 0.0f))
{
    m_placedPosition = m_position;
    m_placedActive = m_active;
    m_placedLooping = m_looping;
    m_placedStartTime = m_startTime;
}

gfxWorldEffect::~gfxWorldEffect()
{
    ReleaseInstance();
}

void gfxWorldEffect::ReleaseInstance()
{
    if (m_instance != nullptr)
        if (gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance())
            manager->ReleaseEffect(&m_instance);
    m_instance = nullptr;
}

void gfxWorldEffect::Start()
{
    gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance();
    if (manager == nullptr || m_prototype == nullptr || !manager->HasEffectSystem())
        return;
    if (manager->CreateEffect(&m_instance, m_prototype, nullptr) == nullptr)
        return;
    const maVector3D at = StartPosition();
    m_instance->SetPosition(at.x, at.y, at.z);
    m_instance->Restart();
    m_instance->SeekToTime(m_startTime);
}

void gfxWorldEffect::Update(float)
{
    if (m_instance == nullptr)
    {
        if (m_active)
            Start();
        return;
    }
    if (!m_active)
    {
        ReleaseInstance();
        return;
    }
    if (!m_instance->IsFinished())
        return;
    if (m_looping)
    {
        const maVector3D at = StartPosition();
        m_instance->SetPosition(at.x, at.y, at.z);
        m_instance->Restart();
        m_instance->SeekToTime(m_startTime);
        return;
    }
    ReleaseInstance();
    m_active = false;
}

void gfxWorldEffect::Reset()
{
    ReleaseInstance();
    m_position = m_placedPosition;
    m_active = m_placedActive;
    m_looping = m_placedLooping;
    m_startTime = m_placedStartTime;
}

void gfxWorldEffect::Serialise(utlSerializer& s)
{
    uint8_t flags = uint8_t((m_active ? 1 : 0) | (m_looping ? 2 : 0));
    s.Serialise(&flags, 1);
    utlSerializer::SerialiseVector3(s, &m_position);
    s.Serialise(&m_startTime, 4);
    if (s.IsLoading())
    {
        m_active = (flags & 1) != 0;
        m_looping = (flags & 2) != 0;
        // The instance starts again from the restored state on the next update.
        ReleaseInstance();
    }
}

gfxWorldRandomBoxEffect::gfxWorldRandomBoxEffect(const utlXmlElement* placement, slEffectID prototype)
    : gfxWorldEffect(placement, prototype),
      m_boxSize(utlReadAttributeVector3(placement, crString("BoxSize"), maVector3D(0, 0, 0))),
      m_seed(uint32_t(GetPlacementID()) * 2654435761u + 1u),
      m_state(m_seed)
{
}

uint32_t gfxWorldRandomBoxEffect::Next()
{
    // xorshift32: a private, seeded sequence, so runs and checkpoints repeat.
    if (m_state == 0)
        m_state = 1;
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
}

maVector3D gfxWorldRandomBoxEffect::StartPosition()
{
    const auto offset = [this](float size) { return (float(Next() & 0xFFFF) / 65535.0f - 0.5f) * size; };
    const maVector3D& centre = GetPosition();
    const float x = offset(m_boxSize.x), y = offset(m_boxSize.y), z = offset(m_boxSize.z);
    return maVector3D(centre.x + x, centre.y + y, centre.z + z);
}

void gfxWorldRandomBoxEffect::Reset()
{
    gfxWorldEffect::Reset();
    m_state = m_seed;
}

void gfxWorldRandomBoxEffect::Serialise(utlSerializer& s)
{
    gfxWorldEffect::Serialise(s);
    s.Serialise(&m_state, 4);
}
