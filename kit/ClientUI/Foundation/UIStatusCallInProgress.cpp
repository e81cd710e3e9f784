#include "kit/ClientUI/Foundation/UIStatusCallInProgress.h"

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
int32_t UIStatusCallInProgress::GetStatus()
{
    return m_state != nullptr && m_state->IsCallInProgress() ? 1 : 0;
}
}  // namespace Ostrel
