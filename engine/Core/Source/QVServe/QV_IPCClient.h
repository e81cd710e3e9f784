#pragma once
// The asset server's command client: forwards log lines, asks for builds, sends
// events and asks the server to regenerate the table of contents. Every exchange
// sends a one-byte command; only when the server echoes it do the arguments and
// the reply follow. One mutex guards each exchange.

#include "Utility/CR_Singleton.h"

#include <atomic>
#include <cstdint>

struct netDebugClient;
struct syMutex;

constexpr uint16_t qvIPCClient_DefaultPort = 5002;

// Commands of the command connection.
enum : uint8_t
{
    qvCommand_Hello = 1,
    qvCommand_Build = 3,
    qvCommand_Event = 4,
    qvCommand_LogLine = 5,
    qvCommand_Ready = 22,
    qvCommand_SerialiseTOC = 23,
};

// Severities of forwarded log lines.
enum : uint8_t
{
    qvSeverity_Error = 0, // fatal or error
    qvSeverity_Warning = 1,
    qvSeverity_Info = 2,
};

class qvIPCClient : public crSingleton<qvIPCClient>
{
public:
    // Connects to address on the command port with the given number of attempts; on
    // success sends the hello, otherwise logs the error and stays unconnected.
    qvIPCClient(const char* address, int32_t attempts, bool blocking, uint16_t port = qvIPCClient_DefaultPort);
    ~qvIPCClient() override;

    bool IsConnected() const;

    // Forwards one log line. Returns at once while another line is being forwarded or
    // while the connection is busy with another exchange, so it can never recurse or
    // wait on a thread that is itself waiting for the log.
    void SendLogLine(int32_t severity, const char* message, const char* file, int32_t line);
    // Asks for a build of name for target; flag is sent as 1 or 0.
    void RequestBuild(const char* name, const char* target, bool flag);
    void SendEvent(const char* platform, const char* event);
    // One ready query; false when not ready or not connected.
    bool IsReady();
    // Repeats the ready query every 50 ms until the server is ready. False when the
    // connection is missing or lost, or the run is ending.
    bool WaitUntilReady();
    // Asks the server to regenerate the table of contents; true when it reports done.
    bool SerialiseTOC(const char* projectName, const char* platform);

    // Longest an exchange waits for the server without progress (0: no limit).
    void SetTimeout(uint32_t timeoutMs);

private:
    // With the mutex held: sends the command and checks the echo.
    bool BeginCommand(uint8_t command);
    bool SendText(const char* text);

    netDebugClient* m_client;
    std::atomic<int32_t> m_forwarding;
    syMutex* m_mutex;
};

// The process-wide client (made by the engine main with "serve").
qvIPCClient* qvIPCClient_Create(const char* address, int32_t attempts, bool blocking,
                                uint16_t port = qvIPCClient_DefaultPort);
void qvIPCClient_Delete();
qvIPCClient* qvIPCClient_GetInstance();
// Forwards a log message of the given log level to the process-wide client, when
// there is one: levels 0 and 1 become severity 0, level 2 severity 1, level 3 severity 2.
void qvIPCClient_ForwardLogLine(int32_t level, const char* message, const char* file, int32_t line);
