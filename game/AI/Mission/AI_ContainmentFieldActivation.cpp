/*
 * Finds a containment field by placement id in the current mission's object folder and writes its
 * effect into the knowledge records of its members. A script request goes through
 * aiContainmentField_SetActive to the field's SetStatus, which comes back to
 * aiContainmentField_ApplyToEntities only if that function has been installed.
 */
#include "AI/Mission/AI_ContainmentField.h"

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectType.h"
#include "Metagame/State/ME_GameState.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Tracing/CR_Log.h"

namespace
{
const aiMissionSpec* CurrentSpec()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? state->GetMissionSpec() : nullptr;
}

constexpr int32_t kContainmentSlot = 3;
}

void aiContainmentField_ApplyToEntities(const aiContainmentField& field, bool activate)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (manager == nullptr)
        return;
    // Stays -1 on deactivation and also when there is no game state or mission spec, so an
    // activation without a spec writes the same slot as a deactivation.
    int32_t priorityIndex = -1;
    if (activate)
        if (const aiMissionSpec* spec = CurrentSpec())
            priorityIndex = spec->FindPriorityIndex(field.Priority);
    for (uint32_t member : field.Members)
    {
        // Ids are stored unsigned: 0xFFFFFFFF becomes -1 here and the range test below turns it
        // away before the lookup.
        const int32_t id = int32_t(member);
        const aiEntity* entity = id >= 0 && id < manager->GetEntityCount() ? manager->GetEntity(id) : nullptr;
        // The dead are passed over on activation only, so a member that died while the field was
        // active still has its slot cleared.
        if (entity == nullptr || (activate && entity->IsDeadOrDying()))
            continue;
        aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(*entity);
        if (knowledge == nullptr)
            continue;
        aiPrioritySlot& slot = knowledge->prioritySlots[kContainmentSlot];
        // Both directions write the whole slot and differ only in the index; a cleared slot keeps
        // state Possible and value 2 with index -1.
        slot.priorityIndex = priorityIndex;
        slot.slotFlags = 0;
        slot.slotState = aiPrioritySlotState_Possible;
        slot.strategicValue = 2;
    }
}

aiContainmentField* aiContainmentField_Find(int32_t placementId)
{
    const aiMissionSpec* spec = CurrentSpec();
    dbFolder* folder = spec != nullptr ? spec->GetObjectFolder() : nullptr;
    if (folder == nullptr)
        return nullptr;
    dbObjectType* fieldType = aiContainmentField::GetStaticObjectType();
    for (dbFolder::ObjectIterator it = folder->ObjectsBegin(); it != folder->ObjectsEnd(); ++it)
    {
        dbObjectType* type = (*it)->GetObjectType();
        // The type test is what makes the static_cast below valid, as the folder can hold objects
        // of other types.
        if (type == nullptr || !type->IsA(fieldType))
            continue;
        aiContainmentField* field = static_cast<aiContainmentField*>(*it);
        if (field->GetPlacementID() == placementId)
            return field;
    }
    return nullptr;
}

bool aiContainmentField_SetActive(int32_t placementId, int32_t active)
{
    aiContainmentField* field = aiContainmentField_Find(placementId);
    if (field == nullptr)
    {
        dsReportError("script", "ContainmentField_SetActive(%d, %d) - field not found\n", int(placementId),
                      active != 0 ? 1 : 0);
        return false;
    }
    // Any non-zero request counts as Active. Asking for the status the field already has still
    // returns true, though SetStatus then does nothing.
    field->SetStatus(active != 0 ? aiPlacementStatus_Active : aiPlacementStatus_Inactive);
    return true;
}
