#include "AI/Flight/AI_LandMarkEntity.h"

#include "Graphics/Scene/Environmental/GFX_LandMarks.h"

aiLandMarkEntity::aiLandMarkEntity()
{
}

aiLandMarkEntity::~aiLandMarkEntity()
{
}

void aiLandMarkEntity::CreateComponents(aiEntityComponents& table)
{
    aiEntity::CreateComponents(table);
    // The level's landmark buildings make the building of its name (none without its chunks).
    if (gfxLandMarkBuildings* buildings = gfxLandMarkBuildings::GetInstance())
        m_landMark = buildings->AddLandmark(GetName(), GetPosition(), GetOrientation(), uint32_t(GetId()));
    if (m_landMark == nullptr)
        m_landMark = gfxLandMarks_FindByEntity(GetId());
    // The building made for its placement at the level load learns its entity now.
    if (m_landMark != nullptr)
        m_landMark->BindEntity(GetId());
    // Negative when the environment has no landmark for it.
    swarmActorID = uint32_t(m_landMark != nullptr ? m_landMark->index : -1);
}

void aiLandMarkEntity::DestroyComponents()
{
    m_landMark = nullptr;
    aiEntity::DestroyComponents();
}

void aiLandMarkEntity::SerialiseState(utlSerializer& serializer)
{
    if (m_landMark != nullptr)
        m_landMark->Serialise(serializer);
}
