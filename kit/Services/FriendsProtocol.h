#pragma once
// The friends protocol of the back end (protocol 20, 10 methods). Each proxy writes its in values
// in wire order and registers where its out values go; the response reader reads every out value
// of the method before it delivers any, so a reply that does not read whole (a list naming more
// entries than the bytes left, among others) fails its call and leaves the caller's values as
// they were.

#include <cstdint>
#include <list>

#include "kit/Calls/Protocol.h"
#include "kit/Core/Text/String.h"
#include "kit/Records/FriendData.h"

namespace Ostrel
{
typedef std::list<uint32_t, KitAllocator<uint32_t>> FriendIdList;
typedef std::list<FriendData, KitAllocator<FriendData>> FriendDataList;

struct FriendsProtocol
{
    static constexpr uint8_t ProtocolId = 20;
    enum Method : uint32_t
    {
        AddFriend = 1,
        AddFriendByName = 2,
        AcceptFriendship = 3,
        DenyFriendship = 4,
        UpdateDetails = 5,
        UpdateDetailsByName = 6,
        DeleteFriend = 7,
        BlackList = 8,
        GetRelationshipIds = 9,
        GetRelationships = 10,
        MethodCount = 10
    };
};

class FriendsProtocolClient : public ClientProtocol
{
public:
    FriendsProtocolClient() { SetProtocolId(FriendsProtocol::ProtocolId); }
    ~FriendsProtocolClient() override = default;

    // Every proxy: false when the call did not start or the request was not sent. Out addresses
    // may be null.
    bool CallAddFriend(ProtocolCallContext* context, uint32_t player, uint32_t details, const String& text, bool* done);
    bool CallAddFriendByName(ProtocolCallContext* context, const String& player, uint32_t details, const String& text,
                             bool* done);
    bool CallAcceptFriendship(ProtocolCallContext* context, uint32_t player, bool* done);
    bool CallDenyFriendship(ProtocolCallContext* context, uint32_t player, bool* done);
    bool CallUpdateDetails(ProtocolCallContext* context, uint32_t player, uint32_t details, bool* done);
    bool CallUpdateDetailsByName(ProtocolCallContext* context, const String& player, uint32_t details, bool* done);
    bool CallDeleteFriend(ProtocolCallContext* context, uint32_t player, bool* done);
    bool CallBlackList(ProtocolCallContext* context, uint32_t player, uint32_t details, bool* done);
    bool CallGetRelationshipIds(ProtocolCallContext* context, uint8_t relationship, bool reversed, FriendIdList* ids);
    bool CallGetRelationships(ProtocolCallContext* context, uint8_t relationship, bool reversed,
                              FriendDataList* friends);

    bool ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context) override;
};
}  // namespace Ostrel
