/*
 * Turns frame commands into work on two holders of state: the instance manager, which knows
 * instances by id, and the stage, which maps depths to those ids. Placing makes the instance first
 * and then records its id at the depth; later commands name only the depth. A character that is
 * missing or no shape, or an empty depth, drops a place or replace command without a message.
 */
#include "UI/Stage/QLN_StageOperand.h"

#include "Tracing/CR_Log.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_Stage.h"

qlnResource* qlnStageOperand::FindShape(uint32_t characterId) const
{
    if (m_animation == nullptr)
        return nullptr;
    qlnResource* resource = m_animation->GetResource(characterId);
    if (resource == nullptr || !resource->GetType()->IsDerivedFrom(&qlnTypeIdentity::Shape))
        return nullptr;
    return resource;
}

void qlnStageOperand::PlaceShape(uint32_t characterId, uint32_t depth, const qlnRenderParameters& placement,
                                 const char* name)
{
    // Clip depth 0 is what an ordinary placement passes, so both kinds share one path.
    PlaceClipShape(characterId, depth, 0, placement, name);
}

void qlnStageOperand::PlaceClipShape(uint32_t characterId, uint32_t depth, uint32_t clipDepth,
                                     const qlnRenderParameters& placement, const char* name)
{
    qlnResource* resource = FindShape(characterId);
    if (resource == nullptr)
        return;
    qlnInstanceManager& manager = *qlnInstanceManager::GetInstance();
    const uint32_t id = manager.CreateInstance(resource, placement, name, clipDepth);
    // Only some instances have a stage. Such a child gets this operand's movie, because the
    // character ids in its own frame commands are looked up there.
    if (qlnStage* child = manager.GetStage(id))
        child->SetMovie(m_animation);
    m_stage->PlaceInstance(id, depth);
}

void qlnStageOperand::SetClipActions(uint32_t depth, const qlnClipActionList* actions)
{
    const uint32_t id = m_stage->GetInstanceAtDepth(depth);
    if (id != qlnInstanceManager::InvalidId)
        qlnInstanceManager::GetInstance()->SetClipActions(id, actions);
}

void qlnStageOperand::ReplaceShape(uint32_t characterId, uint32_t depth, bool takePlacement,
                                   const qlnRenderParameters& placement, const char* name)
{
    qlnResource* resource = FindShape(characterId);
    const uint32_t id = m_stage->GetInstanceAtDepth(depth);
    if (resource == nullptr || id == qlnInstanceManager::InvalidId)
        return;
    // The display list is not touched here: the instance keeps its id and its depth, and the
    // manager exchanges the resource under that id.
    qlnInstanceManager::GetInstance()->ReplaceResource(id, resource, takePlacement, placement, name);
}

void qlnStageOperand::ReplaceClipShape(uint32_t, uint32_t, uint32_t, bool, const qlnRenderParameters&, const char*)
{
    crLog_Fatal("This feature (ReplaceClipShapeOnStage) not implemented");
}

void qlnStageOperand::MoveShape(uint32_t depth, const qlnRenderParameters& placement)
{
    m_stage->MoveInstance(depth, placement);
}

void qlnStageOperand::RemoveShape(uint32_t depth) { m_stage->RemoveInstance(depth); }

void qlnStageOperand::ShowFrame() { m_stage->MarkFrameShown(); }

void qlnStageOperand::End() { m_stage->MarkEndReached(); }

void qlnStageOperand::SetBackgroundColor(uint32_t colour) { m_stage->SetStateValue(colour); }

void qlnStageOperand::SetFrameLabel(const char* label) { m_stage->AddFrameLabel(label); }

void qlnStageOperand::GetThis(pdrOperand& out) { out = m_stage->GetScriptObject(); }
