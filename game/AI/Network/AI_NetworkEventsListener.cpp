/*
 * Passes game events on to the network handlers. The constructor subscribes one table of callbacks
 * to the event queue and fills an array of handlers indexed by entity type, with the non-entity
 * handler in the last entry. When an event arrives, its callback looks the listener up afresh,
 * picks a handler (for entity events by the id at the start of the record) and hands the record
 * over; with no handler the event is dropped. The end of a dispatch is announced to all handlers,
 * which is when the generic ones send their damage batch. The destructor unsubscribes first and
 * then deletes the handlers.
 */
#include "AI/Network/AI_NetworkEventsListener.h"

#include "AI/Events/EV_EventQueue.h"
#include "AI/Network/AI_NetworkMessages.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"

namespace
{
// Goes from entity id to entity to type to handler. Null, which makes the callbacks drop the
// event, comes back when there is no listener or entity manager, the id is out of range, the slot
// holds no entity or the type has no handler. The range test comes before the lookup, so an id of
// -1 does not reach GetEntity.
aiNetworkEventsHandler* ListenEntityHandler(int32_t entityId)
{
    const aiNetworkEventsListener* listener = aiNetworkEventsListener::GetInstance();
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (listener == nullptr || entities == nullptr || entityId < 0 || entityId >= entities->GetEntityCount())
        return nullptr;
    const aiEntity* entity = entities->GetEntity(entityId);
    if (entity == nullptr)
        return nullptr;
    // The current type wins: an entity with type PlayerAircraft and currentType DyingAircraft gets
    // the handler that sends only deaths. The plain type counts just when the current one is None.
    const aiEntityType type = entity->currentType != aiEntityType_None ? entity->currentType : entity->type;
    // Types must stay below 17, so an entity cannot reach the non-entity handler through its type.
    return int32_t(type) >= 0 && int32_t(type) < aiNetworkEventsListener::kNonEntityEntry
               ? listener->GetHandler(int32_t(type))
               : nullptr;
}

// The cast is unchecked: Record has to be the type that belongs to the event the callback is
// listed under in kListenSubscriptions.
template <class Record>
const Record& ListenPayload(const void* payload)
{
    return *static_cast<const Record*>(payload);
}

// The first field of every record is a 32-bit id.
int32_t ListenFirstField(const void* payload)
{
    return *static_cast<const int32_t*>(payload);
}

// The entity callbacks share this shape. The handler is chosen again at each event, so a changed
// current type takes effect with the next one.
void ListenOnDamage(const void* payload)
{
    if (aiNetworkEventsHandler* handler = ListenEntityHandler(ListenFirstField(payload)))
        handler->OnDamageEffect(ListenPayload<evEvent_DamageEffect>(payload));
}

void ListenOnDying(const void* payload)
{
    if (aiNetworkEventsHandler* handler = ListenEntityHandler(ListenFirstField(payload)))
        handler->OnEntityDying(ListenPayload<evEvent_EntityDying>(payload));
}

void ListenOnRespawn(const void* payload)
{
    if (aiNetworkEventsHandler* handler = ListenEntityHandler(ListenFirstField(payload)))
        handler->OnRespawn(ListenPayload<evEvent_EntityRespawn>(payload));
}

void ListenOnAceKillActivated(const void* payload)
{
    if (aiNetworkEventsHandler* handler = ListenEntityHandler(ListenFirstField(payload)))
        handler->OnAceKillActivated(ListenPayload<evEvent_AceKillActivated>(payload));
}

void ListenOnAceKillStateChange(const void* payload)
{
    if (aiNetworkEventsHandler* handler = ListenEntityHandler(ListenFirstField(payload)))
        handler->OnAceKillStateChange(ListenPayload<evEvent_AceKillStateChange>(payload));
}

// The non-entity handler when the record's first field is not -1.
aiNetworkEventsHandler_NonEntity* ListenNonEntity(const void* payload)
{
    return ListenFirstField(payload) != -1 ? aiNetwork_GetNonEntityHandler() : nullptr;
}

// For the non-entity callbacks the first field only decides whether the event goes on (-1 drops
// it); no entity is looked up here.
void ListenOnScriptMessage(const void* payload)
{
    if (aiNetworkEventsHandler_NonEntity* handler = ListenNonEntity(payload))
        handler->OnScriptMessage(ListenPayload<evEvent_ScriptMessage>(payload));
}

void ListenOnRecycle(const void* payload)
{
    if (aiNetworkEventsHandler_NonEntity* handler = ListenNonEntity(payload))
        handler->OnRecycleEntities(ListenPayload<evEvent_RecycleEntities>(payload));
}

void ListenOnObjective(const void* payload)
{
    if (aiNetworkEventsHandler_NonEntity* handler = ListenNonEntity(payload))
        handler->OnPlayerObjectiveStateChange(ListenPayload<evEvent_PlayerObjectiveStateChange>(payload));
}

// Has no -1 test: the text is passed on whatever the first field holds.
void ListenOnReplicatedValues(const void* payload)
{
    if (aiNetworkEventsHandler_NonEntity* handler = aiNetwork_GetNonEntityHandler())
        handler->OnReplicatedValues(ListenPayload<evEvent_VariableReplicationUpdate>(payload).text);
}

void ListenOnFlakFire(const void* payload)
{
    if (aiNetworkEventsHandler_NonEntity* handler = ListenNonEntity(payload))
        handler->OnFlakFire(ListenPayload<evEvent_FlakFire>(payload));
}

void ListenOnTurretTarget(const void* payload)
{
    if (aiNetworkEventsHandler_NonEntity* handler = ListenNonEntity(payload))
        handler->OnTurretTarget(ListenPayload<evEvent_TurretTarget>(payload));
}

void ListenOnStatisticChange(const void* payload)
{
    if (aiNetworkEventsHandler_NonEntity* handler = ListenNonEntity(payload))
        handler->OnStatisticChange(ListenPayload<evEvent_StatisticChange>(payload));
}

void ListenOnTeamStatisticChange(const void* payload)
{
    aiNetworkEventsHandler_NonEntity* handler = aiNetwork_GetNonEntityHandler();
    // The unsigned cast lets one comparison check both ends: 0 to 4 pass, while -1 becomes
    // 4294967295 and is dropped.
    if (handler != nullptr && uint32_t(ListenFirstField(payload)) <= 4)
        handler->OnTeamStatisticChange(ListenPayload<evEvent_TeamStatisticChange>(payload));
}

void ListenOnStatisticsUpdate(const void* payload)
{
    if (aiNetworkEventsHandler_NonEntity* handler = ListenNonEntity(payload))
        handler->OnStatisticsUpdate(ListenPayload<evEvent_StatisticsUpdate>(payload));
}

void ListenOnTokenRequest(const void* payload)
{
    if (aiNetworkEventsHandler_NonEntity* handler = ListenNonEntity(payload))
        handler->OnTokenRequest(ListenPayload<evEvent_TokenRequest>(payload));
}

// Runs through all 18 entries and skips the empty ones. Handlers that do not override
// OnEventsDispatched inherit the empty one, so only the generic handlers act on it.
void ListenOnDispatchEnd(const void*)
{
    const aiNetworkEventsListener* listener = aiNetworkEventsListener::GetInstance();
    for (int32_t entry = 0; listener != nullptr && entry < aiNetworkEventsListener::kEntryCount; ++entry)
        if (aiNetworkEventsHandler* handler = listener->GetHandler(entry))
            handler->OnEventsDispatched();
}

struct ListenSubscription
{
    int32_t type;
    evEventListener callback;
};

// The constructor, the destructor and GetSubscribedEvents all walk this table, so what is added is
// also what gets removed. A new row needs a callback that casts to the record type of its event.
const ListenSubscription kListenSubscriptions[] = {
    {evEventType_DamageEffect, &ListenOnDamage},
    {evEventType_EntityDying, &ListenOnDying},
    {evEventType_EntityRespawn, &ListenOnRespawn},
    {evEventType_AceKillActivated, &ListenOnAceKillActivated},
    {evEventType_AceKillStateChange, &ListenOnAceKillStateChange},
    {evEventType_ScriptMessage, &ListenOnScriptMessage},
    {evEventType_RecycleEntities, &ListenOnRecycle},
    {evEventType_PlayerObjectiveStateChange, &ListenOnObjective},
    {evEventType_VariableReplicationUpdate, &ListenOnReplicatedValues},
    {evEventType_FlakFire, &ListenOnFlakFire},
    {evEventType_TurretTarget, &ListenOnTurretTarget},
    {evEventType_StatisticChange, &ListenOnStatisticChange},
    {evEventType_TeamStatisticChange, &ListenOnTeamStatisticChange},
    {evEventType_StatisticsUpdate, &ListenOnStatisticsUpdate},
    {evEventType_TokenRequest, &ListenOnTokenRequest},
    {evEventType_DispatchEnd, &ListenOnDispatchEnd},
};
constexpr uint32_t kSubscriptionCount = uint32_t(sizeof(kListenSubscriptions) / sizeof(kListenSubscriptions[0]));
// Adding or removing a row means changing this number too.
static_assert(kSubscriptionCount == 16);
} // namespace

aiNetworkEventsListener::aiNetworkEventsListener()
{
    // A mission's resend flags start clear and go with it.
    aiNetwork_ClearHealthResends();
    // Without an event manager the handlers are still made and can be called directly through
    // GetNonEntityHandler, but no events arrive.
    if (evEventManager* events = evEventManager::GetInstance())
        for (const ListenSubscription& subscription : kListenSubscriptions)
            events->AddListener(subscription.type, subscription.callback);
    // Each type gets its own handler object and so its own damage batch; hits are merged within
    // one type's batch, not across types. Entries not set in this constructor stay null.
    for (const aiEntityType type : {aiEntityType_SimpleAIAircraft, aiEntityType_ComplexAIAircraft, aiEntityType_PlayerAircraft})
        m_handlers[type] = new aiNetworkEventsHandler_Generic();
    m_handlers[aiEntityType_DyingAircraft] = new aiNetworkEventsHandler_DyingPlane();
    // A dying vehicle keeps the generic handler, unlike a dying aircraft, so its damage and
    // respawn events are still handled.
    for (const aiEntityType type : {aiEntityType_FlakGun, aiEntityType_ComplexVehicle, aiEntityType_DyingVehicle,
                                    aiEntityType_Spotlight})
        m_handlers[type] = new aiNetworkEventsHandler_Generic();
    m_handlers[kNonEntityEntry] = new aiNetworkEventsHandler_NonEntity();
}

aiNetworkEventsListener::~aiNetworkEventsListener()
{
    aiNetwork_ClearHealthResends();
    if (evEventManager* events = evEventManager::GetInstance())
        for (const ListenSubscription& subscription : kListenSubscriptions)
            events->RemoveListener(subscription.type, subscription.callback);
    // Entries are set to null after the delete so that GetHandler cannot return a dead pointer;
    // deleting an empty entry does nothing.
    for (aiNetworkEventsHandler*& handler : m_handlers)
    {
        delete handler;
        handler = nullptr;
    }
}

aiNetworkEventsHandler_NonEntity* aiNetworkEventsListener::GetNonEntityHandler() const
{
    // The downcast holds because the constructor puts nothing but a NonEntity handler in this
    // entry.
    return static_cast<aiNetworkEventsHandler_NonEntity*>(m_handlers[kNonEntityEntry]);
}

// Returns a static array that is refilled with the same values on each call; the caller must not
// free it. count may be null.
const int32_t* aiNetworkEventsListener::GetSubscribedEvents(uint32_t* count)
{
    static int32_t types[kSubscriptionCount] = {};
    for (uint32_t i = 0; i < kSubscriptionCount; ++i)
        types[i] = kListenSubscriptions[i].type;
    if (count != nullptr)
        *count = kSubscriptionCount;
    return types;
}

aiNetworkEventsHandler_NonEntity* aiNetwork_GetNonEntityHandler()
{
    const aiNetworkEventsListener* listener = aiNetworkEventsListener::GetInstance();
    return listener != nullptr ? listener->GetNonEntityHandler() : nullptr;
}
