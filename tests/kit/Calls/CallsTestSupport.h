#pragma once
// Fixtures of the remote-call tests: an end point that keeps what is sent on it, hand-made
// messages (the length field filled in), and the bytes of a buffer.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../Core/KitTestSupport.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Data/Message.h"
#include "kit/Transport/Reliable/EndPoint.h"

namespace kitCallsTest
{
using kitTest::Bytes;

// An end point with no stream: its sends are kept, in order; its ids are set directly.
class FakeEndPoint : public Ostrel::EndPoint
{
public:
    explicit FakeEndPoint(const char* url = "prudp:/address=127.0.0.1;port=5000") : EndPoint(nullptr, Ostrel::StationURL(url)) {}
    ~FakeEndPoint() override
    {
        // The base would ask the missing stream to forget the ids.
        m_connectionId = 0;
        m_principalId = 0;
    }
    void SetIds(uint32_t principal, uint32_t connection)
    {
        m_principalId = principal;
        m_connectionId = connection;
    }
    bool IsNotConnected() const override { return !connected; }
    bool IsConnecting() const override { return false; }
    bool IsDisconnecting() const override { return false; }
    bool IsFaulty() const override { return false; }
    bool IsConnected() const override { return connected; }
    bool IsAccepted() const override { return false; }
    bool IsNotAccepted() const override { return true; }
    void SetKeepAliveTimeout(uint32_t) override {}
    void SetIdleTimeout(uint32_t) override {}
    uint32_t GetKeepAliveTimeout() const override { return 0; }
    uint32_t GetIdleTimeout() const override { return 0; }
    void SetAccepted() override {}
    void ClearAccepted() override {}
    uint32_t GetState() const override { return connected ? Ostrel::EndPointState::Connected : Ostrel::EndPointState::NotConnected; }
    bool SetState(uint32_t) override { return true; }
    uint32_t GetLastRTT() const override { return 0; }
    uint32_t GetRTT() const override { return 0; }
    Ostrel::Result Connect(Ostrel::Buffer*, Ostrel::Buffer*, Ostrel::EndPointCompletion, uint32_t*, int32_t) override
    {
        return Ostrel::Result(Ostrel::Result::Success);
    }
    Ostrel::Result Disconnect(Ostrel::EndPointCompletion, uint32_t*, int32_t) override
    {
        connected = false;
        return Ostrel::Result(Ostrel::Result::Success);
    }
    Ostrel::Result Send(Ostrel::Buffer* buffer, uint32_t flags) override
    {
        if (!connected)
            return Ostrel::Result(0x80050002u);
        sent.push_back(kitTest::BytesOf(*buffer));
        sentFlags.push_back(flags);
        return Ostrel::Result(Ostrel::Result::Success);
    }

    bool connected = true;
    std::vector<Bytes> sent;
    std::vector<uint32_t> sentFlags;
};

// Little-endian bytes of a 32-bit value.
inline Bytes U32(uint32_t value)
{
    return Bytes{uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The payload behind a correct length field.
inline Bytes Framed(const Bytes& payload)
{
    return Join({U32(uint32_t(payload.size())), payload});
}

// A kit string: 16-bit length counting the zero, the text, the zero.
inline Bytes KitString(const std::string& text)
{
    Bytes out(text.size() + 3, 0);
    out[0] = uint8_t((text.size() + 1) & 0xFF);
    out[1] = uint8_t((text.size() + 1) >> 8);
    for (size_t i = 0; i < text.size(); ++i)
        out[2 + i] = uint8_t(text[i]);
    return out;
}

// The payload of a sent message (after its length field, which must agree with its size).
inline Bytes Payload(const Bytes& message)
{
    EXPECT_GE(message.size(), 4u);
    if (message.size() < 4)
        return {};
    const uint32_t length = uint32_t(message[0]) | uint32_t(message[1]) << 8 | uint32_t(message[2]) << 16 | uint32_t(message[3]) << 24;
    EXPECT_EQ(length + 4u, message.size()) << "the length field counts the bytes after it";
    return Bytes(message.begin() + 4, message.end());
}
}  // namespace kitCallsTest
