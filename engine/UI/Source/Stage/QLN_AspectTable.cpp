/*
 * Runs the parts of the aspect tables that need no template: a scene entry is stored by
 * SetCallbacks and called by BuildScene, and a script object is created and filed in one step.
 */
#include "UI/Stage/QLN_AspectTable.h"

#include "Memory/MEM_GCPool.h"
#include "UI/Core/QLN_Debug.h"
#include "UI/Core/QLN_ScriptFunction.h"

void qlnReportAspectUsage(const char* name, uint32_t count, uint32_t capacity)
{
    qlnDebugPrint("%s is using %d of %d allocated objects.\n", name, int32_t(count), int32_t(capacity));
}

void qlnBuildSceneAspect::SetCallbacks(uint32_t id, void* userData, qlnBuildSceneUserCallback userCallback,
                                       qlnBuildSceneCallback callback)
{
    Set(id, qlnBuildSceneEntry{userData, userCallback, callback});
}

void qlnBuildSceneAspect::BuildScene(uint32_t id, utlLinearAllocator* buffer) const
{
    const int32_t index = Find(id);
    if (index < 0)
        return;
    const qlnBuildSceneEntry& entry = GetValue(uint32_t(index));
    // User data alone makes the choice: when it is set but its callback is null, nothing is drawn
    // and the plain callback is not tried.
    if (entry.m_userData != nullptr)
    {
        if (entry.m_userCallback != nullptr)
            entry.m_userCallback(entry.m_userData, id, buffer);
    }
    else if (entry.m_callback != nullptr)
        entry.m_callback(id, buffer);
}

pdrOperand qlnScriptObjectAspect::CreateScriptObject(uint32_t id)
{
    pdrOperand result;
    if (m_heap != nullptr)
    {
        const memGCHandle handle = qlnNewScriptObject(m_heap);
        if (!handle.IsEmpty())
            result.SetReference(handle, pdrType_ScriptObject);
        else
            qlnDebugError("Ran out of space in a Quillane script heap.");
    }
    // A Null result is inserted too, so the id counts as present and a later Set can still give it
    // an object.
    Insert(id, result);
    return result;
}
