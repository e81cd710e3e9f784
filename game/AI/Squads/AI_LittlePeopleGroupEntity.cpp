/*
 * Ties an infantry group entity to its drawing: soldiers are records in a component block, and a
 * parallel slot list maps a soldier's index to an instance in a shared store. CreateComponents
 * sizes the slots and dead flags, OnActivate fills the slots, PublishPersonMatrices copies the
 * records' matrices across, and OnDeactivate gives the slots back. Components therefore have to
 * exist before activation. The record getters return null when there is no record, and the methods
 * here test for that before use.
 */
#include "AI/Squads/AI_LittlePeopleGroupEntity.h"

#include <algorithm>
#include <cstdlib>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_EntityManager.h"
#include "SL_Effects.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_ProjectileEffects.h"

namespace
{
// Texture variants are listed in at most this many characters.
constexpr size_t k_maxVariantText = 4096;

// The comma-separated integers of the list; {0} when it names none.
std::vector<int32_t> ParseVariants(const crString& text)
{
    // Example: "3, x,7" gives {3, 7}. The 3 is read, the comma and space are skipped, x fails to
    // parse and is passed over up to its comma, then 7 is read.
    std::vector<int32_t> variants;
    const char* cursor = text.c_str();
    const char* end = cursor + std::min(size_t(text.length()), k_maxVariantText);
    while (cursor < end)
    {
        while (cursor < end && (*cursor == ',' || *cursor == ' ' || *cursor == '\t'))
            ++cursor;
        if (cursor >= end)
            break;
        char* after = nullptr;
        const long value = std::strtol(cursor, &after, 10);
        // A number that runs past the length limit is rejected whole, so a cut through its digits
        // can't yield a wrong value.
        if (after == cursor || after > end)
        {
            // Not a number: skip to the next comma.
            while (cursor < end && *cursor != ',')
                ++cursor;
            continue;
        }
        variants.push_back(int32_t(value));
        cursor = after;
    }
    // Callers index the list with a random number up to size - 1, so it must not be empty.
    if (variants.empty())
        variants.push_back(0);
    return variants;
}
} // namespace

aiLittlePeopleGroupEntity::aiLittlePeopleGroupEntity()
{
}

aiLittlePeopleGroupEntity::~aiLittlePeopleGroupEntity()
{
    m_personSlots.clear();
    m_deadFlags.clear();
    // Still set only when OnDeactivate has not already released it, since that clears the pointer.
    if (m_muzzleFlash != nullptr)
    {
        wsEffect_Release(m_muzzleFlash);
        m_muzzleFlash = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Life cycle

void aiLittlePeopleGroupEntity::CreateComponents(aiEntityComponents& table)
{
    // Slots start at -1, so until activation GetPersonInstance returns null and the animation and
    // matrix calls do nothing.
    m_personStore = gfxSwarmInfantry_GetStore(swarmActorID);
    m_personSlots.assign(PersonCount, -1);
    m_deadFlags.assign(PersonCount, false);
    aiEntity::CreateComponents(table);
    // Set after the base call, so a group starts alive whatever that call left in these fields.
    m_stateFlags &= ~aiEntityFlag_Dead;
    currentHealth = 1.0f;
}

void aiLittlePeopleGroupEntity::DestroyComponents()
{
    // Must come before the slot list is emptied, because the slots to free are read from it. The
    // flag is already false after OnDeactivate, which prevents a second free.
    if (m_instancesAcquired)
        ReleaseRenderInstances();
    // Swapping with an empty vector gives up the memory as well as the contents. Later index
    // checks then fail, so lookups report no slot and not dead.
    std::vector<bool>().swap(m_deadFlags);
    std::vector<int32_t>().swap(m_personSlots);
    aiEntity::DestroyComponents();
}

void aiLittlePeopleGroupEntity::OnActivate()
{
    aiEntity::OnActivate();
    AcquireRenderInstances();
    // These flags hold until the manager's next frame, which clears them and decides again from
    // the camera.
    if (aiLittlePeopleGroupPhysics* physics = GetGroupPhysics())
        physics->m_groupFlags |= aiLittlePeopleGroupFlag_Visibility;
    // Idle goes to all living soldiers, jumpers included, so the parachutes have to be restarted
    // after it.
    SetAnimationAll(aiLittlePeopleAnimation_Idle);
    RefreshParachuteAnimations();
}

void aiLittlePeopleGroupEntity::OnDeactivate()
{
    ReleaseRenderInstances();
    if (m_muzzleFlash != nullptr)
    {
        m_muzzleFlash->StopEmitting();
        wsEffect_Release(m_muzzleFlash);
        m_muzzleFlash = nullptr;
    }
    aiEntity::OnDeactivate();
}

// Draws a random texture variant and takes a store slot for each soldier. When the store is
// missing or full, the error is logged, the slot stays -1 and that soldier is simply not drawn;
// the rest of the group carries on.
void aiLittlePeopleGroupEntity::AcquireRenderInstances()
{
    if (m_instancesAcquired)
        return;
    const std::vector<int32_t> variants = ParseVariants(TextureVariants);
    utlRandom* random = utlRandom_GetCurrent();
    for (uint32_t i = 0; i < PersonCount && i < m_personSlots.size(); ++i)
    {
        const int32_t variant = variants[utlRandom_UIntUpTo(random, uint32_t(variants.size() - 1))];
        const int32_t slot = m_personStore != nullptr ? m_personStore->Allocate() : -1;
        if (slot < 0)
            crLog_Error("Not enough instances (%s)!\n", "gfxSwarmInfantryInstance");
        m_personSlots[i] = slot;
        // Acquiring instances also revives the entity's own flag for this soldier; the dead bit in
        // the person record is not touched here.
        m_deadFlags[i] = false;
        gfxSwarmInfantryInstance* instance = GetPersonInstance(i);
        if (instance == nullptr)
            continue;
        instance->Attach(*m_personStore, 0, variant, HelmetType);
        instance->SetBehaviour(aiLittlePeopleAnimation_None);
        // Both bits are cleared first, so the result depends on the group's two equipment settings
        // and not on what the instance held before.
        instance->renderFlags &= ~(gfxSwarmInfantryFlag_Armed | gfxSwarmInfantryFlag_Helmet);
        if (EquippedWithGun)
            instance->renderFlags |= gfxSwarmInfantryFlag_Armed;
        if (EquippedWithHelmet)
            instance->renderFlags |= gfxSwarmInfantryFlag_Helmet;
    }
    m_instancesAcquired = true;
}

void aiLittlePeopleGroupEntity::ReleaseRenderInstances()
{
    if (m_personStore != nullptr)
        for (int32_t slot : m_personSlots)
            if (slot >= 0)
                m_personStore->Free(slot);
    m_instancesAcquired = false;
}

void aiLittlePeopleGroupEntity::RefreshParachuteAnimations()
{
    // Flags alone don't suffice: the group must also be in the jumping state.
    const aiLogicLittlePeopleGroup* logic = GetGroupLogic();
    const aiLittlePerson* people = GetPeople();
    if (logic == nullptr || people == nullptr || logic->m_state != aiLittlePeopleState_Jumping)
        return;
    for (uint32_t i = 0; i < PersonCount; ++i)
        if ((people[i].m_flags & aiLittlePersonFlag_Parachute) != 0)
            if (gfxSwarmInfantryInstance* instance = GetPersonInstance(i))
                instance->StartParachute(true);
}

// ---------------------------------------------------------------------------
// Render instances

gfxSwarmInfantryInstance* aiLittlePeopleGroupEntity::GetPersonInstance(uint32_t index) const
{
    const int32_t slot = GetPersonSlot(index);
    if (slot < 0 || m_personStore == nullptr)
        return nullptr;
    return m_personStore->GetInstance(slot);
}

void aiLittlePeopleGroupEntity::SetPersonAnimation(uint32_t index, int32_t state)
{
    if (gfxSwarmInfantryInstance* instance = GetPersonInstance(index))
        instance->SetBehaviour(state);
}

void aiLittlePeopleGroupEntity::SetAnimationAll(int32_t state)
{
    // The first living soldier draws the phase, the others take it: the group moves in step.
    int32_t phase = -1;
    for (uint32_t i = 0; i < PersonCount; ++i)
        if (!IsPersonDead(i))
            if (gfxSwarmInfantryInstance* instance = GetPersonInstance(i))
            {
                // A negative phase means none has been drawn yet. Soldiers without an instance are
                // passed over, so the first one that is both living and drawable sets it.
                if (phase < 0)
                    phase = instance->SetBehaviour(state);
                else
                    instance->SetBehaviourPhase(state, phase);
            }
}

void aiLittlePeopleGroupEntity::PublishPersonMatrices()
{
    const aiLittlePeopleGroupPhysics* physics = GetGroupPhysics();
    const aiLittlePerson* people = GetPeople();
    if (physics == nullptr || people == nullptr)
        return;
    // One group flag decides for all soldiers, the dead included. Matrices are copied even when
    // the group is not drawn.
    const bool drawn = (physics->m_groupFlags & aiLittlePeopleGroupFlag_Drawn) != 0;
    for (uint32_t i = 0; i < PersonCount; ++i)
    {
        gfxSwarmInfantryInstance* instance = GetPersonInstance(i);
        if (instance == nullptr)
            continue;
        instance->matrix = people[i].m_worldMatrix;
        if (drawn)
            instance->renderFlags |= gfxSwarmInfantryFlag_Drawn;
        else
            instance->renderFlags &= ~gfxSwarmInfantryFlag_Drawn;
    }
}

// ---------------------------------------------------------------------------
// Records

aiLittlePeopleGroupPhysics* aiLittlePeopleGroupEntity::GetGroupPhysics() const
{
    return static_cast<aiLittlePeopleGroupPhysics*>(aiEntity_GetPhysicsData(*this));
}

aiLogicLittlePeopleGroup* aiLittlePeopleGroupEntity::GetGroupLogic() const
{
    return static_cast<aiLogicLittlePeopleGroup*>(aiEntity_GetLogicData(*this));
}

aiLittlePerson* aiLittlePeopleGroupEntity::GetPeople() const
{
    return static_cast<aiLittlePerson*>(aiEntity_GetComponentData(*this, aiEntityComponentType_LittlePerson));
}

void aiLittlePeopleGroupEntity::MarkPersonDead(uint32_t index)
{
    // The flag list is sized to PersonCount, so this check also keeps the index within the person
    // records. Before the components exist the list is empty and the call does nothing.
    if (index >= m_deadFlags.size())
        return;
    m_deadFlags[index] = true;
    if (aiLittlePerson* people = GetPeople())
        people[index].m_flags |= aiLittlePersonFlag_Dead;
}

uint32_t aiLittlePeopleGroup_CountPeople(const aiEntityPlacement* placement)
{
    // The cast gives null for a null placement or another kind of entity, and both count as 0
    // people.
    const aiLittlePeopleGroupEntity* group = dynamic_cast<const aiLittlePeopleGroupEntity*>(placement);
    return group != nullptr ? group->PersonCount : 0;
}

aiLittlePeopleGroupEntity* aiLittlePeopleGroup_FromEntityId(int32_t entityId)
{
    aiEntityManager* manager = aiEntityManager::GetInstance();
    aiEntity* entity = manager != nullptr ? manager->GetEntity(entityId) : nullptr;
    // The unit type is compared first because the static cast itself checks nothing.
    return entity != nullptr && entity->GetUnitType() == aiUnitType_LittlePeople
               ? static_cast<aiLittlePeopleGroupEntity*>(entity)
               : nullptr;
}
