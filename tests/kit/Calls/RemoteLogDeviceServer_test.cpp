// The remote-log server on a broker: its registration, the lines it hands to the attached device
// (escaped; dropped with none), its answers, requests that do not read, and requests from any
// caller but the trusted one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CallsTestSupport.h"
#include "kit/Calls/RemoteLogDeviceServer.h"
#include "kit/Transport/ProtocolRequestBroker.h"

namespace
{
using kitCallsTest::Bytes;
using kitCallsTest::FakeEndPoint;
using kitCallsTest::Framed;
using kitCallsTest::Join;
using kitCallsTest::KitString;
using kitCallsTest::Payload;
using kitCallsTest::U32;

// Each test puts a RemoteLogDeviceServer on the fixture's broker, feeds the broker framed bytes
// and compares what the fake end point was sent with the lines the captured device received. A
// request is the key 0x81, a call id, a method and a string, and the broker finds the server by
// that key. The kit is declared first, so it is built before the broker and the end point and
// destroyed after them.
class KitRemoteLog : public ::testing::Test
{
protected:
    // Returns just the answers this message caused: the end point keeps what it was sent earlier,
    // so the count taken beforehand marks where the new ones start.
    std::vector<Bytes> Deliver(const Bytes& message)
    {
        const size_t before = endPoint.sent.size();
        Ostrel::Buffer* buffer = kitTest::BufferOf(message);
        broker.ProcessMessage(&endPoint, buffer);
        buffer->Release();
        return std::vector<Bytes>(endPoint.sent.begin() + long(before), endPoint.sent.end());
    }
    kitTest::KitCore kit{false};
    Ostrel::ProtocolRequestBroker broker;
    FakeEndPoint endPoint;
};

TEST_F(KitRemoteLog, RegistersUnderKey0x81WhileItLives)
{
    {
        // The inner scope ends the server's life before the broker's, so the lookup after it can
        // see the key gone.
        Ostrel::RemoteLogDeviceServer server(&broker);
        EXPECT_EQ(broker.FindProtocol(0x81), &server);
        EXPECT_EQ(server.GetRequestBroker(), &broker);
    }
    EXPECT_EQ(broker.FindProtocol(0x81), nullptr);
    Ostrel::RemoteLogDeviceServer alone(nullptr);
    EXPECT_EQ(alone.GetProtocolId(), 1u);
}

TEST_F(KitRemoteLog, LinesGoToTheDeviceEscapedAndAreAnsweredWithNoValues)
{
    Ostrel::RemoteLogDeviceServer server(&broker);
    kitTest::CapturedLines device;
    // No device: dropped, answered all the same.
    std::vector<Bytes> answers = Deliver(Framed(Join({{0x81}, U32(1), U32(1), KitString("lost")})));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(Payload(answers[0]), Join({{0x01, 0x01}, U32(1), U32(0x8001)}));

    server.SetLogDevice(&device);
    answers = Deliver(Framed(Join({{0x81}, U32(2), U32(0x00010001), KitString("hello\r\nforged\x1b[0m\\")})));
    ASSERT_EQ(answers.size(), 1u);
    // The method sent was 0x00010001, yet it is served as method 1: the answer carries 1 with
    // 0x8000 set, 0x8001, after the call id 2.
    EXPECT_EQ(Payload(answers[0]), Join({{0x01, 0x01}, U32(2), U32(0x8001)}));
    EXPECT_EQ(device.lines, std::vector<std::string>({"hello\\x0D\\x0Aforged\\x1B[0m\\\\"}));

    // Another method: 0x80010002, nothing logged.
    answers = Deliver(Framed(Join({{0x81}, U32(3), U32(2), KitString("x")})));
    ASSERT_EQ(answers.size(), 1u);
    // A refusal has another layout: flag 0, the error code, then the call id 3, where a success
    // has flag 1, the call id and the method.
    EXPECT_EQ(Payload(answers[0]), Join({{0x01, 0x00}, U32(0x80010002), U32(3)}));
    EXPECT_EQ(device.lines.size(), 1u);
}

TEST_F(KitRemoteLog, OnlyTheTrustedCallerIsServed)
{
    Ostrel::RemoteLogDeviceServer server(&broker);
    kitTest::CapturedLines device;
    server.SetLogDevice(&device);
    FakeEndPoint trusted;
    server.SetTrustedCaller(&trusted);
    EXPECT_TRUE(Deliver(Framed(Join({{0x81}, U32(1), U32(1), KitString("forged")}))).empty());
    // Method 2 earns an error answer when no caller is set; here even that is withheld.
    EXPECT_TRUE(Deliver(Framed(Join({{0x81}, U32(2), U32(2), KitString("x")}))).empty());
    EXPECT_TRUE(device.lines.empty());
    const size_t before = trusted.sent.size();
    Ostrel::Buffer* buffer = kitTest::BufferOf(Framed(Join({{0x81}, U32(3), U32(1), KitString("served")})));
    // Sent by hand because Deliver speaks for the fixture's own end point, which is the refused
    // caller here.
    broker.ProcessMessage(&trusted, buffer);
    buffer->Release();
    EXPECT_EQ(trusted.sent.size(), before + 1);
    EXPECT_EQ(device.lines, std::vector<std::string>({"served"}));
}

TEST_F(KitRemoteLog, RequestsThatDoNotReadAreNeitherLoggedNorAnswered)
{
    Ostrel::RemoteLogDeviceServer server(&broker);
    kitTest::CapturedLines device;
    server.SetLogDevice(&device);
    const std::vector<Bytes> bad = {
        Framed(Join({{0x81}, U32(1), U32(1)})),                      // no string
        Framed(Join({{0x81}, U32(1), U32(1), {0x10, 0x00, 'a', 'b'}})),  // a string cut short
        Framed(Join({{0x81}, U32(1)})),                              // no method
    };
    for (const Bytes& message : bad)
        EXPECT_TRUE(Deliver(message).empty());
    EXPECT_TRUE(device.lines.empty());

    // The reader alone.
    Ostrel::Buffer* buffer = kitTest::BufferOf(Framed(KitString("fine")));
    // The reader starts at the string: this buffer has no key, call id or method, as the server
    // has already taken those when it reads a line.
    Ostrel::Message request(buffer);
    Ostrel::String line;
    EXPECT_TRUE(Ostrel::RemoteLogDeviceServer::ReadLogRequest(request, line));
    EXPECT_STREQ(line.CStr(), "fine");
    buffer->Release();
}
}  // namespace
