// Replies of the friends protocol 20, the competition protocol 26 and the game protocol 60: the
// first byte picks the protocol, the second the method of a reply, the rest is read as the reply's
// out values, once with no addresses and once into values the caller held. Reads stay within the
// bytes and never throw, whatever kinds of gathering (competitions nested in competitions among
// them) the bytes name; a reply that does not read whole leaves the caller's values as they were.

#include <cstdint>
#include <cstdlib>

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Data/Message.h"
#include "kit/Records/Competition.h"
#include "kit/Services/CompetitionProtocol.h"
#include "kit/Services/EmbrinProtocolClient.h"
#include "kit/Services/FriendsProtocol.h"
#include "FZ_KitMessage.h"

namespace
{
// A reply's body: the bytes after the protocol and the method.
Ostrel::Message* fzFriendsReply(const uint8_t* data, size_t size)
{
    return fzKitBody(data + 2, size - 2);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 8192)
        return 0;
    static bool made = [] {
        Ostrel::EventLog::SetLevel(7);
        fzKitGatheringKinds({new Ostrel::Competition(), new Ostrel::Tournament(), new Ostrel::Ranking()});
        return true;
    }();
    (void)made;
    static Ostrel::FriendsProtocolClient friends;
    static Ostrel::CompetitionProtocolClient competition;
    static Ostrel::EmbrinProtocolClient game;
    Ostrel::ClientProtocol* protocols[3] = {&friends, &competition, &game};
    Ostrel::ClientProtocol& protocol = *protocols[data[0] % 3];
    const uint16_t method = uint16_t(data[1] % 32);

    Ostrel::Message* reply = fzFriendsReply(data, size);
    protocol.ReadResponse(*reply, method, nullptr);
    if (reply->GetPosition() > reply->GetLength())
        abort();
    delete reply;

    // Into lists the caller held: all or nothing.
    Ostrel::FriendDataList friendList(1);
    Ostrel::CompetitionValueList values{7};
    Ostrel::EmbrinStatsList stats(1);
    bool flag = true;
    Ostrel::ProtocolCallContext context;
    if (&protocol == &competition)
        context.AddOutValue(&flag);
    context.AddOutValue(&protocol == &friends ? static_cast<void*>(&friendList)
                        : &protocol == &competition ? static_cast<void*>(&values)
                                                    : static_cast<void*>(&stats));
    const uint16_t listMethod = &protocol == &friends ? 10 : &protocol == &competition ? 3 : 17;
    reply = fzFriendsReply(data, size);
    const bool read = protocol.ReadResponse(*reply, listMethod, &context);
    if (reply->GetPosition() > reply->GetLength())
        abort();
    delete reply;
    if (!read && (friendList.size() != 1 || values.size() != 1 || stats.size() != 1 || !flag))
        abort();
    return 0;
}
