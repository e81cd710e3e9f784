// The front end's video records (subtitle players, video queues): database types that the game
// and the database tool both link.
#include "Database/DB_Registration.h"
#include "FrontEnd/Screens/FE_SubtitlePlayer.h"
#include "FrontEnd/Screens/FE_VideoQueue.h"

DB_REGISTER_STRUCT(muloSubtitle)
{
    DB_ATTRIBUTE_AS("time", time);
    DB_ATTRIBUTE_AS("text", text);
    DB_ATTRIBUTE_AS("duration", duration);
}

DB_REGISTER_CLASS(muloSubtitlePlayer, dbNamedObject)
{
    DB_ATTRIBUTE(SubtitleData);
    DB_ATTRIBUTE(Font);
    DB_ATTRIBUTE(FontScale);
}

DB_REGISTER_STRUCT(muloVideoQueueItem)
{
    DB_ATTRIBUTE(FileName);
    DB_ATTRIBUTE(DialoguePath);
    DB_ATTRIBUTE(MusicPath);
    DB_ATTRIBUTE(IsLocalised);
    DB_ATTRIBUTE(Skippable);
    DB_ATTRIBUTE(CompletedMissions);
}

DB_REGISTER_CLASS(muloVideoQueue, dbNamedObject)
{
    DB_ATTRIBUTE(Videos);
}

dbObjectType* muloSubtitlePlayer::GetStaticObjectType()
{
    return dbClassTypeCache<muloSubtitlePlayer>::Get();
}

dbObjectType* muloVideoQueue::GetStaticObjectType()
{
    return dbClassTypeCache<muloVideoQueue>::Get();
}

// Walks Videos through m_next, which persists between calls. With three items the calls return
// items 0, 1 and 2 and leave m_next at 3; the fourth call resets it to 0 and returns item 0 again.
// The wrap happens on the next call, so after the last item GetNextIndex equals the item count,
// not 0.
const muloVideoQueueItem* muloVideoQueue::NextItem()
{
    if (m_next >= int32_t(Videos.size()))
        m_next = 0;
    if (Videos.size() == 0)
        return nullptr;
    // Points at the element inside Videos, not at a copy.
    return &Videos[size_t(m_next++)];
}
