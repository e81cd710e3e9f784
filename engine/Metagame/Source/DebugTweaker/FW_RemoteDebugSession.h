#pragma once
// The game's side of the remote debug tool: a TCP server whose root node tops the
// element tree. Every tool that connects gets the complete current state and then a
// thread of its own that reads its messages and runs its update ticks.
//
// Messages from tools are queued by the client threads and applied by Update on the
// owner's thread, so that handlers (table writes among them) never run beside the
// game. Update must therefore be called every frame in both modes; in a synchronous
// session it also waits for each client's pass, so ticks happen at a fixed point.
//
// The session listens on the debug listen host (loop-back unless set otherwise) and
// never in retail runs. Nothing in the engine creates one: the game does, through
// fwRemoteDebug_Create / _Update / _Destroy.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "DebugTweaker/FW_DebugElement.h"
#include "String/CR_String.h"

struct syThread;
struct syEventQueue;
class fwDebugTableView;

constexpr uint16_t fwRemoteDebug_DefaultPort = 2345;

class fwRemoteDebugSessionBase
{
public:
    virtual ~fwRemoteDebugSessionBase() = default;
};

class fwRemoteDebugSession : public fwRemoteDebugSessionBase, public fwDebugNode
{
public:
    explicit fwRemoteDebugSession(bool synchronous, uint16_t port = fwRemoteDebug_DefaultPort);
    ~fwRemoteDebugSession() override;

    const utlRTTI* GetTypeInfo() const override;
    static const utlRTTI& SessionTypeInfo();

    void Start();
    void Stop();
    // Takes in tools that connected (sending them the state), pumps the clients, drops
    // the ones that ended and applies the messages they sent.
    void Update(bool wait, bool tick);

    void RegisterElement(fwDebugElement* element);
    void UnregisterElement(fwDebugElement* element);
    fwDebugElement* FindElement(uint32_t id);
    uint32_t GetElementCount();

    void RegisterPlugin(const crString& name);
    int32_t FindPlugin(const crString& name);

    fwDebugTableView* AddTableView(const crString& name);

    void BroadcastNodeTree(fwDebugNode* node);
    void BroadcastPageLinks(fwDebugPage* page);
    void BroadcastLink(fwDebugPage* page, const std::vector<uint8_t>& linkPayload);
    void BroadcastMessage(const fwDebugMessage& message);

    // A message from a tool, on the owner's thread.
    using fwDebugNode::HandleMessage;
    void HandleMessage(uint32_t id, uint8_t type, uint32_t length, const uint8_t* payload);

    bool IsSynchronous() const { return m_synchronous; }
    bool IsListening() const { return m_listener.IsListening(); }
    // The port the session listens on (useful after asking for port 0).
    uint16_t GetPort() const { return m_listener.IsListening() ? m_listener.GetPort() : 0; }
    // Tools taken in and not yet dropped.
    uint32_t GetClientCount();

    struct Client;

private:
    struct Received
    {
        uint32_t id;
        uint8_t type;
        std::vector<uint8_t> payload;
    };

    static uint64_t ServerThreadEntry(uint64_t user);
    static uint64_t ClientThreadEntry(uint64_t user);
    void RunServer();
    void RunClient(Client* client);
    void OnClientConnected(Client* client);
    void TickClient(fwDebugConnection& connection);
    // Table views: each view's fields and records, in order.
    void SendTables(fwDebugConnection& connection);
    void DeleteTableViews();
    // Writes the first and the state database's tables back to their source files.
    void SaveTables();
    void DropClient(Client* client);

    std::recursive_mutex m_lock;             // the lists below
    std::vector<Client*> m_clients;          // connection, thread and queue pair of each tool, in order
    std::vector<fwDebugElement*> m_registry; // in order of registration; the root first
    std::vector<fwDebugTableView*> m_tableViews;
    std::vector<crString> m_plugins;
    std::atomic<bool> m_stop{false};
    syThread* m_serverThread = nullptr;
    bool m_synchronous;
    netDebugListener m_listener;

    std::mutex m_pendingLock;                // tools accepted, not yet taken in
    std::vector<Client*> m_pending;
    std::mutex m_receivedLock;               // messages read, not yet applied
    std::vector<Received> m_received;
};

// The session elements register with; null when none.
fwRemoteDebugSession* fwRemoteDebugSession_GetCurrent();
void fwRemoteDebugSession_SetCurrent(fwRemoteDebugSession* session);

// The game's handle on the session. Create makes, publishes and starts one unless this
// is a retail run or one exists (null then); Update pumps it once a frame; Destroy stops
// and deletes it.
fwRemoteDebugSession* fwRemoteDebug_Create(bool synchronous, uint16_t port = fwRemoteDebug_DefaultPort);
void fwRemoteDebug_Update();
void fwRemoteDebug_Destroy();
