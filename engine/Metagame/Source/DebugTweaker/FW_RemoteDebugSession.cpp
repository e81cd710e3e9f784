/*
 * Runs the debug tool's connections beside the game. A server thread accepts sockets and parks
 * them in m_pending; the owner's Update picks them up, sends the full state and starts a thread
 * per client. Client threads cut incoming bytes into messages for m_received and send element
 * state on ticks, while the messages are handled back in Update, on the owner's thread. m_lock
 * guards the registry, client list and plugins, and is recursive because its holders call each
 * other. Two queues per client carry ticks and replies, and Stop has to end the threads before
 * anything they use is freed.
 */
#include "DebugTweaker/FW_RemoteDebugSession.h"

#include <algorithm>

#include "SY_EventQueue.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"
#include "Utility/EN_Environment.h"

namespace
{
std::atomic<fwRemoteDebugSession*> s_current{nullptr};

const char kClientQueueName[] = "Remote Debug Client Event Queue";
constexpr int32_t kClientQueueDepth = 8;
constexpr float kAsyncTickSeconds = 0.033333335f;
// Also affects how soon the server thread notices m_stop, as it sleeps this long between checks.
constexpr uint32_t kAcceptIntervalMs = 100;
constexpr uint32_t kReceiveChunk = 4096;

// Pump events: the first value asks for a reply (to the client) or says the client
// ended (1, from the client); the second asks for an update tick.
syQueueEvent MakeEvent(uint64_t first, uint64_t second)
{
    syQueueEvent event = {};
    // Each 64-bit value is split low half first, matching FirstValue and SecondValue; a reply
    // request with a tick is 1, 0, 1, 0.
    event.data[0] = uint32_t(first);
    event.data[1] = uint32_t(first >> 32);
    event.data[2] = uint32_t(second);
    event.data[3] = uint32_t(second >> 32);
    return event;
}

uint64_t FirstValue(const syQueueEvent& event)
{
    return uint64_t(event.data[0]) | (uint64_t(event.data[1]) << 32);
}

uint64_t SecondValue(const syQueueEvent& event)
{
    return uint64_t(event.data[2]) | (uint64_t(event.data[3]) << 32);
}

void DestroyQueue(syEventQueue*& queue)
{
    if (queue)
        syEventQueue_Destroy(queue);
    // Cleared so that a second call does nothing: Stop destroys the queues, and DropClient comes
    // here again for the same client.
    queue = nullptr;
}

void Push(syEventQueue* queue, uint64_t first, uint64_t second)
{
    const syQueueEvent event = MakeEvent(first, second);
    syEventQueue_PushBack(queue, &event);
}
} // namespace

// One tool connection with its thread. Ownership moves from RunServer to m_pending, then to
// m_clients, and ends in DropClient or, for a client still pending, in the session's destructor.
// The thread and queues stay null until OnClientConnected creates them.
struct fwRemoteDebugSession::Client
{
    fwRemoteDebugSession* session = nullptr;
    fwDebugConnection connection;
    syThread* thread = nullptr;
    syEventQueue* toClient = nullptr;
    syEventQueue* fromClient = nullptr;
    bool ended = false; // owner's thread only
};

namespace
{
void DestroyQueues(fwRemoteDebugSession::Client* client)
{
    DestroyQueue(client->toClient);
    DestroyQueue(client->fromClient);
}
} // namespace

// ---------------------------------------------------------------------------

fwRemoteDebugSession* fwRemoteDebugSession_GetCurrent()
{
    return s_current.load();
}

void fwRemoteDebugSession_SetCurrent(fwRemoteDebugSession* session)
{
    s_current.store(session);
}

const utlRTTI& fwRemoteDebugSession::SessionTypeInfo()
{
    static const utlRTTI s_type("fwRemoteDebugSession", &fwDebugNode::TypeInfo());
    return s_type;
}

fwRemoteDebugSession::fwRemoteDebugSession(bool synchronous, uint16_t port)
    : fwDebugNode(crString("root"), NoRegistration{}), m_synchronous(synchronous), m_listener(port)
{
    // The session takes position 0 itself, which keeps id 0 for its own messages and gives the
    // first registered element id 1.
    m_registry.push_back(this);
    m_clients.reserve(16);
}

fwRemoteDebugSession::~fwRemoteDebugSession()
{
    if (m_serverThread)
        Stop();
    DeleteTableViews();
    for (Client* client : m_clients)
        DropClient(client);
    m_clients.clear();
    for (Client* client : m_pending)
        delete client;
    m_pending.clear();
}

const utlRTTI* fwRemoteDebugSession::GetTypeInfo() const
{
    return &SessionTypeInfo();
}

void fwRemoteDebugSession::Start()
{
    if (m_serverThread)
        return;
    m_stop.store(false);
    // The thread's argument is passed as two 32-bit halves, and the entry function gets them
    // joined again: 0x140001000 is passed as 0x40001000 and 1.
    const uint64_t self = reinterpret_cast<uint64_t>(this);
    m_serverThread = syThread_NewDefault(&ServerThreadEntry, uint32_t(self), uint32_t(self >> 32), -1,
                                         "Remote Debug Session (Server)");
}

void fwRemoteDebugSession::Stop()
{
    // Set before the wake-up events: a client that woke first would find the flag clear and go
    // back to waiting.
    m_stop.store(true);
    // Clients of a synchronous session wait for their next event: wake them to leave.
    if (m_synchronous)
    {
        for (Client* client : m_clients)
        {
            if (client->thread && client->toClient)
                Push(client->toClient, 0, 0);
        }
    }
    if (m_serverThread)
    {
        syThread_Destroy(m_serverThread);
        m_serverThread = nullptr;
    }
    for (Client* client : m_clients)
    {
        if (client->thread)
        {
            syThread_Destroy(client->thread);
            client->thread = nullptr;
        }
    }
    // The queues go last because a client thread pushes its end event to fromClient on the way
    // out.
    for (Client* client : m_clients)
        DestroyQueues(client);
}

uint64_t fwRemoteDebugSession::ServerThreadEntry(uint64_t user)
{
    reinterpret_cast<fwRemoteDebugSession*>(user)->RunServer();
    return 0;
}

uint64_t fwRemoteDebugSession::ClientThreadEntry(uint64_t user)
{
    Client* client = reinterpret_cast<Client*>(user);
    client->session->RunClient(client);
    return 0;
}

void fwRemoteDebugSession::RunServer()
{
    Client* candidate = nullptr;
    while (!m_stop.load())
    {
        // A spare client is kept across failed accepts, since Accept needs a stream to fill.
        if (!candidate)
        {
            candidate = new Client;
            candidate->session = this;
        }
        if (m_listener.Accept(candidate->connection.GetStream()))
        {
            candidate->connection.MarkConnected();
            // The owner's Update sends the state: it reads the game's tables.
            std::lock_guard<std::mutex> guard(m_pendingLock);
            m_pending.push_back(candidate);
            candidate = nullptr;
        }
        syThread_Sleep(kAcceptIntervalMs);
    }
    delete candidate;
}

void fwRemoteDebugSession::OnClientConnected(Client* client)
{
    // Held until the client is in m_clients, so an element registered from another thread is
    // either in the registry walked here or announced by RegisterElement afterwards, not missed
    // and not announced twice.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    fwDebugConnection& connection = client->connection;
    fwDebugMessage::Send(connection, 0, fwDebugMessage_Greeting, sizeof(fwDebugMessage_GreetingBytes),
                         fwDebugMessage_GreetingBytes);
    // Elements are announced before the trees and page links that follow. Position 0 is the
    // session itself and is left out.
    for (size_t i = 1; i < m_registry.size(); ++i)
        m_registry[i]->Announce(connection);
    for (fwDebugNode* child : GetChildren())
        child->SendTree(connection);
    for (fwDebugPage* page : GetPages())
        page->SendLinks(connection);
    SendTables(connection);
    for (size_t i = 0; i < m_plugins.size(); ++i)
    {
        std::vector<uint8_t> payload;
        fwVarUInt::Encode(uint32_t(i)).AppendTo(payload);
        payload.insert(payload.end(), m_plugins[i].c_str(), m_plugins[i].c_str() + m_plugins[i].size());
        fwDebugMessage::Send(connection, 0, fwDebugMessage_Plugin, payload);
    }
    fwDebugMessage::Send(connection, 0, fwDebugMessage_StateComplete, 0, nullptr);
    SendState(connection);

    // Both queues must exist before the thread starts, as RunClient uses them without a null
    // check.
    client->toClient = syEventQueue_Create(kClientQueueName, kClientQueueDepth);
    client->fromClient = syEventQueue_Create(kClientQueueName, kClientQueueDepth);
    m_clients.push_back(client);
    const uint64_t user = reinterpret_cast<uint64_t>(client);
    client->thread = syThread_NewDefault(&ClientThreadEntry, uint32_t(user), uint32_t(user >> 32), -1,
                                         "Remote Debug Session (Client)");
}

void fwRemoteDebugSession::RunClient(Client* client)
{
    fwDebugConnection& connection = client->connection;
    float t0 = crTime_GetSeconds();
    std::vector<uint8_t> incoming; // bytes of a frame that has not fully arrived
    uint8_t chunk[kReceiveChunk];
    while (!m_stop.load() && connection.IsConnected())
    {
        bool reply = false;
        bool tick = false;
        if (m_synchronous)
        {
            syQueueEvent event;
            // Blocks until an event arrives, so a synchronous client does one pass per Update. The
            // stop flag is tested again because the event may be the wake-up from Stop.
            syEventQueue_Receive(client->toClient, &event, 1);
            if (m_stop.load())
                break;
            reply = FirstValue(event) != 0;
            tick = SecondValue(event) != 0;
        }
        else
        {
            tick = crTime_GetSeconds() - t0 >= kAsyncTickSeconds;
        }

        // At most 4096 bytes are taken per pass. A frame can reach 4 + 1 + 2 + 16383 = 16390
        // bytes, so the longest needs at least five passes.
        if (connection.HasData())
        {
            const uint32_t got = connection.ReceiveSome(chunk, sizeof(chunk));
            incoming.insert(incoming.end(), chunk, chunk + got);
            size_t start = 0;
            fwDebugMessage message;
            size_t used = 0;
            // Takes each whole frame and leaves the rest. With 10 bytes holding a 6-byte frame and
            // 4 bytes of the next, the first call sets used to 6, the second fails, and the 4
            // bytes stay for a later pass.
            while (message.Parse(incoming.data() + start, incoming.size() - start, &used))
            {
                start += used;
                std::lock_guard<std::mutex> guard(m_receivedLock);
                m_received.push_back(Received{message.GetId(), message.GetType(),
                                              std::vector<uint8_t>(message.GetPayload(),
                                                                   message.GetPayload() + message.GetLength())});
            }
            incoming.erase(incoming.begin(), incoming.begin() + ptrdiff_t(start));
        }

        if (tick)
        {
            // Taken before the send, so the time spent in TickClient counts towards the next
            // interval.
            t0 = crTime_GetSeconds();
            TickClient(connection);
        }
        // Replies only after the tick, so a waiting Update goes on with this client's state
        // already sent.
        if (reply)
            Push(client->fromClient, 0, 0);
        syThread_Yield();
    }
    // A frame cut short by the end of the connection is dropped.
    Push(client->fromClient, 1, 0);
    // Sends from other threads do nothing from here on, until Update sees the end event and drops
    // the client.
    connection.Close();
}

void fwRemoteDebugSession::TickClient(fwDebugConnection& connection)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (size_t position = 0; position < m_registry.size(); ++position)
    {
        fwDebugElement* element = m_registry[position];
        // ShouldUpdate is asked last, so it isn't called for an element that still waits to be
        // enabled.
        if ((!element->NeedsEnabling() || element->IsEnabled()) && element->ShouldUpdate())
            element->SendState(connection);
    }
}

void fwRemoteDebugSession::Update(bool wait, bool tick)
{
    std::vector<Client*> arrived;
    {
        std::lock_guard<std::mutex> guard(m_pendingLock);
        arrived.swap(m_pending);
    }
    for (Client* client : arrived)
        OnClientConnected(client);

    // Only this thread changes the client list, so it walks it unlocked.
    for (Client* client : m_clients)
    {
        if (!client->fromClient)
            continue;
        if (m_synchronous)
            Push(client->toClient, wait ? 1 : 0, tick ? 1 : 0);
        syQueueEvent event;
        // Waits without holding m_lock, which the client thread needs in TickClient before it can
        // reply. A client that has ended answers with its end event, so the wait still returns.
        const int32_t got = (m_synchronous && wait) ? syEventQueue_Receive(client->fromClient, &event, 1)
                                                    : syEventQueue_TryReceive(client->fromClient, &event, 1);
        if (got > 0 && FirstValue(event) == 1)
            client->ended = true;
    }
    std::vector<Client*> ended;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Keeps the order of the live clients: with B ended, A B C becomes A C B and B is cut off.
        // Ended clients leave the list under the lock, so a broadcast from another thread can't
        // reach one that is being deleted.
        auto keep = std::stable_partition(m_clients.begin(), m_clients.end(), [](Client* c) { return !c->ended; });
        ended.assign(keep, m_clients.end());
        m_clients.erase(keep, m_clients.end());
    }
    for (Client* client : ended)
        DropClient(client);

    std::vector<Received> received;
    {
        std::lock_guard<std::mutex> guard(m_receivedLock);
        // Handled in arrival order after the drops, so the last messages of a client that has just
        // left still count. The swap lets client threads go on adding meanwhile.
        received.swap(m_received);
    }
    for (const Received& message : received)
        HandleMessage(message.id, message.type, uint32_t(message.payload.size()), message.payload.data());
}

void fwRemoteDebugSession::DropClient(Client* client)
{
    if (client->thread)
    {
        if (m_synchronous && client->toClient)
            Push(client->toClient, 0, 0);
        // The client and its queues are freed below, so the thread must have ended when this
        // returns.
        syThread_Destroy(client->thread);
    }
    DestroyQueues(client);
    {
        // Streams that wrote straight to this connection forget it.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        for (fwDebugElement* element : m_registry)
        {
            if (element->GetKind() == fwDebugKind_TextStream)
                static_cast<fwDebugTextStream*>(element)->DetachConnection(&client->connection);
        }
    }
    delete client;
}

uint32_t fwRemoteDebugSession::GetClientCount()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return uint32_t(m_clients.size());
}

void fwRemoteDebugSession::HandleMessage(uint32_t id, uint8_t type, uint32_t length, const uint8_t* payload)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (id != 0)
    {
        if (id < m_registry.size())
            m_registry[id]->HandleMessage(type, length, payload);
        return;
    }
    switch (type)
    {
    case fwDebugMessage_Enable:
    {
        if (length == 0)
            return; // no element id to read
        // The id is itself variable-length: the payload AC 02 names element 300.
        fwDebugElement* element = FindElement(fwVarUInt::CopyFrom(payload, length).Decode());
        if (!element)
            return;
        element->SetEnabled(true);
        // The enabled flag belongs to the element and not to one client, so all of them get the
        // state at once, without waiting for a tick.
        for (Client* client : m_clients)
            element->SendState(client->connection);
        return;
    }
    case fwDebugMessage_Disable:
    {
        if (length == 0)
            return;
        const uint32_t position = fwVarUInt::CopyFrom(payload, length).Decode();
        if (position < m_registry.size())
            m_registry[position]->SetEnabled(false);
        return;
    }
    case fwDebugMessage_SaveTables:
        SaveTables();
        return;
    default:
        return;
    }
}

void fwRemoteDebugSession::RegisterElement(fwDebugElement* element)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    element->SetId(uint32_t(m_registry.size()));
    m_registry.push_back(element);
    element->SetRegistered(true);
    for (Client* client : m_clients)
        element->Announce(client->connection);
}

void fwRemoteDebugSession::UnregisterElement(fwDebugElement* element)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const auto found = std::find(m_registry.begin(), m_registry.end(), element);
    if (found != m_registry.end())
        m_registry.erase(found);
    element->SetRegistered(false);
}

fwDebugElement* fwRemoteDebugSession::FindElement(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (fwDebugElement* element : m_registry)
    {
        if (element->GetId() == id)
            return element;
    }
    return nullptr;
}

uint32_t fwRemoteDebugSession::GetElementCount()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return uint32_t(m_registry.size());
}

void fwRemoteDebugSession::RegisterPlugin(const crString& name)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // A name is registered once; a repeat sends nothing and keeps its first index.
    if (FindPlugin(name) >= 0)
        return;
    m_plugins.push_back(name);
    std::vector<uint8_t> payload;
    // The index is the position just filled, the same number OnClientConnected sends to later
    // clients: 2 for the third plugin.
    fwVarUInt::Encode(uint32_t(m_plugins.size() - 1)).AppendTo(payload);
    payload.insert(payload.end(), name.c_str(), name.c_str() + name.size());
    for (Client* client : m_clients)
        fwDebugMessage::Send(client->connection, 0, fwDebugMessage_Plugin, payload);
}

int32_t fwRemoteDebugSession::FindPlugin(const crString& name)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (size_t i = 0; i < m_plugins.size(); ++i)
    {
        if (m_plugins[i] == name)
            return int32_t(i);
    }
    return -1;
}

void fwRemoteDebugSession::BroadcastNodeTree(fwDebugNode* node)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (Client* client : m_clients)
        node->SendTree(client->connection);
}

void fwRemoteDebugSession::BroadcastPageLinks(fwDebugPage* page)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (Client* client : m_clients)
        page->SendLinks(client->connection);
}

void fwRemoteDebugSession::BroadcastLink(fwDebugPage* page, const std::vector<uint8_t>& linkPayload)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The link payload opens with the element's id. The element's state goes ahead of the link;
    // when no element has that id, the link is sent alone.
    const uint32_t elementId = fwVarUInt::CopyFrom(linkPayload.data(), linkPayload.size()).Decode();
    for (Client* client : m_clients)
    {
        if (fwDebugElement* element = FindElement(elementId))
            element->SendState(client->connection);
        fwDebugMessage::Send(client->connection, page->GetId(), 0, linkPayload);
    }
}

void fwRemoteDebugSession::BroadcastMessage(const fwDebugMessage& message)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (Client* client : m_clients)
        message.Send(client->connection);
}

// ---------------------------------------------------------------------------
// The game's handle

fwRemoteDebugSession* fwRemoteDebug_Create(bool synchronous, uint16_t port)
{
    if (enEnvironment_IsRetail())
    {
        crLog_Info("fwRemoteDebug_Create - no remote debugging in retail runs\n");
        return nullptr;
    }
    if (fwRemoteDebugSession_GetCurrent())
    {
        crLog_Warning("fwRemoteDebug_Create - a remote debug session exists already\n");
        return nullptr;
    }
    fwRemoteDebugSession* session = new fwRemoteDebugSession(synchronous, port);
    if (!session)
        return nullptr;
    fwRemoteDebugSession_SetCurrent(session);
    session->Start();
    return session;
}

void fwRemoteDebug_Update()
{
    // A synchronous session waits for each client's reply and ticks it on every call. An
    // asynchronous one makes no use of either value, as its clients keep their own time.
    if (fwRemoteDebugSession* session = fwRemoteDebugSession_GetCurrent())
        session->Update(session->IsSynchronous(), true);
}

void fwRemoteDebug_Destroy()
{
    fwRemoteDebugSession* session = fwRemoteDebugSession_GetCurrent();
    if (!session)
        return;
    session->Stop();
    delete session;
    fwRemoteDebugSession_SetCurrent(nullptr);
}
