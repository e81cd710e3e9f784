/*
 * Tracks which entities of a fixed list stand in the outer ring or the inner zone around a point,
 * and calls the placement's script functions when that changes. InitFromPlacement has to come
 * first, since it sizes the slot lists and registers the scripts. Update then compares the list an
 * id is in with where the entity is now and runs the matching enter and exit methods, which call
 * the script and then change the list. The lists keep their length until the next
 * InitFromPlacement, with -1 in free or removed slots, so a checkpoint can store them slot by
 * slot.
 */
#include "AI/Mission/AI_ProximityDetector.h"

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "Debugging/CR_Debug.h"

namespace
{
// Script indexes this table and kBridges, so both must keep the order of the enum.
const char* const kScriptNames[aiProximityDetector::Script_Count] = {
    "ProximityDetector(%d)OnEnterOuter", "ProximityDetector(%d)OnExitOuter", "ProximityDetector(%d)OnEnterInner",
    "ProximityDetector(%d)OnExitInner"};
const char* const kBridges[aiProximityDetector::Script_Count] = {"On_EnterOuter_Bridge", "On_ExitOuter_Bridge",
                                                                 "On_EnterInner_Bridge", "On_ExitInner_Bridge"};

// Writes the id into the first free slot; a full list keeps what it holds.
void AddToList(std::vector<int32_t>& list, int32_t entityId)
{
    for (int32_t& slot : list)
        if (slot == -1)
        {
            slot = entityId;
            return;
        }
}

// Clears the first slot holding the id.
void RemoveFromList(std::vector<int32_t>& list, int32_t entityId)
{
    for (int32_t& slot : list)
        if (slot == entityId)
        {
            slot = -1;
            return;
        }
}

// Goes through the whole list, unlike RemoveFromList, so an id that was listed twice is cleared
// from both slots.
bool ClearAll(std::vector<int32_t>& list, int32_t entityId)
{
    bool found = false;
    for (int32_t& slot : list)
        if (slot == entityId)
        {
            slot = -1;
            found = true;
        }
    return found;
}
} // namespace

void aiProximityDetector::InitFromPlacement(const aiProximityDetectorPlacement& placement, aiScriptManager& scripts)
{
    state = aiScriptedObject_StateOf(placement);
    placementId = placement.GetPlacementID();
    shape = placement.DetectorShape;
    centre = placement.GetPosition();
    innerDistance = placement.InnerDistance;
    outerDistance = placement.OuterDistance;
    m_listed.clear();
    aiScriptedObject_ReadIdList(placement.Entities.c_str(), m_listed);
    // RemoveEntity clears ids in m_watched but not in m_listed, which lets LoadCheckpoint bring
    // them back.
    m_watched = m_listed;
    // One slot per listed entity leaves room for all of them in the same zone.
    m_inner.assign(m_listed.size(), -1);
    m_outer.assign(m_listed.size(), -1);
    // Same order as Script, because one index picks the text, the name and the slot in
    // bridgeScripts.
    const crString* texts[Script_Count] = {&placement.On_EnterOuter, &placement.On_ExitOuter, &placement.On_EnterInner,
                                           &placement.On_ExitInner};
    for (int32_t which = 0; which < Script_Count; ++which)
        bridgeScripts[which] = aiScriptedObject_AddScript(scripts, *texts[which], kScriptNames[which], placementId);
}

void aiProximityDetector::SetActive(int32_t active)
{
    state = active;
    if (active == 0)
    {
        // Empties the slots but keeps their number. After switching on again, an entity that is
        // already inside counts as entering.
        m_inner.assign(m_inner.size(), -1);
        m_outer.assign(m_outer.size(), -1);
    }
}

bool aiProximityDetector::RemoveEntity(int32_t entityId)
{
    const bool watched = ClearAll(m_watched, entityId);
    ClearAll(m_inner, entityId);
    ClearAll(m_outer, entityId);
    return watched;
}

bool aiProximityDetector::IsInside(int32_t entityId, float size) const
{
    // The switch below treats whatever is neither sphere nor cylinder as a cube, so an unknown
    // shape has to stop here.
    if (shape < aiDetectorShape_Sphere || shape > aiDetectorShape_Cube)
    {
        crDebug_FatalError("What the hell, prox detecter %d bad type?", placementId);
        return false;
    }
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* entity = manager != nullptr && entityId >= 0 ? manager->GetEntity(entityId) : nullptr;
    if (entity == nullptr)
        return false;
    maVector3D offset;
    maVector3D::Subtract(&offset, entity->GetPosition(), centre);
    switch (shape)
    {
    case aiDetectorShape_Sphere:
        // Comparing squares spares the square root. With size 5, an offset of (3, 0, 4) gives 25 >
        // 25, so a point on the surface is outside.
        return size * size > offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
    case aiDetectorShape_Cylinder:
        return size * size > offset.x * offset.x + offset.z * offset.z;
    default:
        // Each axis is tested alone: with size 5, an offset of (5, -5, 5) is inside although it is
        // more than 8 long.
        return offset.x >= -size && offset.x <= size && offset.y >= -size && offset.y <= size && offset.z >= -size &&
               offset.z <= size;
    }
}

void aiProximityDetector::Update(aiScriptManager& scripts)
{
    // A bridge may switch the detector off: that ends the pass.
    for (size_t slot = 0; slot < m_watched.size() && state == 1; ++slot)
    {
        // Removal leaves -1 in the slot instead of shortening the list, so a bridge that removes
        // entities does not shift the ones still to come.
        const int32_t id = m_watched[slot];
        if (id == -1)
            continue;
        if (FindSlot(m_outer, id) != -1)
        {
            // In this branch the entity was in the ring. Going on into the inner zone also counts
            // as leaving the ring, so the ExitOuter script runs then too.
            if (!IsInside(id, outerDistance))
                OnExitOuter(scripts, id);
            else if (IsInside(id, innerDistance))
            {
                OnExitOuter(scripts, id);
                OnEnterInner(scripts, id);
            }
        }
        else if (FindSlot(m_inner, id) != -1)
        {
            // The outer zone is tested first, so an entity that leaves both zones between two
            // passes runs both exits. One that only leaves the inner zone is then in neither list,
            // and a later pass that finds it in the ring runs OnEnterOuter.
            if (!IsInside(id, outerDistance))
            {
                OnExitInner(scripts, id);
                OnExitOuter(scripts, id);
            }
            else if (!IsInside(id, innerDistance))
                OnExitInner(scripts, id);
        }
        else if (IsInside(id, innerDistance))
        {
            // An entity in neither list that turns up in the inner zone is taken through the ring
            // within one pass. With distances 10 and 4 and a sphere, one first seen at 3 runs all
            // three calls, while one at 7 only enters the ring.
            OnEnterOuter(scripts, id);
            OnExitOuter(scripts, id);
            OnEnterInner(scripts, id);
        }
        else if (IsInside(id, outerDistance))
            OnEnterOuter(scripts, id);
    }
}

void aiProximityDetector::RunBridge(aiScriptManager& scripts, Script which, int32_t entityId)
{
    // A slot of -1 runs nothing, but the caller still changes its list. The script receives a
    // placement id, whereas the lists hold entity ids.
    if (bridgeScripts[which] != -1)
        scripts.RunScriptAndCall(bridgeScripts[which], kBridges[which], "i", aiScriptManager::GetPlacementId(entityId));
}

void aiProximityDetector::OnEnterOuter(aiScriptManager& scripts, int32_t entityId)
{
    // The script runs before the list changes, here and in the three methods below, so during the
    // call IsInOuter and IsInInner do not show this crossing yet.
    RunBridge(scripts, Script_EnterOuter, entityId);
    AddToList(m_outer, entityId);
}

void aiProximityDetector::OnExitOuter(aiScriptManager& scripts, int32_t entityId)
{
    RunBridge(scripts, Script_ExitOuter, entityId);
    RemoveFromList(m_outer, entityId);
}

void aiProximityDetector::OnEnterInner(aiScriptManager& scripts, int32_t entityId)
{
    RunBridge(scripts, Script_EnterInner, entityId);
    AddToList(m_inner, entityId);
}

void aiProximityDetector::OnExitInner(aiScriptManager& scripts, int32_t entityId)
{
    RunBridge(scripts, Script_ExitInner, entityId);
    RemoveFromList(m_inner, entityId);
}

bool aiProximityDetector::IsInInner(int32_t entityId) const
{
    // Free slots hold -1 too, so looking up -1 would match one of them.
    return entityId != -1 && FindSlot(m_inner, entityId) != -1;
}

bool aiProximityDetector::IsInOuter(int32_t entityId) const
{
    return entityId != -1 && FindSlot(m_outer, entityId) != -1;
}

int32_t aiProximityDetector::FindSlot(const std::vector<int32_t>& list, int32_t entityId)
{
    for (size_t slot = 0; slot < list.size(); ++slot)
        if (list[slot] == entityId)
            return int32_t(slot);
    return -1;
}

void aiProximityDetector::SaveCheckpoint(aiCheckpointWriter& out) const
{
    // The order of the fields must match CheckCheckpoint and LoadCheckpoint. Three slots take 4 +
    // 8 * 3 = 28 bytes.
    out.WriteInt(state);
    for (size_t slot = 0; slot < m_watched.size(); ++slot)
    {
        out.WriteInt(m_inner[slot]);
        out.WriteInt(m_outer[slot]);
    }
}

const char* aiProximityDetector::CheckCheckpoint(aiCheckpointReader in) const
{
    const int32_t saved = in.ReadInt();
    if (saved != 0 && saved != 1)
        return "the state is neither 0 nor 1";
    // Ids are checked against the full list, not m_watched, because loading restores the full list
    // as well.
    for (size_t slot = 0; slot < m_listed.size(); ++slot)
        for (int32_t list = 0; list < 2; ++list)
        {
            // A slot names one of the placement's entities or none.
            const int32_t id = in.ReadInt();
            if (id != -1 && FindSlot(m_listed, id) == -1)
                return "a ring names an entity the detector does not watch";
        }
    return in.IsOverrun() ? "the fields end early" : nullptr;
}

void aiProximityDetector::LoadCheckpoint(aiCheckpointReader in)
{
    // The values are taken as they come, so CheckCheckpoint has to accept the fields first. No
    // script runs here: an entity restored into a list does not enter again.
    state = in.ReadInt();
    m_watched = m_listed;
    for (size_t slot = 0; slot < m_listed.size(); ++slot)
    {
        // Writes into existing slots, which relies on InitFromPlacement having sized both lists
        // like m_listed.
        m_inner[slot] = in.ReadInt();
        m_outer[slot] = in.ReadInt();
    }
}
