#pragma once
// Development connections over TCP: a listening debug session, a connected debug
// socket, and the debug client with connection retries and framed exchanges.
// The records are not locked; their owners serialise use.

#include "RUDP_Socket.h"

#include <cstddef>
#include <cstdint>

struct netDebugSocket
{
    rudpSocket socket;
    bool connected; // set on connect or accept, cleared when the peer closes or the connection fails
};

struct netDebugSession
{
    rudpSocket socket; // listening
};

struct netDebugClient
{
    netDebugSocket* socket;     // null when not connected
    uint32_t receiveTimeoutMs;  // longest wait without progress; 0 waits while the connection lives
};

// Longest a client exchange waits for its peer without progress, unless set otherwise.
constexpr uint32_t netDebugClient_DefaultTimeoutMs = 60000;
// Longest the hello after connecting waits: a live server echoes it at once.
constexpr uint32_t netDebugClient_HelloTimeoutMs = 10000;
// Pause between connection attempts and between checks of the network.
constexpr uint32_t netDebugClient_RetryIntervalMs = 1000;

// ---------------------------------------------------------------------------
// Session: listens on the debug listen host (loop-back by default).
netDebugSession* netDebugSession_Create(uint16_t port);
// A connected socket, or null when nobody is waiting.
netDebugSocket* netDebugSession_Accept(netDebugSession* session);
void netDebugSession_Destroy(netDebugSession* session);
// Port the session listens on (useful after listening on port 0).
uint16_t netDebugSession_GetPort(const netDebugSession* session);

// ---------------------------------------------------------------------------
// Socket
netDebugSocket* netDebugSocket_Connect(const char* host, uint16_t port);
void netDebugSocket_SetNoDelay(netDebugSocket* socket, bool on);
void netDebugSocket_SetBlocking(netDebugSocket* socket, bool on);
// One send: the library's result (bytes, 0 when it would block, -1 on error).
int  netDebugSocket_Send(netDebugSocket* socket, const void* data, size_t length);
// One receive: bytes, 0 when nothing is waiting, -1 when the connection closed or failed.
int  netDebugSocket_Receive(netDebugSocket* socket, void* buffer, size_t length);
// Sends or receives exactly length bytes, waiting up to timeoutMs (0: no limit) for
// each piece of progress. False when the connection closes, fails or times out; the
// socket is then marked disconnected.
bool netDebugSocket_SendAll(netDebugSocket* socket, const void* data, size_t length, uint32_t timeoutMs);
bool netDebugSocket_ReceiveAll(netDebugSocket* socket, void* buffer, size_t length, uint32_t timeoutMs);
bool netDebugSocket_HasData(netDebugSocket* socket);
bool netDebugSocket_IsAlive(netDebugSocket* socket);
void netDebugSocket_Destroy(netDebugSocket* socket);

// ---------------------------------------------------------------------------
// Client
netDebugClient* netDebugClient_Create(const char* host, uint16_t port, int32_t attempts, bool blocking);
void netDebugClient_Destroy(netDebugClient* client);
bool netDebugClient_IsConnected(const netDebugClient* client);
bool netDebugClient_HasData(netDebugClient* client);
void netDebugClient_SetReceiveTimeout(netDebugClient* client, uint32_t timeoutMs);

bool netDebugClient_Send(netDebugClient* client, const void* data, size_t length);
// Sends through a 4096-byte staging buffer, piece by piece.
bool netDebugClient_SendBuffered(netDebugClient* client, const void* data, size_t length);
// A 32-bit little-endian length followed by the bytes (no terminator); null sends length 0.
bool netDebugClient_SendText(netDebugClient* client, const char* text);
bool netDebugClient_SendByte(netDebugClient* client, uint8_t value);
// Starts a command of the asset-server protocols: sends its byte and requires the
// server to echo it. False when sending or receiving fails or the echo differs.
bool netDebugClient_BeginCommand(netDebugClient* client, uint8_t command);
bool netDebugClient_SendWord(netDebugClient* client, uint32_t value);
// Values as their bytes in memory order.
bool netDebugClient_SendValue8(netDebugClient* client, uint8_t value);
bool netDebugClient_SendValue32(netDebugClient* client, int32_t value);
bool netDebugClient_SendValueFloat(netDebugClient* client, float value);
bool netDebugClient_SendValue64(netDebugClient* client, uint64_t value);

bool netDebugClient_Receive(netDebugClient* client, void* buffer, size_t length);
bool netDebugClient_ReceiveByte(netDebugClient* client, uint8_t* value);
bool netDebugClient_ReceiveWord(netDebugClient* client, uint32_t* value);
// A 32-bit length L, then L bytes in pieces of at most 1024; bytes beyond capacity - 1
// are received and dropped; the buffer is always terminated (empty on failure).
bool netDebugClient_ReceiveText(netDebugClient* client, char* buffer, size_t capacity);
