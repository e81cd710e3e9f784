#pragma once
// A debug tool for the session tests: a loop-back TCP client written with the
// system's socket calls, with its own reading of the frames, so that it shares no
// code with what it checks.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TW_TestSupport.h"

struct fwTestFrame
{
    uint32_t id = 0;
    uint8_t type = 0;
    std::vector<uint8_t> payload;

    std::string Text() const { return std::string(payload.begin(), payload.end()); }
};

class fwTestTool
{
public:
    explicit fwTestTool(uint16_t port)
    {
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        {
            close(m_socket);
            m_socket = -1;
        }
    }
    ~fwTestTool() { Close(); }
    fwTestTool(const fwTestTool&) = delete;
    fwTestTool& operator=(const fwTestTool&) = delete;

    bool IsConnected() const { return m_socket >= 0; }
    void Close()
    {
        if (m_socket >= 0)
            close(m_socket);
        m_socket = -1;
    }
    void Send(const std::vector<uint8_t>& bytes)
    {
        size_t sent = 0;
        while (m_socket >= 0 && sent < bytes.size())
        {
            const ssize_t n = send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += size_t(n);
        }
    }
    // Reads what has arrived, waiting at most timeoutMs for the first byte; false once
    // the game closed the connection.
    bool Poll(int timeoutMs)
    {
        pollfd descriptor = {m_socket, POLLIN, 0};
        if (m_socket < 0 || poll(&descriptor, 1, timeoutMs) != 1)
            return m_socket >= 0;
        uint8_t chunk[65536];
        const ssize_t n = recv(m_socket, chunk, sizeof(chunk), 0);
        if (n <= 0)
            return false;
        m_bytes.insert(m_bytes.end(), chunk, chunk + n);
        return true;
    }
    // The next complete frame of what has arrived.
    bool Next(fwTestFrame& frame)
    {
        size_t position = 0;
        auto varUInt = [&](size_t limit, uint32_t& value) {
            value = 0;
            for (size_t i = 0; i < limit; ++i)
            {
                if (position >= m_bytes.size())
                    return false;
                const uint8_t byte = m_bytes[position++];
                value |= uint32_t(byte & 0x7F) << (7 * i);
                if (!(byte & 0x80))
                    break;
            }
            return true;
        };
        uint32_t length = 0;
        if (!varUInt(4, frame.id) || position >= m_bytes.size())
            return false;
        frame.type = m_bytes[position++];
        if (!varUInt(2, length) || m_bytes.size() - position < length)
            return false;
        frame.payload.assign(m_bytes.begin() + long(position), m_bytes.begin() + long(position + length));
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + long(position + length));
        return true;
    }
    size_t Pending() const { return m_bytes.size(); }

    // Runs pump (the game's frame) and reads until a frame arrives; false after a long
    // wait without one, so a missing message fails instead of hanging.
    bool WaitFrame(fwTestFrame& frame, const std::function<void()>& pump)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < limit)
        {
            if (Next(frame))
                return true;
            pump();
            if (!Poll(5))
                return Next(frame);
        }
        return false;
    }
    // Frames up to and including the end-of-state message (id 0, type 7).
    std::vector<fwTestFrame> ReadInitialState(const std::function<void()>& pump)
    {
        std::vector<fwTestFrame> frames;
        fwTestFrame frame;
        while (WaitFrame(frame, pump))
        {
            frames.push_back(frame);
            if (frame.id == 0 && frame.type == 7)
                break;
        }
        return frames;
    }

private:
    int m_socket = -1;
    std::vector<uint8_t> m_bytes;
};

// Runs pump until done() holds or 20 s have passed; done()'s last answer.
inline bool fwTest_PumpUntil(const std::function<bool()>& done, const std::function<void()>& pump)
{
    return twWaitUntil(done, pump, {.seconds = 20});
}
