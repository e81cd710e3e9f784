/*
 * Takes in pushed notification events, hands them to handlers and queues the UI notifications made
 * from them. DispatchMethod checks the method, the sender and the record in that order, and only
 * then calls ProcessNotificationEvent. A NotificationEventManager with a delegate asks it both
 * whether to take a request and to deliver the event, so clones share the prototype's handlers and
 * end points. CVNotificationManager is itself a handler, with a second list of handlers behind it.
 * The client class writes the record that DispatchMethod reads.
 */
#include "kit/Services/NotificationEventManager.h"

#include "kit/Calls/Core/ErrorCodes.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Data/Message.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Transport/Security/Credentials.h"

namespace Ostrel
{
SystemSetting CVNotificationManager::QueueLimit("NotificationQueueLimit", 64);

void _Proto_NotificationProtocolServer::DispatchMethod(Message& request, Message& body, bool& respond)
{
    uint32_t method = 0;
    // A request too short for a method number leaves respond untouched; past this point each
    // outcome is answered.
    if (!request.Read(method))
        return;
    respond = true;
    // Only the low 16 bits choose the method, so 0x00050001 is taken as method 1.
    if ((method & 0xFFFF) != NotificationProtocol::ProcessNotificationEvent)
    {
        SetOperationResult(Result(CallResult::UnknownMethod));
        return;
    }
    // The sender is checked before the record is read, so a refused request is not parsed.
    if (!TakesFrom(GetCurrentCaller()))
    {
        SetOperationResult(Result(NotificationProtocol::Refused));
        return;
    }
    NotificationEvent event;
    ReadRecord(request, event);
    // One test after the whole record keeps a partly read event from the handlers.
    if (request.HasError())
    {
        SetOperationResult(Result(CallResult::Unknown));
        return;
    }
    ProcessNotificationEvent(event);
    body.Write(uint32_t(NotificationProtocol::ProcessNotificationEvent + ResponseBit));
}

bool NotificationEventManager::RegisterHandler(NotificationEventHandler* handler)
{
    ScopedCS hold(Core::GetCoreLock());
    // Null is turned away before the insert, so delivery can call each entry without a test.
    return handler != nullptr && m_handlers.insert(handler).second;
}

bool NotificationEventManager::UnregisterHandler(NotificationEventHandler* handler)
{
    ScopedCS hold(Core::GetCoreLock());
    return m_handlers.erase(handler) != 0;
}

// The pointers are kept for comparison by identity, not owned. Set them on the prototype: a
// clone's own pair is not consulted.
void NotificationEventManager::SetTrustedEndPoints(EndPoint* secure, EndPoint* special)
{
    ScopedCS hold(Core::GetCoreLock());
    m_secure = secure;
    m_special = special;
}

void NotificationEventManager::TrustCredentials(const Credentials& credentials)
{
    const auto& special = credentials.GetSpecialProtocols();
    // front() needs a non-empty list; without special protocols the special end point becomes
    // null. A later call replaces both.
    SetTrustedEndPoints(credentials.GetEndPoint(NotificationProtocol::ProtocolId),
                        special.empty() ? nullptr : credentials.GetEndPoint(special.front()));
}

bool NotificationEventManager::TakesFrom(EndPoint* endPoint) const
{
    if (m_delegate != nullptr)
        return m_delegate->TakesFrom(endPoint);
    // A request with no end point is the process's own (loopback).
    return endPoint == nullptr || endPoint == m_secure || endPoint == m_special;
}

void NotificationEventManager::ProcessNotificationEvent(const NotificationEvent& event)
{
    if (m_delegate != nullptr)
    {
        m_delegate->ProcessNotificationEvent(event);
        return;
    }
    // A handler may unregister itself while it runs.
    const auto handlers = m_handlers;
    for (NotificationEventHandler* handler : handlers)
        handler->ProcessNotificationEvent(event);
}

CVNotificationManager::~CVNotificationManager()
{
    // Queued notifications are owned by the queue. Handlers are not, so only their pointers are
    // dropped.
    for (UINotification* notification : m_notifications)
        delete notification;
    m_notifications.clear();
    m_handlers.clear();
}

// Takes out the first match only, so a handler added twice stays in once.
bool CVNotificationManager::RemoveHandler(NotificationEventHandler* handler)
{
    for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it)
        if (*it == handler)
        {
            m_handlers.erase(it);
            return true;
        }
    return false;
}

// Serial 0 counts as new each time: 7, 7, 0, 7 give true, false, true, true, because the 0
// replaces the remembered 7.
bool CVNotificationManager::SetShownNotification(uint32_t serial)
{
    if (serial != 0 && serial == m_shownSerial)
    {
        m_newNotification = false;
        return false;
    }
    m_newNotification = true;
    m_shownSerial = serial;
    return true;
}

// The caller owns the result.
UINotification* CVNotificationManager::MakeNotification(const NotificationEvent& event)
{
    switch (event.GetCategory())
    {
    case NotificationEvent::Friendship:
    {
        static const uint32_t ids[] = {UINotificationID::DeclineFriendship, UINotificationID::AcceptFriendship,
                                       UINotificationID::FriendshipRequest};
        // Keeps the index inside the three-entry table: 0 is a decline, 1 an accept, 2 a request.
        if (event.m_secondParameter > 2)
            return nullptr;
        return new UINotification(ids[event.m_secondParameter], event.m_firstParameter);
    }
    case NotificationEvent::GameInvitation:
    {
        uint32_t id;
        switch (event.GetSubtype())
        {
        case 3: id = UINotificationID::GameInvite; break;
        case 4: id = UINotificationID::AcceptGameInvite; break;
        case 5: id = UINotificationID::DeclineGameInvite; break;
        case 2: id = UINotificationID::CancelGameParticipation; break;
        case 6: id = UINotificationID::CancelGameInvitation; break;
        default: return nullptr;
        }
        return new UINotification(id, event.m_secondParameter);
    }
    case NotificationEvent::FriendStatus:
        return new UINotification(UINotificationID::ChangeFriendStatus, event.m_firstParameter);
    default:
        return nullptr;
    }
}

void CVNotificationManager::ProcessNotificationEvent(const NotificationEvent& event)
{
    if (UINotification* notification = MakeNotification(event))
    {
        // A setting of zero or less counts as 1. With a limit of 0 the loop below would go on to
        // an empty list and call front() on it.
        const size_t limit = size_t(QueueLimit.GetValue() > 0 ? QueueLimit.GetValue() : 1);
        // Makes room for one more: at a limit of 64, a 65th notification drops one. If the setting
        // falls from 64 to 10, a full queue drops 55 and ends at 10 after the push.
        while (m_notifications.size() >= limit)
        {
            if (!m_warnedFull)
            {
                EventLog::Log(EventLog::Warning, "%s", "The notification queue is full: the oldest notifications are dropped.");
                m_warnedFull = true;
            }
            delete m_notifications.front();
            m_notifications.pop_front();
        }
        m_notifications.push_back(notification);
    }
    // Events that make no notification are forwarded too. Queuing comes first, so a handler
    // already finds the new notification in the queue.
    for (NotificationEventHandler* handler : m_handlers)
        handler->ProcessNotificationEvent(event);
}

bool NotificationProtocolClient::CallProcessNotificationEvent(ProtocolCallContext* context, const NotificationEvent& event)
{
    Message request;
    if (!BeginRequest(request, context, NotificationProtocol::ProcessNotificationEvent))
        return false;
    WriteRecord(request, event);
    return SendRequest(context, request);
}

bool NotificationProtocolClient::ReadResponse(Message&, uint16_t methodId, ProtocolCallContext*)
{
    // No values are read from the answer; the method number is the whole check.
    return methodId == NotificationProtocol::ProcessNotificationEvent;
}
}  // namespace Ostrel
