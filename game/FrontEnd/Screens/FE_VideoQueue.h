#pragma once
// The video queues of the global database: a queue hands out its videos one visit at a time,
// wrapping to the first after the last.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

struct muloVideoQueueItem
{
    crString FileName;        // below "videos"
    crString DialoguePath;    // "global/sound/dialogue/<language>/<path>"; empty for none
    crString MusicPath;       // "global/sound/<path>"; empty for none
    bool IsLocalised = false; // "<name>_<language>"
    bool Skippable = true;
    dbVector<crString> CompletedMissions;  // all completed in the profile for the item to play
};

class muloVideoQueue : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    // The item at the next index (wrapping to the first after the last); null without items.
    const muloVideoQueueItem* NextItem();
    int32_t GetNextIndex() const { return m_next; }

    dbVector<muloVideoQueueItem> Videos;

private:
    int32_t m_next = 0;
};
