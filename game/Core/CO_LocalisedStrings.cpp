#include "Core/CO_LocalisedStrings.h"

#include "Localisation/CR_StringTable.h"
#include "Tracing/CR_Log.h"

crString coLocalisedStrings_GetString(const char* key)
{
    if (key == nullptr || key[0] == '\0')
        return crString();
    crStringTableManager* manager = crStringTableManager::GetInstance();
    const crString* found = manager != nullptr ? manager->FindString(key) : nullptr;
    if (found != nullptr)
        return *found;
    static int32_t misses = 0;
    crLog_WarningRepeated(++misses, "The string <%s> was not localised.\n", key);
    return crString();
}
