#pragma once
// Object wrappers over the debug sockets for the remote debug session: a listener
// that hands out accepted connections as streams, and a stream with whole-buffer,
// byte-wise and zero-terminated text receives. A stream is used by one thread at a time.

#include "Network/NET_DebugSocket.h"

#include <cstdint>

class netDebugStream
{
public:
    netDebugStream();
    ~netDebugStream();
    netDebugStream(const netDebugStream&) = delete;
    netDebugStream& operator=(const netDebugStream&) = delete;

    bool Connect(const char* host, uint16_t port);
    // Takes the socket; a stream already holding one destroys it first.
    void Attach(netDebugSocket* socket);
    void Destroy();

    bool IsConnected() const { return m_connected; }
    bool HasData() const;
    void SetNoDelay(bool on);

    // Sends all bytes when connected; nothing otherwise.
    void Send(const void* data, uint32_t length);
    // With all set, repeats until length bytes have arrived or the connection drops;
    // without it makes one call. Returns the bytes received.
    uint32_t Receive(void* buffer, uint32_t length, bool all);
    // One byte; 0 when not connected or when the connection dropped first.
    uint8_t ReceiveByte();
    // A zero-terminated text into size (at least 1) bytes; see the source for the marks.
    void ReceiveText(char* buffer, uint32_t size);

    netDebugSocket* GetSocket() const { return m_socket; }

private:
    // Waits until data can be read or the connection ends; false when it has ended.
    bool WaitForData();

    netDebugSocket* m_socket;
    bool m_connected;
    bool m_owned;
};

class netDebugListener
{
public:
    explicit netDebugListener(uint16_t port);
    ~netDebugListener();
    netDebugListener(const netDebugListener&) = delete;
    netDebugListener& operator=(const netDebugListener&) = delete;

    // False without a session or when nobody is waiting; otherwise the stream takes the connection.
    bool Accept(netDebugStream& stream);
    bool IsListening() const { return m_session != nullptr; }
    uint16_t GetPort() const { return netDebugSession_GetPort(m_session); }

private:
    netDebugSession* m_session;
};

