// The lobby binding's two page lists: which notification types reach the friends and the
// invitations pages, pages added twice, removal of the first entry only, removal of an unknown
// page, and a page that removes itself while it is called.

#include <gtest/gtest.h>

#include "kit/Services/FriendsList.h"

namespace friendsListTest
{
using namespace Ostrel;

// Counts its calls and, when given a list, takes itself off that list from inside the callback.
// The removal therefore happens while ProcessNotificationEvent is still going through its pages.
struct FriendsPage : FriendsPageListener
{
    void OnFriendListChanged() override
    {
        ++calls;
        if (list != nullptr)
            list->RemoveListener(this);
    }
    int calls = 0;
    FriendsList* list = nullptr;  // set: removes itself when called
};

struct InvitationsPage : InvitationsPageListener
{
    void OnInvitationListChanged() override { ++calls; }
    int calls = 0;
};

NotificationEvent Event(uint32_t type)
{
    NotificationEvent event;
    event.m_type = type;
    return event;
}

TEST(KitFriendsList, EventTypesReachTheirPagesOnly)
{
    struct Case
    {
        uint32_t type;
        int friendsCalls;
        int invitationsCalls;
    };
    // 1000 and 1999 both reach the friends page, while 2001 reaches neither page. For invitations
    // 3003 and 3006 count but 3004 between them does not, so those types can't be matched as one
    // range.
    const Case cases[] = {{1000, 1, 0}, {1002, 1, 0}, {1999, 1, 0}, {5000, 1, 0}, {5001, 1, 0},
                          {3003, 0, 1}, {3006, 0, 1}, {3004, 0, 0}, {3000, 0, 0}, {2001, 0, 0},
                          {6001, 0, 0}, {4003, 0, 0}, {0, 0, 0},    {901000, 0, 0}};
    for (const Case& c : cases)
    {
        // New lists and pages for each case keep the counters starting at zero, so one type's
        // calls can't hide in the next one's.
        FriendsList friends;
        InvitationList invitations;
        FriendsPage friendsPage;
        InvitationsPage invitationsPage;
        friends.AddListener(&friendsPage);
        invitations.AddListener(&invitationsPage);
        friends.ProcessNotificationEvent(Event(c.type));
        invitations.ProcessNotificationEvent(Event(c.type));
        EXPECT_EQ(friendsPage.calls, c.friendsCalls) << c.type;
        EXPECT_EQ(invitationsPage.calls, c.invitationsCalls) << c.type;
    }
    // No page registered: nothing to call.
    FriendsList empty;
    empty.ProcessNotificationEvent(Event(1002));
    EXPECT_EQ(empty.GetListenerCount(), 0u);
}

TEST(KitFriendsList, PagesAddedTwiceAreCalledTwiceAndRemovedOneEntryAtATime)
{
    FriendsList list;
    FriendsPage twice, once, unknown;
    list.AddListener(&twice);
    list.AddListener(&once);
    // The entries are now twice, once, twice. One event makes three calls, two of them on the same
    // page.
    list.AddListener(&twice);
    list.ProcessNotificationEvent(Event(1002));
    EXPECT_EQ(twice.calls, 2);
    EXPECT_EQ(once.calls, 1);

    EXPECT_FALSE(list.RemoveListener(&unknown));
    EXPECT_EQ(list.GetListenerCount(), 3u);
    // Takes away one of the page's two entries. The remaining one brings its count from 2 to 3 on
    // the next event.
    EXPECT_TRUE(list.RemoveListener(&twice));
    list.ProcessNotificationEvent(Event(5000));
    EXPECT_EQ(twice.calls, 3);
    EXPECT_TRUE(list.RemoveListener(&twice));
    // Both entries are gone by now, so a third removal finds nothing and answers false.
    EXPECT_FALSE(list.RemoveListener(&twice));
    EXPECT_TRUE(list.RemoveListener(&once));
    EXPECT_EQ(list.GetListenerCount(), 0u);

    InvitationList invitations;
    InvitationsPage page;
    EXPECT_FALSE(invitations.RemoveListener(&page));
    invitations.AddListener(&page);
    invitations.AddListener(&page);
    invitations.ProcessNotificationEvent(Event(3003));
    EXPECT_EQ(page.calls, 2);
}

TEST(KitFriendsList, APageMayRemoveItselfWhileCalled)
{
    FriendsList list;
    FriendsPage leaving, staying;
    leaving.list = &list;
    // The leaving page goes in first on purpose. Its removal moves the staying page up to the
    // front, and a loop that simply stepped to the next index would then pass it over and leave
    // its count at 0.
    list.AddListener(&leaving);
    list.AddListener(&staying);
    list.ProcessNotificationEvent(Event(1001));
    EXPECT_EQ(leaving.calls, 1);
    EXPECT_EQ(staying.calls, 1);
    EXPECT_EQ(list.GetListenerCount(), 1u);
}
}  // namespace
