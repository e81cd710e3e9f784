/*
 * Queues messages on entities and logs a queue that has no room left. The four public senders all
 * end in Deliver: the two that take an index first turn it into an entity, the other two are
 * handed one. Deliver fetches the entity's queue, posts the message there, and logs a warning and
 * a dump if the post fails. A slot's type field is the only sign that it is in use, with 0 for
 * empty.
 */
#include "AI/World/AI_EntityMessages.h"

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Tracing/CR_Log.h"

namespace
{
// The dump names this file as its readers know it; each of its six pieces is a line.
constexpr const char* kDumpSource = "game/ai/AI_EntityMessages";

// The attribute makes the compiler check the values from parameter 3 on against the format in
// parameter 2.
void LogFromDumpSource(int32_t line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogFromDumpSource(int32_t line, const char* format, ...)
{
    // Set before printing, so that the log entry carries kDumpSource and the caller's line instead
    // of this helper's position.
    crLog_SetSourceLocation(kDumpSource, line, false);
    va_list arguments;
    va_start(arguments, format);
    crLog_Print(crLog_LevelInfo, format, arguments, 0);
    va_end(arguments);
}

// Posts the message; false when the entity has no queue or the queue is full (logged).
bool Deliver(const aiEntity& entity, const aiEntityMessage& message)
{
    aiEntityMessageQueue* queue = aiMessagingRights_GetMessageQueue(entity);
    // An entity without a queue is no error: it returns false and logs nothing.
    if (queue == nullptr)
        return false;
    if (aiEntityMessageQueue_Post(queue, message))
        return true;
    crLog_Info("Can't send message to entity %d(%d) - it has too many messages queued\n", entity.GetId(),
               entity.GetPlacementID());
    aiEntityMessageQueue_Dump(queue);
    return false;
}

const aiEntity* EntityMessagesFindEntity(int32_t entityIndex)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    // With 10 entities the indices 0 to 9 pass, while -1 and 10 give null. GetEntity's result is
    // not checked here, so callers must test for null.
    if (manager == nullptr || entityIndex < 0 || entityIndex >= manager->GetEntityCount())
        return nullptr;
    return manager->GetEntity(entityIndex);
}
} // namespace

aiEntityMessage aiEntityMessage::MakeMessage(int32_t type, int32_t senderId, const maVector3D& offset, bool flag)
{
    aiEntityMessage message = {};
    message.type = type;
    message.senderId = senderId;
    message.otherId = -1;
    message.offset[0] = offset.x;
    message.offset[1] = offset.y;
    message.offset[2] = offset.z;
    message.value0 = -1.0f;
    message.value1 = 10.0f;
    message.value2 = 50.0f;
    message.integer0 = 0;
    message.integer1 = 0;
    message.flag = flag;
    return message;
}

bool aiEntityMessage::IsEqual(const aiEntityMessage& other) const
{
    if (type != other.type)
        return false;
    // Type 1 messages match whoever sent them and whatever they carry, so one that waits can stand
    // for a later one.
    if (type == 1)
        return true;
    // Exact float comparison means that a NaN in any float field makes a message differ even from
    // its own copy.
    return senderId == other.senderId && otherId == other.otherId && offset[0] == other.offset[0] &&
           offset[1] == other.offset[1] && offset[2] == other.offset[2] && value0 == other.value0 &&
           value1 == other.value1 && value2 == other.value2 && flag == other.flag && integer0 == other.integer0 &&
           integer1 == other.integer1;
}

bool aiEntityMessageQueue_Post(aiEntityMessageQueue* queue, const aiEntityMessage& message)
{
    // With types 5, 0, 0, 0 a different message lands in the second slot, while a repeat of the
    // first stops at slot one and changes nothing.
    for (aiEntityMessage& slot : queue->slots)
    {
        if (slot.type == 0)
        {
            slot = message;
            return true;
        }
        if (slot.IsEqual(message))
            return true;
    }
    return false;
}

void aiEntityMessageQueue_Dump(const aiEntityMessageQueue* queue)
{
    LogFromDumpSource(__LINE__, "Messages: ");
    // Empty slots are printed too, as type 0.
    for (const aiEntityMessage& slot : queue->slots)
        LogFromDumpSource(__LINE__, "(Type %d eID %d oID %d off[%.03f,%.03f,%.03f])", slot.type, slot.senderId,
                          slot.otherId, double(slot.offset[0]), double(slot.offset[1]), double(slot.offset[2]));
    LogFromDumpSource(__LINE__, "\n");
}

aiEntityMessageQueue* aiMessagingRights_GetMessageQueue(const aiEntity& entity)
{
    // The component data comes untyped; a null pointer stays null through the cast, which Deliver
    // relies on.
    return static_cast<aiEntityMessageQueue*>(aiEntity_GetComponentData(entity, aiEntityComponentType_Messages));
}

void aiMessagingRights_SendMessageToEntity(const aiEntity& entity, const aiEntityMessage& message)
{
    Deliver(entity, message);
}

bool aiMessagingRights_TrySendMessageToEntity(const aiEntity& entity, const aiEntityMessage& message)
{
    return Deliver(entity, message);
}

void aiMessagingRights_SendMessage(int32_t entityIndex, const aiEntityMessage& message)
{
    if (const aiEntity* entity = EntityMessagesFindEntity(entityIndex))
        Deliver(*entity, message);
}

bool aiMessagingRights_TrySendMessage(int32_t entityIndex, const aiEntityMessage& message)
{
    const aiEntity* entity = EntityMessagesFindEntity(entityIndex);
    // The null test must come first, as Deliver takes a reference. An unknown index and a full
    // queue both give false.
    return entity != nullptr && Deliver(*entity, message);
}
