#include "kit/Services/FriendsList.h"

namespace Ostrel
{
void FriendsList::ProcessNotificationEvent(const NotificationEvent& event)
{
    const uint32_t category = event.GetCategory();
    if (category != NotificationEvent::Friendship && category != NotificationEvent::FriendStatus)
        return;
    CallEach([](FriendsPageListener& page) { page.OnFriendListChanged(); });
}

void InvitationList::ProcessNotificationEvent(const NotificationEvent& event)
{
    // A game invitation arrived (3) or was cancelled (6).
    const uint32_t subtype = event.GetSubtype();
    if (event.GetCategory() != NotificationEvent::GameInvitation || (subtype != 3 && subtype != 6))
        return;
    CallEach([](InvitationsPageListener& page) { page.OnInvitationListChanged(); });
}
}  // namespace Ostrel
