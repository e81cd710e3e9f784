#pragma once
// The owner of every instance of every loaded movie: hands out ids (never reused), counts
// references and keeps each facet of an instance in its own aspect table keyed by the id.

#include "UI/Resources/QLN_RenderParameters.h"
#include "UI/Stage/QLN_AspectTable.h"
#include "UI/Stage/QLN_StageAspect.h"
#include "Utility/CR_Singleton.h"

#include <cstdint>
#include <vector>

class memGarbageCollectedPool;
class qlnClipActionList;
class qlnResource;

// What the host's loader gives for a movie name: a resource (null when none) and a script value.
struct qlnLoadResult
{
    qlnResource* m_resource = nullptr;
    pdrOperand m_reference;
};

typedef qlnLoadResult (*qlnLoadUserCallback)(void* user, const char* name);
typedef qlnLoadResult (*qlnLoadCallback)(const char* name);

// 0 drawable shape, 1 timeline (sprite, button, movie), 2 dynamic text.
uint32_t qlnResourceKind(const qlnResource* resource);

// Made by the UI host with crSingleton<qlnInstanceManager>::CreateInstance (the manager's own
// CreateInstance makes instances).
class qlnInstanceManager : public crSingleton<qlnInstanceManager>
{
public:
    static constexpr uint32_t InvalidId = 0xFFFFFFFFu;

    qlnInstanceManager(uint32_t instances, uint32_t stages, uint32_t extraScriptObjects, memGarbageCollectedPool* heap);

    uint32_t CreateInstance(qlnResource* resource, const qlnRenderParameters& transform, const char* name,
                            uint32_t clipDepth);
    // A root stage: the caller owns the instance's reference (qlnStage::Release). Null when the
    // resource is not a timeline or no stage was free.
    qlnStage* CreateStage(qlnResource* resource, const qlnRenderParameters& transform);
    void ReleaseInstance(uint32_t id);
    void AddRef(uint32_t id);
    bool Exists(uint32_t id) const { return FindInstance(id) >= 0; }
    // References held on a live id (0 for none).
    uint32_t GetRefCount(uint32_t id) const;

    qlnResource* GetResource(uint32_t id) const { return m_shapeAspect.Get(id, nullptr); }
    qlnStage* GetStage(uint32_t id) const { return m_stageAspect.FindStage(id); }
    pdrOperand GetScriptObject(uint32_t id) const { return m_scriptObjectAspect.Get(id); }
    void SetScriptObject(uint32_t id, const pdrOperand& object);
    const char* GetName(uint32_t id) const { return m_targetNameAspect.Get(id, nullptr); }
    // The identity transform for an absent id.
    qlnRenderParameters GetTransform(uint32_t id) const { return m_transformAspect.Get(id); }
    void SetTransform(uint32_t id, const qlnRenderParameters& transform) { m_transformAspect.Set(id, transform); }
    const qlnClipActionList* GetClipActions(uint32_t id) const { return m_clipActionsAspect.Get(id, nullptr); }
    void SetClipActions(uint32_t id, const qlnClipActionList* actions);
    uint32_t GetClipDepth(uint32_t id) const { return m_clipDepthAspect.Get(id, 0); }
    void BuildScene(uint32_t id, utlLinearAllocator* buffer) const { m_buildSceneAspect.BuildScene(id, buffer); }
    // The dynamic-text command of the instance: its resource (null unless a qlnDynamicText), the
    // text it shows (its "text", or the string or parent variable its "variable" names) and its
    // script object.
    void BuildDynamicTextScene(uint32_t id, utlLinearAllocator* buffer) const;
    void ReplaceResource(uint32_t id, qlnResource* resource, bool hasTransform, const qlnRenderParameters& transform,
                         const char* name);
    void SwapInstanceState(uint32_t a, uint32_t b);

    // An instance of what the load callback gives, or InvalidId when it gives no resource.
    uint32_t LoadMovie(const char* name);
    void SetLoadCallback(void* user, qlnLoadUserCallback userCallback, qlnLoadCallback callback);
    void ClearLoadCallback() { SetLoadCallback(nullptr, nullptr, nullptr); }

    void ReportUsage() const;
    uint32_t GetInstanceCount() const { return uint32_t(m_ids.size() - m_releasedIds); }
    const qlnStageAspect& GetStageAspect() const { return m_stageAspect; }
    const qlnScriptObjectAspect& GetScriptObjectAspect() const { return m_scriptObjectAspect; }

private:
    int32_t FindInstance(uint32_t id) const;
    // Drops the released ids (count 0) in one pass.
    void DropReleasedIds();
    // The object's "instanceId" = id (nothing for a value that is no script object).
    static void WriteInstanceId(const pdrOperand& object, uint32_t id);

    uint32_t m_idCapacity;
    std::vector<uint32_t> m_ids;
    std::vector<uint8_t> m_refCounts;
    // Ids released but still in m_ids (count 0).
    size_t m_releasedIds = 0;
    uint32_t m_nextId = 0;
    qlnBuildSceneAspect m_buildSceneAspect;
    qlnAspectTable<const qlnClipActionList*> m_clipActionsAspect;
    qlnAspectTable<uint32_t> m_clipDepthAspect;
    qlnScriptObjectAspect m_scriptObjectAspect;
    qlnAspectTable<qlnResource*> m_shapeAspect;
    qlnStageAspect m_stageAspect;
    qlnAspectTable<const char*> m_targetNameAspect;
    qlnAspectTable<qlnRenderParameters> m_transformAspect;
    [[maybe_unused]] memGarbageCollectedPool* m_heap;
    void* m_loadUser = nullptr;
    qlnLoadUserCallback m_loadUserCallback = nullptr;
    qlnLoadCallback m_loadCallback = nullptr;
};
