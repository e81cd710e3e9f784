/*
 * An entity that can ride along with another entity at a fixed offset and can carry a proximity
 * effect of birds. Both are driven by Update, so the anchor registers with the entity manager once
 * it has either. The effect is made with the components, before activation looks for it.
 */
#include "AI/Mission/AI_Anchor.h"

#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntitySettings.h"
#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "Graphics/Scene/Effects/GFX_ProximityEffect.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr const char* k_birdsParams = "/global/effects/proximityBirds";

// Does nothing without an entity manager. One anchor can come here more than once, as activation
// calls it for the effect and again for the relative entity.
void JoinUpdateList(aiAnchor* anchor)
{
    if (aiEntityManager* manager = aiEntityManager::GetInstance())
        manager->RegisterAnchor(anchor);
}
} // namespace

aiAnchor::~aiAnchor()
{
    delete m_proximityEffect;
}

void aiAnchor::CreateComponents(aiEntityComponents& table)
{
    aiEntity::CreateComponents(table);
    switch (ProximityEffectType)
    {
    case ProximityEffect_None:
        break;
    case ProximityEffect_Birds:
    {
        const auto* found = static_cast<const gfxProximityEffectParams*>(aiSettings_FindRecord(
            k_birdsParams, gfxProximityEffectParams::GetStaticObjectType(), "the anchor's birds cannot be made"));
        // Frees the effect of an earlier call, so creating the components twice does not leak one.
        delete m_proximityEffect;
        m_proximityEffect = new gfxProximityEffect(found, gfxLevelEffect_Get(gfxLevelEffect_Birds), utlRandom_GetCurrent());
        break;
    }
    default:
        crLog_Fatal("aiAnchor proximityEffectType [%d] not supported", int32_t(ProximityEffectType));
        break;
    }
}

void aiAnchor::DestroyComponents()
{
    delete m_proximityEffect;
    // Cleared so that the destructor does not delete the effect a second time.
    m_proximityEffect = nullptr;
    aiEntity::DestroyComponents();
}

void aiAnchor::OnActivate()
{
    aiEntity::OnActivate();
    ResolveRelativeEntity();
    if (m_proximityEffect != nullptr)
        JoinUpdateList(this);
}

// Looks the entity up by placement id and measures the offset from the positions at this moment.
// An id of -1 means the anchor stands on its own.
void aiAnchor::ResolveRelativeEntity()
{
    if (RelativeToEntityID == -1)
        return;
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    m_relativeEntity = manager != nullptr ? manager->FindEntityByPlacementId(RelativeToEntityID) : nullptr;
    if (m_relativeEntity == nullptr)
    {
        m_offset = maVector3D(0.0f, 0.0f, 0.0f);
        return;
    }
    // The offset points from the anchor to the entity, so Update subtracts it: entity at 10 and
    // anchor at 7 give 3, and an entity moved to 20 puts the anchor at 17.
    maVector3D::Subtract(&m_offset, m_relativeEntity->GetPosition(), GetPosition());
    JoinUpdateList(this);
}

void aiAnchor::Update(float timeStep)
{
    // The anchor moves first, so the effect below gets this frame's position.
    if (m_relativeEntity != nullptr)
    {
        maVector3D at;
        maVector3D::Subtract(&at, m_relativeEntity->GetPosition(), m_offset);
        SetPosition(at, true);
    }
    if (m_proximityEffect != nullptr)
    {
        const aiEntityManager* manager = aiEntityManager::GetInstance();
        const aiEntity* player = manager != nullptr ? manager->GetPlayerEntity() : nullptr;
        const maVector3D playerPosition = player != nullptr ? player->GetPosition() : maVector3D(0.0f, 0.0f, 0.0f);
        // Main thread: the game's seeded generator, as the other main-thread draws.
        m_proximityEffect->Update(timeStep, GetPosition(), player != nullptr ? &playerPosition : nullptr,
                                  utlRandom_GetCurrent());
    }
}

void aiAnchor::SerialiseState(utlSerializer& serializer)
{
    // The flags travel as one byte each and are written back only on loading. Their order is part
    // of the saved format.
    uint8_t targetable = m_targetable ? 1 : 0;
    uint8_t offscreenMarker = m_offscreenMarker ? 1 : 0;
    serializer.Serialise(&targetable, 1);
    serializer.Serialise(&offscreenMarker, 1);
    if (serializer.IsLoading())
    {
        m_targetable = targetable != 0;
        m_offscreenMarker = offscreenMarker != 0;
    }
    // Effect data follows only if the anchor has an effect, so a load needs the same effect to
    // exist already.
    if (m_proximityEffect == nullptr)
        return;
    m_proximityEffect->Serialise(serializer);
    if (serializer.IsLoading())
        JoinUpdateList(this);
}

void aiAnchor::OnCheckpointRestored()
{
    // Finds the entity again and measures a fresh offset from the current positions.
    ResolveRelativeEntity();
}
