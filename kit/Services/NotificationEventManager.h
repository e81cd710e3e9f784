#pragma once
// Protocol 14, the events the back end pushes. NotificationEventManager serves method 1
// (ProcessNotificationEvent; any other method is answered 0x80010002 with nothing delivered) and
// hands each event to its handlers in the order of their addresses; a clone made for a peer
// forwards to its prototype. A request from an end point other than the trusted ones (the
// logged-in credentials' secure and special end points) is answered 0x80010006 and not delivered.
// CVNotificationManager turns the events the UI shows into UI notifications (a queue bounded by
// the setting "NotificationQueueLimit", the oldest dropped), then forwards each event to its own
// handlers in the order they were added. NotificationProtocolClient is the sending side.

#include <cstdint>
#include <list>
#include <set>

#include "kit/Calls/Protocol.h"
#include "kit/Core/SystemSetting.h"
#include "kit/Core/Text/UINotification.h"
#include "kit/Records/NotificationEvent.h"

namespace Ostrel
{
class Credentials;

struct NotificationProtocol
{
    static constexpr uint8_t ProtocolId = 14;
    enum Method : uint32_t
    {
        ProcessNotificationEvent = 1
    };
    // A request from a peer the manager does not take events from.
    static constexpr uint32_t Refused = 0x80010006;
};

class NotificationEventHandler : public RootObject
{
public:
    virtual ~NotificationEventHandler() = default;
    virtual void ProcessNotificationEvent(const NotificationEvent& event) = 0;
};

class _Proto_NotificationProtocolServer : public ServerProtocol
{
public:
    _Proto_NotificationProtocolServer() { SetProtocolId(NotificationProtocol::ProtocolId); }
    void DispatchMethod(Message& request, Message& body, bool& respond) override;
    virtual void ProcessNotificationEvent(const NotificationEvent& event) = 0;

protected:
    // Whether a request from the end point is taken (every one by default).
    virtual bool TakesFrom(EndPoint*) const { return true; }
};

class NotificationEventManager : public _Proto_NotificationProtocolServer
{
public:
    explicit NotificationEventManager(NotificationEventManager* delegate = nullptr) : m_delegate(delegate) {}
    const char* GetName() const { return "NotificationEventManager"; }

    // Under the kit core lock; false when present (absent) already.
    bool RegisterHandler(NotificationEventHandler* handler);
    bool UnregisterHandler(NotificationEventHandler* handler);
    // The end points requests are taken from (null: none); a clone asks its prototype.
    void SetTrustedEndPoints(EndPoint* secure, EndPoint* special);
    // The logged-in credentials' secure and special end points.
    void TrustCredentials(const Credentials& credentials);
    Protocol* CreateForPeer(EndPoint*) override { return new NotificationEventManager(this); }
    void ProcessNotificationEvent(const NotificationEvent& event) override;

protected:
    bool TakesFrom(EndPoint* endPoint) const override;

private:
    NotificationEventManager* m_delegate;
    std::set<NotificationEventHandler*, std::less<NotificationEventHandler*>, KitAllocator<NotificationEventHandler*>>
        m_handlers;
    EndPoint* m_secure = nullptr;
    EndPoint* m_special = nullptr;
};

class NotificationManager
{
public:
    typedef std::list<UINotification*, KitAllocator<UINotification*>> NotificationList;
    virtual ~NotificationManager() = default;
    virtual NotificationList& GetNotifications() = 0;
    virtual const NotificationList& GetNotifications() const = 0;
    virtual bool HasNotifications() const = 0;
    virtual bool IsNewNotification() const = 0;
    virtual bool SetShownNotification(uint32_t serial) = 0;
};

class CVNotificationManager : public NotificationManager, public NotificationEventHandler
{
public:
    // The most UI notifications queued at once.
    static SystemSetting QueueLimit;

    CVNotificationManager() = default;
    ~CVNotificationManager() override;
    CVNotificationManager(const CVNotificationManager&) = delete;
    CVNotificationManager& operator=(const CVNotificationManager&) = delete;

    // A handler added twice sees each event twice.
    void AddHandler(NotificationEventHandler* handler) { m_handlers.push_back(handler); }
    bool RemoveHandler(NotificationEventHandler* handler);

    NotificationList& GetNotifications() override { return m_notifications; }
    const NotificationList& GetNotifications() const override { return m_notifications; }
    bool HasNotifications() const override { return !m_notifications.empty(); }
    bool IsNewNotification() const override { return m_newNotification; }
    // The same non-zero serial again: false (no longer new); otherwise true and remembered.
    bool SetShownNotification(uint32_t serial) override;
    void ProcessNotificationEvent(const NotificationEvent& event) override;

    // The UI notification an event makes, or null.
    static UINotification* MakeNotification(const NotificationEvent& event);

private:
    std::list<NotificationEventHandler*, KitAllocator<NotificationEventHandler*>> m_handlers;
    NotificationList m_notifications;
    uint32_t m_shownSerial = 0;
    bool m_newNotification = true;
    bool m_warnedFull = false;
};

class NotificationProtocolClient : public ClientProtocol
{
public:
    NotificationProtocolClient() { SetProtocolId(NotificationProtocol::ProtocolId); }
    bool CallProcessNotificationEvent(ProtocolCallContext* context, const NotificationEvent& event);
    bool ReadResponse(Message& response, uint16_t methodId, ProtocolCallContext* context) override;
};
}  // namespace Ostrel
