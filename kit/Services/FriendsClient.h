#pragma once
// The friends service client (service 10): it owns the friends protocol client (protocol 20) and
// forwards each call to it unchanged. The forms with a flag address register it as the method's
// out value and as the context's failure flag, so a failed call leaves false there; the forms
// without send the same request and want no value back. The shorthand lists ask for
// relationship 1 and 3, not reversed.

#include <cstdint>

#include "kit/Services/FriendsProtocol.h"
#include "kit/Services/Base/ServiceClient.h"

namespace Ostrel
{
class FriendsClient : public ServiceClient
{
public:
    FriendsClient();
    ~FriendsClient() override;
    bool RegisterProtocols() override;

    bool AddFriend(ProtocolCallContext* context, bool* done, uint32_t player, uint32_t details, const String& text);
    bool AddFriend(ProtocolCallContext* context, uint32_t player, uint32_t details, const String& text);
    bool AddFriendByName(ProtocolCallContext* context, bool* done, const String& player, uint32_t details,
                         const String& text);
    bool AddFriendByName(ProtocolCallContext* context, const String& player, uint32_t details, const String& text);
    bool AcceptFriendship(ProtocolCallContext* context, bool* done, uint32_t player);
    bool AcceptFriendship(ProtocolCallContext* context, uint32_t player);
    bool DenyFriendship(ProtocolCallContext* context, bool* done, uint32_t player);
    bool DenyFriendship(ProtocolCallContext* context, uint32_t player);
    bool UpdateDetails(ProtocolCallContext* context, bool* done, uint32_t player, uint32_t details);
    bool UpdateDetails(ProtocolCallContext* context, uint32_t player, uint32_t details);
    bool UpdateDetailsByName(ProtocolCallContext* context, bool* done, const String& player, uint32_t details);
    bool UpdateDetailsByName(ProtocolCallContext* context, const String& player, uint32_t details);
    bool DeleteFriend(ProtocolCallContext* context, bool* done, uint32_t player);
    bool DeleteFriend(ProtocolCallContext* context, uint32_t player);
    bool BlackList(ProtocolCallContext* context, bool* done, uint32_t player, uint32_t details);
    bool BlackList(ProtocolCallContext* context, uint32_t player, uint32_t details);
    bool GetRelationshipIds(ProtocolCallContext* context, uint8_t relationship, bool reversed, FriendIdList* ids);
    bool GetFriendIds(ProtocolCallContext* context, FriendIdList* ids);
    bool GetRequestIds(ProtocolCallContext* context, FriendIdList* ids);
    bool GetRelationships(ProtocolCallContext* context, uint8_t relationship, bool reversed, FriendDataList* friends);
    bool GetFriends(ProtocolCallContext* context, FriendDataList* friends);
    bool GetRequests(ProtocolCallContext* context, FriendDataList* friends);

    FriendsProtocolClient& GetProtocol() { return m_protocol; }

    // The relationships the shorthand lists ask for.
    static constexpr uint8_t FriendRelationship = 1;
    static constexpr uint8_t RequestRelationship = 3;

private:
    FriendsProtocolClient m_protocol;
};
}  // namespace Ostrel
