/*
 * Supplies the default behaviour of an executor and the action queue of a frame. An executor that
 * treats replacing like placing inherits the forwarding, and clip operations do nothing until
 * overridden. Commands fill the queue through AddAction, and PerformActions runs it afterwards.
 */
#include "QLN_Operand.h"

#include "Profiling/CR_Profiler.h"
#include "Scripting/PDR_Operand.h"
#include "UI/Core/QLN_Debug.h"

namespace
{
// Ties the end of profiling to the scope, so that each begin gets its end on every way out.
class ActionProfileScope
{
public:
    explicit ActionProfileScope(const char* name) { crExecutionProfiling_Begin(name); }
    ~ActionProfileScope() { crExecutionProfiling_End(); }
    ActionProfileScope(const ActionProfileScope&) = delete;
    ActionProfileScope& operator=(const ActionProfileScope&) = delete;
};
}  // namespace

void qlnOperand::PlaceClipShape(uint32_t, uint32_t, uint32_t, const qlnRenderParameters&, const char*) {}

void qlnOperand::SetClipActions(uint32_t, const qlnClipActionList*) {}

// The take-placement flag is dropped here; an executor that needs it must override this.
void qlnOperand::ReplaceShape(uint32_t characterId, uint32_t depth, bool, const qlnRenderParameters& placement,
                              const char* name)
{
    PlaceShape(characterId, depth, placement, name);
}

void qlnOperand::ReplaceClipShape(uint32_t characterId, uint32_t depth, uint32_t clipDepth, bool,
                                  const qlnRenderParameters& placement, const char* name)
{
    PlaceClipShape(characterId, depth, clipDepth, placement, name);
}

int32_t qlnOperand::AddAction(ActionFunction function, void* data)
{
    // Indices run from 0 to 31; a refused action leaves the queue as it was.
    if (m_actionCount >= MaxActions)
    {
        qlnDebugError("Too many actions in a single context.");
        return -1;
    }
    m_actions[m_actionCount] = Action{function, data};
    return int32_t(m_actionCount++);
}

void qlnOperand::PerformActions()
{
    ActionProfileScope scope("qlnOperand::PerformActions");
    // The count is read again on each pass, so an action queued by a running action still runs in
    // this call.
    for (uint32_t i = 0; i < m_actionCount; ++i)
        m_actions[i].m_function(*this, m_actions[i].m_data);
}

void qlnFrameCounter::GetThis(pdrOperand& out) { out = pdrOperand(); }
