#include "kit/Services/FriendsClient.h"

namespace Ostrel
{
FriendsClient::FriendsClient() : ServiceClient(FriendsService)
{
    m_protocol.SetProtocolId(FriendsProtocol::ProtocolId);
}

FriendsClient::~FriendsClient()
{
    UnregisterAllProtocols();
}

bool FriendsClient::RegisterProtocols()
{
    return RegisterProtocol(&m_protocol);
}

bool FriendsClient::AddFriend(ProtocolCallContext* context, bool* done, uint32_t player, uint32_t details,
                              const String& text)
{
    return m_protocol.CallAddFriend(context, player, details, text, FailureFlag(context, done));
}

bool FriendsClient::AddFriend(ProtocolCallContext* context, uint32_t player, uint32_t details, const String& text)
{
    return m_protocol.CallAddFriend(context, player, details, text, nullptr);
}

bool FriendsClient::AddFriendByName(ProtocolCallContext* context, bool* done, const String& player, uint32_t details,
                                    const String& text)
{
    return m_protocol.CallAddFriendByName(context, player, details, text, FailureFlag(context, done));
}

bool FriendsClient::AddFriendByName(ProtocolCallContext* context, const String& player, uint32_t details,
                                    const String& text)
{
    return m_protocol.CallAddFriendByName(context, player, details, text, nullptr);
}

bool FriendsClient::AcceptFriendship(ProtocolCallContext* context, bool* done, uint32_t player)
{
    return m_protocol.CallAcceptFriendship(context, player, FailureFlag(context, done));
}

bool FriendsClient::AcceptFriendship(ProtocolCallContext* context, uint32_t player)
{
    return m_protocol.CallAcceptFriendship(context, player, nullptr);
}

bool FriendsClient::DenyFriendship(ProtocolCallContext* context, bool* done, uint32_t player)
{
    return m_protocol.CallDenyFriendship(context, player, FailureFlag(context, done));
}

bool FriendsClient::DenyFriendship(ProtocolCallContext* context, uint32_t player)
{
    return m_protocol.CallDenyFriendship(context, player, nullptr);
}

bool FriendsClient::UpdateDetails(ProtocolCallContext* context, bool* done, uint32_t player, uint32_t details)
{
    return m_protocol.CallUpdateDetails(context, player, details, FailureFlag(context, done));
}

bool FriendsClient::UpdateDetails(ProtocolCallContext* context, uint32_t player, uint32_t details)
{
    return m_protocol.CallUpdateDetails(context, player, details, nullptr);
}

bool FriendsClient::UpdateDetailsByName(ProtocolCallContext* context, bool* done, const String& player,
                                        uint32_t details)
{
    return m_protocol.CallUpdateDetailsByName(context, player, details, FailureFlag(context, done));
}

bool FriendsClient::UpdateDetailsByName(ProtocolCallContext* context, const String& player, uint32_t details)
{
    return m_protocol.CallUpdateDetailsByName(context, player, details, nullptr);
}

bool FriendsClient::DeleteFriend(ProtocolCallContext* context, bool* done, uint32_t player)
{
    return m_protocol.CallDeleteFriend(context, player, FailureFlag(context, done));
}

bool FriendsClient::DeleteFriend(ProtocolCallContext* context, uint32_t player)
{
    return m_protocol.CallDeleteFriend(context, player, nullptr);
}

bool FriendsClient::BlackList(ProtocolCallContext* context, bool* done, uint32_t player, uint32_t details)
{
    return m_protocol.CallBlackList(context, player, details, FailureFlag(context, done));
}

bool FriendsClient::BlackList(ProtocolCallContext* context, uint32_t player, uint32_t details)
{
    return m_protocol.CallBlackList(context, player, details, nullptr);
}

bool FriendsClient::GetRelationshipIds(ProtocolCallContext* context, uint8_t relationship, bool reversed,
                                       FriendIdList* ids)
{
    return m_protocol.CallGetRelationshipIds(context, relationship, reversed, ids);
}

bool FriendsClient::GetFriendIds(ProtocolCallContext* context, FriendIdList* ids)
{
    return GetRelationshipIds(context, FriendRelationship, false, ids);
}

bool FriendsClient::GetRequestIds(ProtocolCallContext* context, FriendIdList* ids)
{
    return GetRelationshipIds(context, RequestRelationship, false, ids);
}

bool FriendsClient::GetRelationships(ProtocolCallContext* context, uint8_t relationship, bool reversed,
                                     FriendDataList* friends)
{
    return m_protocol.CallGetRelationships(context, relationship, reversed, friends);
}

bool FriendsClient::GetFriends(ProtocolCallContext* context, FriendDataList* friends)
{
    return GetRelationships(context, FriendRelationship, false, friends);
}

bool FriendsClient::GetRequests(ProtocolCallContext* context, FriendDataList* friends)
{
    return GetRelationships(context, RequestRelationship, false, friends);
}
}  // namespace Ostrel
