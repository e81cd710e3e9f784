// Protocol 14 and the notification managers: requests through a broker from trusted and other end
// points, the UI notification table, the handlers' order, shown serials, clones, double
// registrations and the bounded queue.

#include <gtest/gtest.h>

#include "../Calls/CallsTestSupport.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Core.h"
#include "kit/Services/NotificationEventManager.h"
#include "kit/Transport/Security/Credentials.h"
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
using namespace Ostrel;

// Keeps every event it sees, under its name, in one shared log.
class Seen : public NotificationEventHandler
{
public:
    // Only the address of the log is kept, so the log must outlive the handler. The name is
    // copied.
    Seen(const char* name, std::vector<std::string>* log) : m_name(name), m_log(log) {}
    void ProcessNotificationEvent(const NotificationEvent& event) override
    {
        // An entry looks like "friends:3003". As the handlers write to one log, its order is the
        // order in which they were called.
        m_log->push_back(m_name + ":" + std::to_string(event.m_type));
    }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// Sets the type and the two numbers; the event's other fields keep their defaults.
NotificationEvent Event(uint32_t type, uint32_t first = 0, uint32_t second = 0)
{
    NotificationEvent event;
    event.m_type = type;
    event.m_firstParameter = first;
    event.m_secondParameter = second;
    return event;
}

// An event goes from the broker to the manager, from there to ui, and from ui to the two logging
// handlers. SetUp links these in turn, and the tests enter the chain at different points: with
// request bytes, or directly at ui or a clone.
class KitNotifications : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only secure is trusted at first. The second place stays empty, and stranger is left out
        // so that its requests can be seen to be refused.
        manager.SetTrustedEndPoints(&secure, nullptr);
        ASSERT_TRUE(broker.RegisterProtocol(&manager));
        ASSERT_TRUE(manager.RegisterHandler(&ui));
        // The order of these two calls is the order in which the handlers see an event, which the
        // log expectations rely on.
        ui.AddHandler(&friends);
        ui.AddHandler(&invitations);
    }
    // The manager is destroyed before the broker, so it has to be unregistered while both still
    // exist.
    void TearDown() override { broker.UnregisterProtocol(&manager); }
    // The answer the broker sent back on the end point.
    Bytes Request(FakeEndPoint& from, uint32_t method, const Bytes& values, uint32_t callId = 9)
    {
        // Comparing the number of sent messages tells a new answer from an old one. If nothing was
        // sent the result is empty, not the previous answer.
        const size_t before = from.sent.size();
        // The first byte of the request is 0x80 + 14 = 0x8E; the answers come back with 0x0E.
        Buffer* buffer = kitTest::BufferOf(Framed(Join({{0x8E}, U32(callId), U32(method), values})));
        broker.ProcessMessage(&from, buffer);
        buffer->Release();
        return from.sent.size() == before ? Bytes() : Payload(from.sent.back());
    }
    static Bytes EventBytes(uint32_t type, uint32_t first, uint32_t second)
    {
        return Join({U32(0), U32(type), U32(first), U32(second), KitString("")});
    }

    kitTest::KitCore kit{false};
    ProtocolRequestBroker broker;
    FakeEndPoint secure;
    FakeEndPoint stranger{"prudp:/address=127.0.0.9;port=6000"};
    NotificationEventManager manager;
    CVNotificationManager ui;
    std::vector<std::string> log;
    Seen friends{"friends", &log};
    Seen invitations{"invitations", &log};
};

TEST_F(KitNotifications, OnlyMethodOneFromATrustedPeerIsDelivered)
{
    // A success is 1, the call id, then the method id with 0x8000 added. In the refusals below, a
    // 0 is followed by the error code and only then by the call id.
    EXPECT_EQ(Request(secure, 1, EventBytes(3003, 5, 77)), Join({{0x0E, 1}, U32(9), U32(0x8001)}));
    ASSERT_EQ(ui.GetNotifications().size(), 1u);
    // Type 3003 becomes notification 3000, and its value is the event's second number, 77, not the
    // first.
    EXPECT_EQ(ui.GetNotifications().front()->GetID(), 3000u);
    EXPECT_EQ(ui.GetNotifications().front()->GetValue(), 77u);
    EXPECT_EQ(log, std::vector<std::string>({"friends:3003", "invitations:3003"}));

    EXPECT_EQ(Request(secure, 2, EventBytes(3003, 5, 77)), Join({{0x0E, 0}, U32(0x80010002), U32(9)}));
    EXPECT_EQ(Request(stranger, 1, EventBytes(3003, 5, 77)), Join({{0x0E, 0}, U32(0x80010006), U32(9)}));
    // An event cut short is not delivered either (the broker drops the request).
    const Bytes cut = Request(secure, 1, Bytes({0, 0, 0, 0, 1}));
    // Both outcomes are allowed: no answer, or one whose outcome byte is 0. The empty check comes
    // first so that the byte is not read from nothing.
    EXPECT_TRUE(cut.empty() || cut[1] == 0);
    EXPECT_EQ(ui.GetNotifications().size(), 1u);
    EXPECT_EQ(log.size(), 2u);

    // Trusting credentials: their secure end point, and the special one for its protocols.
    Credentials credentials;
    // The roles are swapped: stranger becomes the secure end point, and secure is now trusted only
    // as the special one.
    credentials.SetSecureEndPoint(&stranger);
    credentials.SetSpecialEndPoint(&secure);
    credentials.SetSpecialProtocols({50});
    manager.TrustCredentials(credentials);
    EXPECT_EQ(Request(stranger, 1, EventBytes(3004, 5, 77))[1], 1);
    EXPECT_EQ(Request(secure, 1, EventBytes(3004, 5, 77))[1], 1);
    credentials.SetSpecialProtocols({});
    manager.TrustCredentials(credentials);
    // With no special protocols, trusting the same credentials again takes the trust away from
    // secure. The new setting replaces the old one and does not add to it.
    EXPECT_EQ(Request(secure, 1, EventBytes(3004, 5, 77))[1], 0);
    // One notification from the start and two from the accepted 3004 events; the refused requests
    // added none.
    EXPECT_EQ(ui.GetNotifications().size(), 3u);
}

TEST_F(KitNotifications, TheUINotificationTable)
{
    struct Case
    {
        uint32_t type, first, second;
        uint32_t id;  // 0: none
        uint32_t value;
    };
    // For type 1000 the second number picks the notification (2, 1 and 0 give 3005, 3006 and 3007)
    // and the first is its value. The types from 3002 to 3006 take the value from the second
    // number. 5000 and 5123 both give 3008, with the first number as the value.
    const Case cases[] = {
        {1000, 4, 2, 3005, 4}, {1000, 4, 1, 3006, 4}, {1000, 4, 0, 3007, 4}, {1007, 4, 3, 0, 0},
        {3003, 4, 8, 3000, 8}, {3004, 4, 8, 3001, 8}, {3005, 4, 8, 3002, 8}, {3002, 4, 8, 3003, 8},
        {3006, 4, 8, 3004, 8}, {3001, 4, 8, 0, 0},    {5000, 6, 1, 3008, 6}, {5123, 6, 1, 3008, 6},
        {4000, 1, 2, 0, 0},    {900002, 1, 2, 0, 0},  {901000, 1, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // The caller owns the result, and null means that the event has no notification.
        std::unique_ptr<UINotification> made(CVNotificationManager::MakeNotification(Event(c.type, c.first, c.second)));
        EXPECT_EQ(made ? made->GetID() : 0u, c.id) << c.type;
        if (made)
        {
            EXPECT_EQ(made->GetValue(), c.value) << c.type;
        }
    }
    // A friendship event with second parameter 3 queues nothing and still reaches the lists.
    ui.ProcessNotificationEvent(Event(1000, 4, 3));
    EXPECT_FALSE(ui.HasNotifications());
    EXPECT_EQ(log, std::vector<std::string>({"friends:1000", "invitations:1000"}));
}

TEST_F(KitNotifications, HandlersSerialsAndClones)
{
    // The result tells whether the serial counts as new: the first 5 does, the repeated 5 does
    // not, and IsNewNotification then agrees. A 0 counts as new even when repeated.
    EXPECT_TRUE(ui.SetShownNotification(5));
    EXPECT_TRUE(ui.IsNewNotification());
    EXPECT_FALSE(ui.SetShownNotification(5));
    EXPECT_FALSE(ui.IsNewNotification());
    EXPECT_TRUE(ui.SetShownNotification(0));
    EXPECT_TRUE(ui.SetShownNotification(0));

    // Twice with the manager: each event twice; twice with the server: refused.
    ui.AddHandler(&friends);
    EXPECT_FALSE(manager.RegisterHandler(&ui));
    std::unique_ptr<Protocol> clone(manager.CreateForPeer(&secure));
    // The event is handed to the clone, not to the manager, so the log shows that the clone
    // carries the handlers registered with the original.
    static_cast<NotificationEventManager*>(clone.get())->ProcessNotificationEvent(Event(5000, 1));
    // One event gives three entries, in the order of adding: friends, invitations, and friends
    // once more for its second registration.
    EXPECT_EQ(log, std::vector<std::string>({"friends:5000", "invitations:5000", "friends:5000"}));
    EXPECT_TRUE(ui.RemoveHandler(&friends));
    EXPECT_TRUE(manager.UnregisterHandler(&ui));
    EXPECT_FALSE(manager.UnregisterHandler(&ui));
}

TEST_F(KitNotifications, AFloodKeepsTheNewestUpToTheLimit)
{
    ASSERT_TRUE(CVNotificationManager::QueueLimit.SetValue(3));
    kitTest::LogCapture capture;
    for (uint32_t i = 0; i < 10; ++i)
        ui.ProcessNotificationEvent(Event(5000, i));
    // The limit is a static setting that outlasts this test. It is put back before the ASSERT
    // below, which would leave the function on failure and keep the limit at 3 for later tests.
    CVNotificationManager::QueueLimit.SetValue(64);
    ASSERT_EQ(ui.GetNotifications().size(), 3u);
    // Ten events with values 0 to 9 and room for three: the oldest go first, so 7, 8 and 9 remain.
    EXPECT_EQ(ui.GetNotifications().front()->GetValue(), 7u);
    EXPECT_EQ(ui.GetNotifications().back()->GetValue(), 9u);
    size_t warnings = 0;
    for (const std::string& line : capture.Lines())
        warnings += line.find("notification queue is full") != std::string::npos;
    // Seven events found the queue full, yet the log gets a single line, so a flood does not fill
    // the log as well.
    EXPECT_EQ(warnings, 1u);
}
}  // namespace
