#pragma once
// The network error dialog, least form over the dialog base: made by the network front end's
// start and added to the network error manager's listeners; it claims no error (the base's steps
// never open it), counts the errors raised and resolved and hands each raised one to the network
// UI's current flow page (as severity 3), showing nothing itself.

#include <cstdint>

#include "Network/NG_ErrorManager.h"
#include "NetworkUI/NGUI_ErrorDialog.h"

class mmNetworkFlowHost;

class mmNetworkErrorDialog : public ngUiErrorDialog
{
public:
    static constexpr int32_t kSeverity = 3;

    explicit mmNetworkErrorDialog(mmNetworkFlowHost* host) : m_host(host) {}
    void OnErrorRaised(ngError& error) override;
    void OnErrorResolved(ngError& error) override
    {
        ++m_resolved;
        ngUiErrorDialog::OnErrorResolved(error);
    }
    void Update()
    {
        ++m_updates;
        ngUiErrorDialog::Update();
    }

    bool WantsError(const ngError&) override { return false; }
    bool CanOpen() override { return false; }
    void Open() override {}
    void BeginTransition() override {}
    bool IsTransitionDone() override { return true; }
    void FinishTransition() override {}
    void Close() override {}
    bool IsClosed() override { return true; }
    void OnClosed() override {}
    void Render() override {}

    mmNetworkFlowHost* GetHost() const { return m_host; }
    uint32_t GetRaisedCount() const { return m_raised; }
    uint32_t GetResolvedCount() const { return m_resolved; }
    uint32_t GetUpdateCount() const { return m_updates; }
    ngErrorID GetLastError() const { return m_lastError; }

private:
    mmNetworkFlowHost* m_host;
    uint32_t m_raised = 0;
    uint32_t m_resolved = 0;
    uint32_t m_updates = 0;
    ngErrorID m_lastError = 0;
};
