#include "kit/Services/FriendsProtocol.h"

#include "kit/Records/ProtocolValues.h"

namespace Ostrel
{
namespace
{
using ProtocolValues::ReadOuts;
using ProtocolValues::Request;
typedef FriendsProtocol FriendsMethod;
}  // namespace

bool FriendsProtocolClient::CallAddFriend(ProtocolCallContext* context, uint32_t player, uint32_t details,
                                          const String& text, bool* done)
{
    return Request(*this, context, FriendsMethod::AddFriend, {done}, player, details, text);
}

bool FriendsProtocolClient::CallAddFriendByName(ProtocolCallContext* context, const String& player, uint32_t details,
                                                const String& text, bool* done)
{
    return Request(*this, context, FriendsMethod::AddFriendByName, {done}, player, details, text);
}

bool FriendsProtocolClient::CallAcceptFriendship(ProtocolCallContext* context, uint32_t player, bool* done)
{
    return Request(*this, context, FriendsMethod::AcceptFriendship, {done}, player);
}

bool FriendsProtocolClient::CallDenyFriendship(ProtocolCallContext* context, uint32_t player, bool* done)
{
    return Request(*this, context, FriendsMethod::DenyFriendship, {done}, player);
}

bool FriendsProtocolClient::CallUpdateDetails(ProtocolCallContext* context, uint32_t player, uint32_t details,
                                              bool* done)
{
    return Request(*this, context, FriendsMethod::UpdateDetails, {done}, player, details);
}

bool FriendsProtocolClient::CallUpdateDetailsByName(ProtocolCallContext* context, const String& player,
                                                    uint32_t details, bool* done)
{
    return Request(*this, context, FriendsMethod::UpdateDetailsByName, {done}, player, details);
}

bool FriendsProtocolClient::CallDeleteFriend(ProtocolCallContext* context, uint32_t player, bool* done)
{
    return Request(*this, context, FriendsMethod::DeleteFriend, {done}, player);
}

bool FriendsProtocolClient::CallBlackList(ProtocolCallContext* context, uint32_t player, uint32_t details, bool* done)
{
    return Request(*this, context, FriendsMethod::BlackList, {done}, player, details);
}

bool FriendsProtocolClient::CallGetRelationshipIds(ProtocolCallContext* context, uint8_t relationship, bool reversed,
                                                   FriendIdList* ids)
{
    return Request(*this, context, FriendsMethod::GetRelationshipIds, {ids}, relationship, reversed);
}

bool FriendsProtocolClient::CallGetRelationships(ProtocolCallContext* context, uint8_t relationship, bool reversed,
                                                 FriendDataList* friends)
{
    return Request(*this, context, FriendsMethod::GetRelationships, {friends}, relationship, reversed);
}

bool FriendsProtocolClient::ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context)
{
    switch (methodId)
    {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8:
        return ReadOuts<bool>(response, context);
    case 9:
        return ReadOuts<FriendIdList>(response, context);
    case 10:
        return ReadOuts<FriendDataList>(response, context);
    default:
        return false;
    }
}
}  // namespace Ostrel
