#include "MatchMaking/MM_NetworkErrorDialog.h"

#include "MatchMaking/MM_FlowPage.h"

void mmNetworkErrorDialog::OnErrorRaised(ngError& error)
{
    ++m_raised;
    m_lastError = error.GetId();
    const ngUiManager* ui = ngUiManager::GetInstance();
    ngUiPage* page = ui != nullptr ? ui->GetCurrentPage() : nullptr;
    if (auto* flowPage = dynamic_cast<mmFlowPage*>(page))
        flowPage->OnNetworkError(kSeverity);
}
