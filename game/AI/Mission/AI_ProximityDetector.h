#pragma once
// A proximity detector: watches a fixed list of entities and runs a script when one of them
// enters or leaves the outer or the inner of two nested zones of one shape around a point
// (sphere and cylinder: the radius; cube: half the edge). Each watched entity is outside, in
// the outer ring (inside the outer zone, outside the inner one) or in the inner zone.

#include <cstdint>
#include <vector>

#include "AI/Scripting/AI_ScriptedObject.h"
#include "systemsproxy/Utilities/UTL_Positionable.h"

class aiProximityDetectorPlacement;
class aiScriptManager;

class aiProximityDetector : public utlPositionable
{
public:
    enum Script : int32_t
    {
        Script_EnterOuter = 0,
        Script_ExitOuter,
        Script_EnterInner,
        Script_ExitInner,
        Script_Count
    };

    aiProximityDetector() = default;
    aiProximityDetector(const aiProximityDetector&) = default;
    aiProximityDetector& operator=(const aiProximityDetector&) = default;
    ~aiProximityDetector() override {}

    // Watches the placement's entities in list order, none of them in a zone yet.
    void InitFromPlacement(const aiProximityDetectorPlacement& placement, aiScriptManager& scripts);
    // State 0 forgets where the entities were, without running anything.
    void SetActive(int32_t active);
    bool GetActive() const { return state == 1; }
    // Clears the id from every list; false when it was not watched.
    bool RemoveEntity(int32_t entityId);
    // Strictly inside a sphere or cylinder (a cylinder ignores the height), bounds included
    // for a cube. An id that names no entity is outside.
    bool IsInside(int32_t entityId, float size) const;
    // Runs every watched entity's crossings, in slot order, while the detector stays active.
    void Update(aiScriptManager& scripts);

    // The bridges: the script with the entity's placement id, then the list change.
    void OnEnterOuter(aiScriptManager& scripts, int32_t entityId);
    void OnExitOuter(aiScriptManager& scripts, int32_t entityId);
    void OnEnterInner(aiScriptManager& scripts, int32_t entityId);
    void OnExitInner(aiScriptManager& scripts, int32_t entityId);

    uint32_t GetCount() const { return uint32_t(m_watched.size()); }
    int32_t GetWatched(uint32_t slot) const { return slot < m_watched.size() ? m_watched[slot] : -1; }
    bool IsInInner(int32_t entityId) const;
    bool IsInOuter(int32_t entityId) const;

    maVector3D GetPosition() const override { return centre; }
    maQuaternion GetOrientation() const override { return orientation; }
    maVector3D GetVelocity() const override { return maVector3D(0.0f, 0.0f, 0.0f); }

    // Saved: state, then per slot its inner and its outer value.
    uint32_t GetCheckpointSize() const { return 4 + 8 * GetCount(); }
    void SaveCheckpoint(aiCheckpointWriter& out) const;
    const char* CheckCheckpoint(aiCheckpointReader in) const;
    // Watches the placement's full list again, removed entities included.
    void LoadCheckpoint(aiCheckpointReader in);

    int32_t state = 0;
    int32_t placementId = -1;
    // aiDetectorShape; 3 for an unknown shape.
    int32_t shape = 3;
    maVector3D centre = maVector3D(0.0f, 0.0f, 0.0f);
    maQuaternion orientation = maQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
    float innerDistance = 0.0f;
    float outerDistance = 0.0f;
    int32_t bridgeScripts[Script_Count] = {-1, -1, -1, -1};

private:
    void RunBridge(aiScriptManager& scripts, Script which, int32_t entityId);
    // The slot of the id in the list, -1 for none.
    static int32_t FindSlot(const std::vector<int32_t>& list, int32_t entityId);

    // One slot per listed entity; -1 marks a removed one.
    std::vector<int32_t> m_watched;
    // Ids now in the inner zone and in the outer ring; free slots hold -1.
    std::vector<int32_t> m_inner;
    std::vector<int32_t> m_outer;
    // The placement's list, which a restored detector watches again.
    std::vector<int32_t> m_listed;
};
