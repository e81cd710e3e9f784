#include "FrontEnd/NG_UiManager.h"

#include "Tracing/CR_Log.h"

bool ngUiManager::ExecuteAction(int32_t action)
{
    crLog_Info("ngUiManager::ExecuteAction - %d\n", int(action));
    m_actions.push_back(action);
    return true;
}

void ngUiManager::SendToCurrentPage(int32_t value)
{
    crLog_Info("ngUiManager::SendToCurrentPage - %d\n", int(value));
    m_values.push_back(value);
}
