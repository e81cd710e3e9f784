// Replies of the matchmaking protocols 21 and 50 and requests of the notification protocol 14: the
// first byte picks the protocol, the second the method of a reply, the rest is read as the reply's
// out values or as the request (method id, then the event). Reads stay within the bytes and never
// throw, whatever kinds of gathering the bytes name; unknown kinds are carried as dynamic
// gatherings; events reach the UI queue, which stays within its bound.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Data/Message.h"
#include "kit/Services/Base/AnyGatheringAdapter.h"
#include "kit/Services/MatchMakingProtocol.h"
#include "kit/Services/NotificationEventManager.h"
#include "FZ_KitMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 8192)
        return 0;
    static bool made = [] {
        Ostrel::EventLog::SetLevel(7);
        fzKitGatheringKinds({new Ostrel::GameSession()});
        return true;
    }();
    (void)made;
    static Ostrel::MatchMakingProtocolClient client;
    static Ostrel::MatchMakingProtocolExtClient ext;
    // A reply's body: the bytes after the protocol and the method.
    const std::unique_ptr<Ostrel::Message> body(fzKitBody(data + 2, size - 2));
    Ostrel::Message& reply = *body;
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
