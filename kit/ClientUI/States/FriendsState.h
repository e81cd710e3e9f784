#pragma once
// State 32: the friends list. Fetched on every entry and on every friend notification while no
// call is out; one row per player (records of one pid merged), flag 1 online, 2 pending, 4 asking
// to be a friend. Select hands the friend to the actions page; Back returns to the hub or the
// lobby, whichever the page was last entered from; Add Friend asks for a name.

#include <map>

#include "kit/ClientUI/Foundation/UIState.h"
#include "kit/Services/EmbrinProtocolClient.h"
#include "kit/Services/FriendsList.h"

namespace Ostrel
{
class FriendsState : public UIState, public FriendsPageListener
{
public:
    static constexpr uint32_t Id = 32;
    static constexpr uint32_t PlayerActionsStateId = 30;
    static constexpr uint32_t PlayerNameStateId = 31;
    static constexpr uint32_t OnlineFlag = 1;
    static constexpr uint32_t PendingFlag = 2;
    static constexpr uint32_t WantsFriendshipFlag = 4;

    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4031; }
    const char* GetName() const override { return "FriendsState"; }
    void BuildPage() override;
    void OnLeave() override;
    void BuildErrorPage(UIPage& page) override;
    void OnFriendListChanged() override;

    uint32_t OnFriendsReceived();
    uint32_t SelectFriend();
    DetailedFriendList& GetFriends() { return m_friends; }
    uint32_t GetBackState() const { return m_backState; }
    const String& GetSelectedFriendName() const { return m_selectedName; }
    uint32_t GetSelectedFriendId() const { return m_selectedId; }

private:
    void RequestFriends();
    int32_t SelectStatus() { return m_friends.empty() ? 1 : 0; }

    DetailedFriendList m_friends;
    // The merged records by pid: the rows' full names (a cell shows as much as its column holds).
    std::map<uint32_t, DetailedFriendInformation> m_merged;
    String m_selectedName{""};
    uint32_t m_selectedId = 0;
    uint32_t m_backState = UINoTransition;
    bool m_listening = false;
};
}  // namespace Ostrel
