#include "MatchMaking/MM_FlowPage.h"

#include "MatchMaking/MM_NetworkFlowHost.h"
#include "Metagame/ME_GameState.h"

void mmFlowPage_ErrorExit::OnNetworkError(int32_t severity)
{
    if (severity < 3 || severity > 4 || (m_host != nullptr && m_host->IsNetworkUIActive()))
        return;
    if (meGameState* state = meGameState::GetInstance())
        state->networkExitCode = m_exitCode;
}
