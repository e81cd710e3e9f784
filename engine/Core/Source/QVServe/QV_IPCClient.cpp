#include "QVServe/QV_IPCClient.h"

#include "Network/NET_DebugSocket.h"
#include "SY_Mutex.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

#include <cstring>

namespace
{
constexpr uint32_t kReadyPollMs = 50;
// The waiting message is repeated after this many further failures.
constexpr uint32_t kReadyReportInterval = 101;

bool IsShuttingDown()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    return environment && environment->IsShuttingDown();
}

// Holds the client's mutex for one exchange.
class qvExchange
{
public:
    explicit qvExchange(syMutex* mutex) : m_mutex(mutex) { syMutex_Lock(m_mutex); }
    ~qvExchange() { syMutex_Unlock(m_mutex); }
    qvExchange(const qvExchange&) = delete;
    qvExchange& operator=(const qvExchange&) = delete;

private:
    syMutex* m_mutex;
};
} // namespace

qvIPCClient::qvIPCClient(const char* address, int32_t attempts, bool blocking, uint16_t port)
    : m_client(nullptr), m_forwarding(0), m_mutex(syMutex_Create())
{
    m_client = netDebugClient_Create(address, port, attempts, blocking);
    if (!netDebugClient_IsConnected(m_client))
    {
        crLog_Error("Couldn't connect to QVServe. Make sure it's running.");
        return;
    }
    qvExchange exchange(m_mutex);
    const uint32_t timeout = m_client->receiveTimeoutMs;
    if (timeout == 0 || timeout > netDebugClient_HelloTimeoutMs)
        netDebugClient_SetReceiveTimeout(m_client, netDebugClient_HelloTimeoutMs);
    if (BeginCommand(qvCommand_Hello))
        netDebugClient_SendByte(m_client, 1);
    netDebugClient_SetReceiveTimeout(m_client, timeout);
}

qvIPCClient::~qvIPCClient()
{
    // No line is forwarded from here on.
    m_forwarding.store(1);
    syMutex_Lock(m_mutex);
    netDebugClient_Destroy(m_client);
    m_client = nullptr;
    syMutex_Unlock(m_mutex);
    syMutex_Destroy(m_mutex);
}

bool qvIPCClient::IsConnected() const
{
    return netDebugClient_IsConnected(m_client);
}

bool qvIPCClient::BeginCommand(uint8_t command)
{
    return netDebugClient_IsConnected(m_client) && netDebugClient_BeginCommand(m_client, command);
}

bool qvIPCClient::SendText(const char* text)
{
    return netDebugClient_SendText(m_client, text);
}

void qvIPCClient::SendLogLine(int32_t severity, const char* message, const char* file, int32_t line)
{
    int32_t idle = 0;
    if (!m_forwarding.compare_exchange_strong(idle, 1))
        return;
    if (syMutex_TryLock(m_mutex))
    {
        if (BeginCommand(qvCommand_LogLine))
        {
            netDebugClient_SendByte(m_client, static_cast<uint8_t>(severity)) && SendText(message) && SendText(file) &&
                netDebugClient_SendWord(m_client, static_cast<uint32_t>(line));
        }
        syMutex_Unlock(m_mutex);
    }
    m_forwarding.store(0);
}

void qvIPCClient::RequestBuild(const char* name, const char* target, bool flag)
{
    qvExchange exchange(m_mutex);
    if (BeginCommand(qvCommand_Build))
    {
        netDebugClient_SendWord(m_client, 0) && SendText(name) && SendText(target) &&
            netDebugClient_SendWord(m_client, flag ? 1u : 0u);
    }
}

void qvIPCClient::SendEvent(const char* platform, const char* event)
{
    qvExchange exchange(m_mutex);
    if (BeginCommand(qvCommand_Event))
        SendText(platform) && SendText(event);
}

bool qvIPCClient::IsReady()
{
    qvExchange exchange(m_mutex);
    uint8_t ready = 0;
    return BeginCommand(qvCommand_Ready) && netDebugClient_ReceiveByte(m_client, &ready) && ready == 1;
}

bool qvIPCClient::WaitUntilReady()
{
    uint32_t failures = 0;
    for (;;)
    {
        if (IsReady())
            return true;
        if (!IsConnected() || IsShuttingDown())
            return false;
        if (failures % kReadyReportInterval == 0)
            crLog_Info("Waiting for QVServe to become ready.");
        ++failures;
        syThread_Sleep(kReadyPollMs);
    }
}

bool qvIPCClient::SerialiseTOC(const char* projectName, const char* platform)
{
    qvExchange exchange(m_mutex);
    uint8_t done = 0;
    return BeginCommand(qvCommand_SerialiseTOC) && SendText(projectName) && SendText(platform) &&
           netDebugClient_ReceiveByte(m_client, &done) && done == 1;
}

void qvIPCClient::SetTimeout(uint32_t timeoutMs)
{
    qvExchange exchange(m_mutex);
    netDebugClient_SetReceiveTimeout(m_client, timeoutMs);
}

qvIPCClient* qvIPCClient_Create(const char* address, int32_t attempts, bool blocking, uint16_t port)
{
    // Every log message goes to the asset server while a client is connected.
    crLog_SetForwardHook(qvIPCClient_ForwardLogLine);
    return qvIPCClient::CreateInstance(address, attempts, blocking, port);
}

void qvIPCClient_Delete()
{
    qvIPCClient::DestroyInstance();
}

qvIPCClient* qvIPCClient_GetInstance()
{
    return qvIPCClient::GetInstance();
}

void qvIPCClient_ForwardLogLine(int32_t level, const char* message, const char* file, int32_t line)
{
    qvIPCClient* client = qvIPCClient::GetInstance();
    if (!client)
        return;
    const int32_t severity = level <= crLog_LevelError ? qvSeverity_Error
                             : level == crLog_LevelWarning ? qvSeverity_Warning
                                                           : qvSeverity_Info;
    client->SendLogLine(severity, message ? message : "", file ? file : "", line);
}
