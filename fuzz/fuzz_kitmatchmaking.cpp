// Replies of the matchmaking protocols 21 and 50 and requests of the notification protocol 14: the
// first byte picks the protocol, the second the method of a reply, the rest is read as the reply's
// out values or as the request (method id, then the event). Reads stay within the bytes and never
// throw, whatever kinds of gathering the bytes name; unknown kinds are carried as dynamic
// gatherings; events reach the UI queue, which stays within its bound.

#include <cstdint>
#include <cstdlib>

#include "kit/Core/Buffer.h"
#include "kit/Core/EventLog.h"
#include "kit/Core/Message.h"
#include "kit/Services/AnyGatheringAdapter.h"
#include "kit/Services/MatchMakingProtocol.h"
#include "kit/Services/NotificationEventManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 8192)
        return 0;
    static bool made = [] {
        Ostrel::EventLog::SetLevel(7);
        Ostrel::AnyGatheringAdapter& adapter = Ostrel::AnyGatheringAdapter::GetStatic();
        adapter.AcquireAdapter();
        adapter.RegisterPrototype(new Ostrel::Gathering());
        adapter.RegisterPrototype(new Ostrel::DynamicGathering());
        adapter.RegisterPrototype(new Ostrel::GameSession());
        return true;
    }();
    (void)made;
    static Ostrel::MatchMakingProtocolClient client;
    static Ostrel::MatchMakingProtocolExtClient ext;
    // A reply's body as the broker hands it on: the length field, then the values.
    const uint32_t count = uint32_t(size - 2);
    Ostrel::Buffer* bytes = new Ostrel::Buffer(count + 4);
    const uint8_t header[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    bytes->WriteAt(header, 4, -1);
    bytes->WriteAt(data + 2, count, -1);
    Ostrel::Message reply(bytes);
    bytes->Release();
    if ((data[0] & 2) != 0)
    {
        static Ostrel::NotificationEventManager notifications;
        static Ostrel::CVNotificationManager queue;
        static bool registered = notifications.RegisterHandler(&queue);
        (void)registered;
        Ostrel::Message response;
        bool respond = false;
        notifications.DispatchMethod(reply, response, respond);
        if (reply.GetPosition() > reply.GetLength() ||
            queue.GetNotifications().size() > size_t(Ostrel::CVNotificationManager::QueueLimit.GetValue()))
            abort();
        return 0;
    }
    Ostrel::ClientProtocol& protocol = (data[0] & 1) != 0 ? static_cast<Ostrel::ClientProtocol&>(ext) : client;
    protocol.ReadResponse(reply, data[1], nullptr);
    if (reply.GetPosition() > reply.GetLength())
        abort();
    return 0;
}
