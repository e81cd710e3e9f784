#pragma once
// The two notification handlers of the lobby binding that tell the pages on screen to refresh:
// FriendsList calls every friends page on a friendship event (category 1) or a friend's status
// change (category 5); InvitationList calls every invitations page when a game invitation arrives
// (3003) or is cancelled (3006). Pages are called in the order they were added; a page added
// twice is called twice and must be removed twice. The lists do not own the pages and take no
// lock: registration and delivery run on the same thread.

#include <list>

#include "kit/Core/MemoryManager.h"
#include "kit/Services/NotificationEventManager.h"

namespace Ostrel
{
// A page that shows the friends list.
class FriendsPageListener
{
public:
    virtual ~FriendsPageListener() = default;
    virtual void OnFriendListChanged() = 0;
};

// A page that shows the game invitations.
class InvitationsPageListener
{
public:
    virtual ~InvitationsPageListener() = default;
    virtual void OnInvitationListChanged() = 0;
};

template <class Page>
class PageListeners
{
public:
    void AddListener(Page* page) { m_pages.push_back(page); }
    // The first entry for the page; false when it is not listed.
    bool RemoveListener(Page* page)
    {
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it)
            if (*it == page)
            {
                m_pages.erase(it);
                return true;
            }
        return false;
    }
    size_t GetListenerCount() const { return m_pages.size(); }

protected:
    // A page may remove itself while it is called.
    template <class Call>
    void CallEach(Call call)
    {
        for (auto it = m_pages.begin(); it != m_pages.end();)
        {
            Page* page = *it++;
            call(*page);
        }
    }

private:
    std::list<Page*, KitAllocator<Page*>> m_pages;
};

class FriendsList : public NotificationEventHandler, public PageListeners<FriendsPageListener>
{
public:
    ~FriendsList() override = default;
    void ProcessNotificationEvent(const NotificationEvent& event) override;
};

class InvitationList : public NotificationEventHandler, public PageListeners<InvitationsPageListener>
{
public:
    ~InvitationList() override = default;
    void ProcessNotificationEvent(const NotificationEvent& event) override;
};
}  // namespace Ostrel
