/*
 * Carries a development connection over stream sockets, in three layers. A session listens and
 * hands out accepted sockets; a socket sends and receives raw bytes, with loops that move a whole
 * block or fail; a client connects with retries and adds bytes, words, texts and echoed commands
 * on top of those loops. The layers share the socket's connected flag: a failed or timed-out
 * transfer clears it, and later client calls then return false without touching the network. The
 * socket itself stays open until its owner destroys it.
 */
#include "Network/NET_DebugSocket.h"

#include "Network/NET_Startup.h"
#include "RUDP_Startup.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
// Waits are cut into slices so that a run that is ending is noticed.
constexpr uint32_t kWaitSliceMs = 100;
constexpr size_t kStagingSize = 4096;
constexpr size_t kTextPiece = 1024;

bool IsShuttingDown()
{
    // Without an environment the run counts as not ending, so sockets also work before one exists.
    const enEnvironment* environment = enEnvironment_GetInstance();
    return environment && environment->IsShuttingDown();
}

void Console(const char* format, ...) CR_LOG_PRINTF(1, 2);
void Console(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    // Flushed at once, so that progress shows during the long waits between attempts even when the
    // output is piped.
    std::fflush(stdout);
}

// The notes of each attempt that failed but leaves more: on the console of a traced run only, so
// that a connection that cannot be made says so in the one line of its last attempt.
bool ShowsAttempts()
{
    return enEnvironment_HasOption("trace");
}

void MarkDisconnected(netDebugSocket* socket)
{
    // Only the flag changes. A transfer that stopped midway leaves the peers disagreeing about
    // where the next message starts, so the connection isn't used again.
    socket->connected = false;
}

// Waits until the socket is ready for the condition. 1 ready, 0 timed out or the run
// is ending, -1 error. timeoutMs 0 waits as long as needed.
int WaitFor(netDebugSocket* socket, uint32_t condition, uint32_t timeoutMs)
{
    const uint32_t start = rudp_time_get();
    for (;;)
    {
        if (IsShuttingDown())
            return 0;
        uint32_t slice = kWaitSliceMs;
        if (timeoutMs)
        {
            // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
            const uint32_t elapsed = rudp_time_get() - start;
            if (elapsed >= timeoutMs)
                return 0;
            // The last slice is cut to the time left: a limit of 250 ms waits at most 100, 100 and
            // 50.
            if (timeoutMs - elapsed < slice)
                slice = timeoutMs - elapsed;
        }
        // The wait call reports its result through flags, so the condition is set afresh for each
        // slice.
        uint32_t flags = condition;
        if (rudp_socket_wait(socket->socket, &flags, slice) < 0)
            return -1;
        if (flags & condition)
            return 1;
    }
}

bool IsLoopbackHost(uint32_t host)
{
    // The host is in network byte order: its first byte is the first number of the address.
    uint8_t bytes[4];
    std::memcpy(bytes, &host, sizeof(bytes));
    return bytes[0] == 127;
}
} // namespace

// ---------------------------------------------------------------------------
// Session

netDebugSession* netDebugSession_Create(uint16_t port)
{
    if (!net_IsStarted())
    {
        crLog_Info("WARNING: Debug sockets are unavailable, no remote debugging or update possible. Is your network cable connected?");
        return nullptr;
    }
    if (net_GetRetailFlag())
    {
        crLog_Info("Debug sockets are off in retail runs.");
        return nullptr;
    }

    rudpAddress address = {};
    const char* host = net_GetDebugListenHost();
    if (rudp_address_set_host(&address, host) < 0)
    {
        crLog_Error("netDebugSession_Create - can't resolve listen host '%s'\n", host);
        return nullptr;
    }
    address.port = port;
    const rudpSocket socket = rudp_socket_create(RUDP_SOCKET_STREAM, &address);
    if (socket == RUDP_SOCKET_NULL)
    {
        crLog_Error("netDebugSession_Create - can't listen on %s:%d (error %d)\n", host, static_cast<int>(port), errno);
        return nullptr;
    }
    netDebugSession* session = new netDebugSession;
    if (!session)
    {
        // Nothing owns the socket yet when the session can't be allocated, so it has to be closed
        // here.
        rudp_socket_destroy(socket);
        return nullptr;
    }
    session->socket = socket;
    return session;
}

netDebugSocket* netDebugSession_Accept(netDebugSession* session)
{
    if (!session)
        return nullptr;
    const rudpSocket socket = rudp_socket_accept(session->socket, nullptr);
    if (socket == RUDP_SOCKET_NULL)
        return nullptr;
    netDebugSocket* result = new netDebugSocket;
    if (!result)
    {
        rudp_socket_destroy(socket);
        return nullptr;
    }
    result->socket = socket;
    result->connected = true;
    return result;
}

void netDebugSession_Destroy(netDebugSession* session)
{
    if (!session)
        return;
    rudp_socket_destroy(session->socket);
    delete session;
}

// Asks the socket for its real port, which matters when the session was created with port 0 and
// the system chose one. 0 means no session or no answer.
uint16_t netDebugSession_GetPort(const netDebugSession* session)
{
    if (!session)
        return 0;
    rudpAddress address = {};
    if (rudp_socket_get_local_address(session->socket, &address) < 0)
        return 0;
    return address.port;
}

// ---------------------------------------------------------------------------
// Socket

netDebugSocket* netDebugSocket_Connect(const char* host, uint16_t port)
{
    rudpAddress address = {};
    if (!host || rudp_address_set_host(&address, host) < 0)
        return nullptr;
    address.port = port;
    const rudpSocket socket = rudp_socket_create(RUDP_SOCKET_STREAM, nullptr);
    if (socket == RUDP_SOCKET_NULL)
        return nullptr;
    if (rudp_socket_connect(socket, &address) < 0)
    {
        rudp_socket_destroy(socket);
        return nullptr;
    }
    netDebugSocket* result = new netDebugSocket;
    if (!result)
    {
        rudp_socket_destroy(socket);
        return nullptr;
    }
    result->socket = socket;
    result->connected = true;
    return result;
}

void netDebugSocket_SetNoDelay(netDebugSocket* socket, bool on)
{
    if (socket)
        rudp_socket_set_option(socket->socket, RUDP_SOCKOPT_NODELAY, on ? 1 : 0);
}

void netDebugSocket_SetBlocking(netDebugSocket* socket, bool on)
{
    if (socket)
        rudp_socket_set_option(socket->socket, RUDP_SOCKOPT_NONBLOCK, on ? 0 : 1);
}

// May send fewer bytes than asked. SendAll takes a result of 0 as "no room now" and waits; a
// negative result has already marked the socket as disconnected.
int netDebugSocket_Send(netDebugSocket* socket, const void* data, size_t length)
{
    if (!socket)
        return -1;
    rudpBuffer buffer = {const_cast<void*>(data), length};
    const int result = rudp_socket_send(socket->socket, nullptr, &buffer, 1);
    if (result < 0)
    {
        crLog_Info("rudp_socket_send returned error '%d'\n", errno);
        MarkDisconnected(socket);
    }
    return result;
}

int netDebugSocket_Receive(netDebugSocket* socket, void* buffer, size_t length)
{
    if (!socket)
        return -1;
    rudpBuffer piece = {buffer, length};
    const int result = rudp_socket_receive(socket->socket, nullptr, &piece, 1);
    if (result < 0)
        MarkDisconnected(socket);
    return result;
}

// Sends first and waits only when nothing was accepted. The timeout covers each stall, not the
// whole block: with a limit of 500 ms, a peer that takes some bytes every 400 ms can keep the call
// going much longer. False may come after part of the data has gone out.
bool netDebugSocket_SendAll(netDebugSocket* socket, const void* data, size_t length, uint32_t timeoutMs)
{
    if (!socket || !socket->connected)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (length > 0)
    {
        const int sent = netDebugSocket_Send(socket, bytes, length);
        if (sent < 0)
            return false;
        if (sent > 0)
        {
            bytes += sent;
            length -= static_cast<size_t>(sent);
            continue;
        }
        const int ready = WaitFor(socket, RUDP_SOCKET_WAIT_SEND, timeoutMs);
        if (ready <= 0)
        {
            // WaitFor answers 0 both for a timeout and for a run that is ending; only the first
            // deserves a warning.
            if (ready == 0 && !IsShuttingDown())
                crLog_Warning("netDebugSocket - send timed out after %u ms; connection dropped\n", timeoutMs);
            MarkDisconnected(socket);
            return false;
        }
    }
    return true;
}

// Fills the whole buffer or fails. As in SendAll, the timeout starts anew with each wait, and on
// failure the buffer may hold part of the data.
bool netDebugSocket_ReceiveAll(netDebugSocket* socket, void* buffer, size_t length, uint32_t timeoutMs)
{
    if (!socket || !socket->connected)
        return false;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    while (length > 0)
    {
        // Wait first, so that a blocking socket never blocks past the timeout.
        const int ready = WaitFor(socket, RUDP_SOCKET_WAIT_RECEIVE, timeoutMs);
        if (ready <= 0)
        {
            if (ready == 0 && !IsShuttingDown())
                crLog_Warning("netDebugSocket - no data from the peer for %u ms; connection dropped\n", timeoutMs);
            MarkDisconnected(socket);
            return false;
        }
        const int got = netDebugSocket_Receive(socket, bytes, length);
        if (got < 0)
            return false;
        bytes += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

bool netDebugSocket_HasData(netDebugSocket* socket)
{
    return socket && rudp_socket_readable(socket->socket) > 0;
}

// Also asks the system about the socket, so it can notice a broken connection before a transfer
// does; it doesn't clear the connected flag.
bool netDebugSocket_IsAlive(netDebugSocket* socket)
{
    return socket && socket->connected && rudp_socket_readable(socket->socket) >= 0;
}

void netDebugSocket_Destroy(netDebugSocket* socket)
{
    if (!socket)
        return;
    rudp_socket_destroy(socket->socket);
    delete socket;
}

// ---------------------------------------------------------------------------
// Client

netDebugClient* netDebugClient_Create(const char* host, uint16_t port, int32_t attempts, bool blocking)
{
    netDebugClient* client = new netDebugClient;
    if (!client)
        return nullptr;
    client->socket = nullptr;
    client->receiveTimeoutMs = netDebugClient_DefaultTimeoutMs;

    const char* shownHost = host ? host : "(null)";
    if (net_GetRetailFlag())
    {
        Console("netDebugClient_Create: development connections are off in retail runs (%s:%d).\n", shownHost,
                static_cast<int>(port));
        return client;
    }
    if (!host || !host[0])
    {
        Console("netDebugClient_Create failed irrevocably connecting to %s:%d.\n", shownHost, static_cast<int>(port));
        return client;
    }

    // A loop-back peer needs no network; for others each wait for the network
    // uses up an attempt, so that a machine without one does not wait forever.
    rudpAddress address = {};
    // A host that doesn't resolve counts as needing the network, since the network may be what is
    // lacking.
    const bool needsNetwork = rudp_address_set_host(&address, host) < 0 || !IsLoopbackHost(address.host);

    while (attempts > 0 && !IsShuttingDown())
    {
        if (needsNetwork)
        {
            const int available = rudp_network_available();
            if (available != 0)
            {
                if (ShowsAttempts())
                    Console("rudp_network_available returned 0x%08x. Waiting for network to become available.\n",
                            static_cast<unsigned>(available));
                // With three attempts and no network, this sleeps twice and then prints the final
                // failure instead of sleeping a third time.
                --attempts;
                if (attempts > 0)
                    syThread_Sleep(netDebugClient_RetryIntervalMs);
                else
                    Console("netDebugClient_Create failed irrevocably connecting to %s:%d.\n", host, static_cast<int>(port));
                continue;
            }
        }

        // The host is resolved again for each attempt, so a name that failed at first can still
        // succeed later.
        client->socket = netDebugSocket_Connect(host, port);
        if (client->socket)
            break;
        // The last attempt reports on any run and returns without a sleep, as no retry follows.
        if (attempts == 1)
        {
            Console("netDebugClient_Create failed irrevocably connecting to %s:%d.\n", host, static_cast<int>(port));
        }
        else
        {
            if (ShowsAttempts())
                Console("netDebugClient_Create failed connecting to %s:%d. Retrying.\n", host, static_cast<int>(port));
            syThread_Sleep(netDebugClient_RetryIntervalMs);
        }
        --attempts;
    }

    if (client->socket)
    {
        netDebugSocket_SetNoDelay(client->socket, true);
        if (blocking)
            netDebugSocket_SetBlocking(client->socket, true);
        // Stores the same limit again, for the sake of the socket options that the call sets; they
        // couldn't be set before there was a socket.
        netDebugClient_SetReceiveTimeout(client, client->receiveTimeoutMs);
    }
    return client;
}

void netDebugClient_Destroy(netDebugClient* client)
{
    if (!client)
        return;
    // The client owns its socket; a null one, from a failed connect, is accepted.
    netDebugSocket_Destroy(client->socket);
    delete client;
}

bool netDebugClient_IsConnected(const netDebugClient* client)
{
    return client && client->socket && client->socket->connected;
}

bool netDebugClient_HasData(netDebugClient* client)
{
    return client && netDebugSocket_HasData(client->socket);
}

void netDebugClient_SetReceiveTimeout(netDebugClient* client, uint32_t timeoutMs)
{
    if (!client)
        return;
    client->receiveTimeoutMs = timeoutMs;
    // A blocking socket also gets the limit, so that no single call outlasts it.
    if (client->socket)
    {
        // The option takes a signed int, so a limit above 0x7FFFFFFF is clamped rather than turned
        // negative.
        const int value = timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(timeoutMs);
        rudp_socket_set_option(client->socket->socket, RUDP_SOCKOPT_RCVTIMEO, value);
        rudp_socket_set_option(client->socket->socket, RUDP_SOCKOPT_SNDTIMEO, value);
    }
}

bool netDebugClient_Send(netDebugClient* client, const void* data, size_t length)
{
    if (!netDebugClient_IsConnected(client))
        return false;
    // The receive timeout also limits sends; a client has just one limit.
    return netDebugSocket_SendAll(client->socket, data, length, client->receiveTimeoutMs);
}

// Sends through a copy on the stack, one piece at a time: 10000 bytes go out as 4096, 4096 and
// 1808. A failure midway leaves the earlier pieces sent.
bool netDebugClient_SendBuffered(netDebugClient* client, const void* data, size_t length)
{
    if (!netDebugClient_IsConnected(client))
        return false;
    uint8_t staging[kStagingSize];
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (length > 0)
    {
        const size_t piece = length < kStagingSize ? length : kStagingSize;
        std::memcpy(staging, bytes, piece);
        if (!netDebugSocket_SendAll(client->socket, staging, piece, client->receiveTimeoutMs))
            return false;
        bytes += piece;
        length -= piece;
    }
    return true;
}

bool netDebugClient_SendWord(netDebugClient* client, uint32_t value)
{
    // Lowest byte first, whatever the machine's own order: 0x11223344 goes out as 44 33 22 11.
    // ReceiveWord puts it together the same way.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return netDebugClient_Send(client, bytes, sizeof(bytes));
}

bool netDebugClient_SendByte(netDebugClient* client, uint8_t value)
{
    return netDebugClient_Send(client, &value, 1);
}

// A text is its length as a word, then its characters without the terminator. Null is sent like an
// empty text, as a length of 0 and nothing more.
bool netDebugClient_SendText(netDebugClient* client, const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    if (length > 0xFFFFFFFFu)
        return false;
    if (!netDebugClient_SendWord(client, static_cast<uint32_t>(length)))
        return false;
    return length == 0 || netDebugClient_Send(client, text, length);
}

bool netDebugClient_BeginCommand(netDebugClient* client, uint8_t command)
{
    uint8_t echo = 0;
    // The echo is read only after the command byte went out. A wrong echo answers false but leaves
    // the connection marked as connected.
    return netDebugClient_SendByte(client, command) && netDebugClient_ReceiveByte(client, &echo) && echo == command;
}

bool netDebugClient_SendValue8(netDebugClient* client, uint8_t value)
{
    return netDebugClient_Send(client, &value, sizeof(value));
}

// The wider values go out as they lie in memory, in the machine's byte order, unlike SendWord.
bool netDebugClient_SendValue32(netDebugClient* client, int32_t value)
{
    return netDebugClient_Send(client, &value, sizeof(value));
}

bool netDebugClient_SendValueFloat(netDebugClient* client, float value)
{
    return netDebugClient_Send(client, &value, sizeof(value));
}

bool netDebugClient_SendValue64(netDebugClient* client, uint64_t value)
{
    return netDebugClient_Send(client, &value, sizeof(value));
}

bool netDebugClient_Receive(netDebugClient* client, void* buffer, size_t length)
{
    if (!netDebugClient_IsConnected(client))
        return false;
    return netDebugSocket_ReceiveAll(client->socket, buffer, length, client->receiveTimeoutMs);
}

bool netDebugClient_ReceiveByte(netDebugClient* client, uint8_t* value)
{
    uint8_t byte = 0;
    const bool ok = netDebugClient_Receive(client, &byte, 1);
    // The caller may pass null to skip a byte, and gets 0, not a stale value, when the receive
    // fails.
    if (value)
        *value = ok ? byte : 0;
    return ok;
}

bool netDebugClient_ReceiveWord(netDebugClient* client, uint32_t* value)
{
    uint8_t bytes[4] = {};
    const bool ok = netDebugClient_Receive(client, bytes, sizeof(bytes));
    if (value)
        *value = ok ? (static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                       static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24)
                    : 0;
    return ok;
}

// Reads the whole text off the connection even when the buffer is too small or null, because the
// next message starts right after it. True therefore means that the text arrived, not that it
// fitted.
bool netDebugClient_ReceiveText(netDebugClient* client, char* buffer, size_t capacity)
{
    if (buffer && capacity)
        buffer[0] = 0;
    uint32_t length = 0;
    if (!netDebugClient_ReceiveWord(client, &length))
        return false;

    // One byte is kept back for the terminator.
    const size_t keep = (buffer && capacity) ? capacity - 1 : 0;
    size_t stored = 0;
    uint32_t left = length;
    char discard[kTextPiece];
    while (left > 0)
    {
        const size_t piece = left < kTextPiece ? left : kTextPiece;
        char* target = discard;
        // Pieces that fit whole go straight into the buffer. With a capacity of 1500 and a text of
        // 3000, the first 1024 bytes are received in place, 475 of the next 1024 are copied from
        // discard, and the last 952 are dropped.
        if (stored < keep && piece <= keep - stored)
            target = buffer + stored;
        if (!netDebugClient_Receive(client, target, piece))
        {
            if (buffer && capacity)
                buffer[stored] = 0;
            return false;
        }
        if (target == discard && stored < keep)
        {
            // The piece crosses the end of the buffer: keep what fits.
            const size_t room = keep - stored;
            std::memcpy(buffer + stored, discard, room);
            stored += room;
        }
        else if (target != discard)
        {
            stored += piece;
        }
        left -= static_cast<uint32_t>(piece);
    }
    if (buffer && capacity)
        buffer[stored] = 0;
    return true;
}
