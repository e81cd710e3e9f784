#pragma once
// The network error dialog, least form: made by the network front end's start and added to the
// network error manager's listeners; it counts the errors raised and resolved and hands each
// raised one to the network UI's current flow page (as severity 3), showing nothing itself.

#include <cstdint>

#include "Network/NG_ErrorManager.h"

class mmNetworkFlowHost;

class mmNetworkErrorDialog : public ngErrorListener
{
public:
    static constexpr int32_t kSeverity = 3;

    explicit mmNetworkErrorDialog(mmNetworkFlowHost* host) : m_host(host) {}
    void OnErrorRaised(ngError& error) override;
    void OnErrorResolved(ngError&) override { ++m_resolved; }
    void Update() { ++m_updates; }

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
