#pragma once
// Entity messages: small fixed-size records that one entity queues on another (orders, break
// calls, near-miss warnings). A receiver's Messages component holds four slots; its own logic
// reads and empties them. Sends happen on the main thread and never allocate.

#include <cstdint>

#include "Maths/MA_Vector.h"

class aiEntity;

// Copied as a block: no constructor, so that a zeroed slot is an empty one (type 0).
struct aiEntityMessage
{
    int32_t type;
    int32_t senderId;
    int32_t otherId;
    float offset[3];
    float value0;
    float value1;
    float value2;
    int32_t integer0;
    int32_t integer1;
    bool flag;

    // Other id -1, values -1, 10 and 50, integers 0.
    static aiEntityMessage MakeMessage(int32_t type, int32_t senderId, const maVector3D& offset, bool flag);
    // Same type and either type 1 or every other field equal (floats compared exactly).
    bool IsEqual(const aiEntityMessage& other) const;
};

constexpr int32_t aiEntityMessageQueue_Slots = 4;

struct aiEntityMessageQueue
{
    aiEntityMessage slots[aiEntityMessageQueue_Slots];
};

static_assert(sizeof(aiEntityMessage) == 48, "the message is a 48-byte record");
static_assert(sizeof(aiEntityMessageQueue) == 192, "the queue fills the Messages component");

// Walks the slots from the first: an empty one takes the message (true); an equal one means
// already delivered (true, nothing changes); four other messages mean full (false).
bool aiEntityMessageQueue_Post(aiEntityMessageQueue* queue, const aiEntityMessage& message);
// Logs "Messages: ", one line per slot and the closing newline (six lines).
void aiEntityMessageQueue_Dump(const aiEntityMessageQueue* queue);

// The entity's Messages component (its own when it keeps it, else its type table's, with reads
// during the job phase reported); null when it has none.
aiEntityMessageQueue* aiMessagingRights_GetMessageQueue(const aiEntity& entity);
// A full queue drops the message with a logged warning and a dump of the queue.
void aiMessagingRights_SendMessageToEntity(const aiEntity& entity, const aiEntityMessage& message);
// True when the message was queued or an equal one waits; false without a queue or when full.
bool aiMessagingRights_TrySendMessageToEntity(const aiEntity& entity, const aiEntityMessage& message);
// By entity id: an id outside the entity table (-1 included) or without an entity sends nothing.
void aiMessagingRights_SendMessage(int32_t entityIndex, const aiEntityMessage& message);
bool aiMessagingRights_TrySendMessage(int32_t entityIndex, const aiEntityMessage& message);
