#pragma once
// A plain loop-back TCP peer for the network tests, written with the system's
// socket calls so that it does not share code with what it tests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

class netTestPeer
{
public:
    // Binds 127.0.0.1 on a port the system picks (or the given one) and listens,
    // unless listenNow is false: then the port is held but refuses connections
    // until Listen(), so no other process can take it in between.
    explicit netTestPeer(uint16_t port = 0, bool listenNow = true)
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in sin = {};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sin.sin_port = htons(port);
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) != 0 || (listenNow && !Listen()))
        {
            close(m_listener);
            m_listener = -1;
            return;
        }
        socklen_t len = sizeof(sin);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&sin), &len);
        m_port = ntohs(sin.sin_port);
    }
    ~netTestPeer()
    {
        CloseConnection();
        if (m_listener >= 0)
            close(m_listener);
    }
    netTestPeer(const netTestPeer&) = delete;
    netTestPeer& operator=(const netTestPeer&) = delete;

    bool Listen() { return listen(m_listener, 8) == 0; }
    bool IsListening() const { return m_listener >= 0; }
    uint16_t Port() const { return m_port; }

    // Accepts one connection, waiting at most timeoutMs.
    bool Accept(int timeoutMs = 3000)
    {
        pollfd pfd = {m_listener, POLLIN, 0};
        if (poll(&pfd, 1, timeoutMs) != 1)
            return false;
        m_connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        return m_connection >= 0;
    }
    void CloseConnection()
    {
        if (m_connection >= 0)
            close(m_connection);
        m_connection = -1;
    }

    // Ends the sending side: the client reads the end of the stream after what was sent.
    void ShutdownSend()
    {
        if (m_connection >= 0)
            shutdown(m_connection, SHUT_WR);
    }
    // Reads and drops what the client sends until it closes or is silent for timeoutMs.
    void Drain(int timeoutMs = 3000)
    {
        uint8_t byte;
        while (Receive(&byte, 1, timeoutMs))
        {
        }
    }

    bool Send(const void* data, size_t length)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        while (length > 0)
        {
            const ssize_t sent = send(m_connection, bytes, length, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes += sent;
            length -= static_cast<size_t>(sent);
        }
        return true;
    }
    bool Send(const std::string& text) { return Send(text.data(), text.size()); }
    bool SendWord(uint32_t value)
    {
        const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        return Send(bytes, 4);
    }

    // Receives exactly length bytes, waiting at most timeoutMs for each piece.
    bool Receive(void* data, size_t length, int timeoutMs = 3000)
    {
        uint8_t* bytes = static_cast<uint8_t*>(data);
        while (length > 0)
        {
            pollfd pfd = {m_connection, POLLIN, 0};
            if (poll(&pfd, 1, timeoutMs) != 1)
                return false;
            const ssize_t got = recv(m_connection, bytes, length, 0);
            if (got <= 0)
                return false;
            bytes += got;
            length -= static_cast<size_t>(got);
        }
        return true;
    }
    std::vector<uint8_t> Receive(size_t length, int timeoutMs = 3000)
    {
        std::vector<uint8_t> data(length);
        if (!Receive(data.data(), length, timeoutMs))
            data.clear();
        return data;
    }
    bool ReceiveWord(uint32_t* value)
    {
        uint8_t b[4];
        if (!Receive(b, 4))
            return false;
        *value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool ReceiveText(std::string* text)
    {
        uint32_t length = 0;
        if (!ReceiveWord(&length))
            return false;
        text->assign(length, '\0');
        return length == 0 || Receive(text->data(), length);
    }
    // True when the client closed its end (a read gives end of stream within timeoutMs).
    bool SeesClose(int timeoutMs = 3000)
    {
        pollfd pfd = {m_connection, POLLIN, 0};
        if (poll(&pfd, 1, timeoutMs) != 1)
            return false;
        char byte;
        return recv(m_connection, &byte, 1, MSG_DONTWAIT) == 0;
    }

private:
    int m_listener = -1;
    int m_connection = -1;
    uint16_t m_port = 0;
};

// A loop-back port that refuses connections: bound, never listening, and held
// for the object's life so that no other process can start listening on it.
class netTestClosedPort
{
public:
    netTestClosedPort() : m_holder(0, false) {}
    uint16_t Port() const { return m_holder.Port(); }

private:
    netTestPeer m_holder;
};
