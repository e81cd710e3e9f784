/*
 * Looks up localised strings and decides which language the game runs in. The language is worked
 * out on the first request from the system language, the presence of its string table and the
 * enabled flags, then cached until a reset. Languages must therefore be enabled, and the file
 * system started, before that first request. The table loader builds its path from the language
 * name, which a folder override can replace.
 */
#include "Core/CO_LocalisedStrings.h"

#include "FileIO/FI_FileSystem.h"
#include "Localisation/CR_StringTable.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/EN_Environment.h"

#include <atomic>

namespace
{
std::atomic<crLanguage> s_language{crLanguage_System}; // crLanguage_System: not decided
bool s_enabled[coLocalisedStrings_FlaggedLanguages] = {};
std::atomic<int32_t> s_misses{0};
char s_folderOverride[64] = {};

bool IsFlagged(crLanguage language)
{
    // Each index into s_enabled passes this check first, so values outside the array do not reach
    // it.
    return language >= 0 && language < coLocalisedStrings_FlaggedLanguages;
}

crString LanguageName(crLanguage language)
{
    crString name;
    crLocalisation_GetLanguageName(name, language);
    return name;
}

// The system table exists for the language folder (the file system must be running).
bool HasStringTables(const crString& folder)
{
    if (!fiSystem_IsStarted())
        return false;
    char path[256];
    crCStr_Format(path, sizeof(path), coLocalisedStrings_SystemTablePath, folder.c_str());
    return fiFileExists(path);
}
}  // namespace

crString coLocalisedStrings_GetString(const char* key)
{
    if (key == nullptr || key[0] == '\0')
        return crString();
    crStringTableManager* manager = crStringTableManager::GetInstance();
    const crString* found = manager != nullptr ? manager->FindString(key) : nullptr;
    if (found != nullptr)
        return *found;
    // fetch_add gives the old count, so the first miss is reported as 1. The count is shared by
    // all keys, so repeats are judged over all misses, not per key.
    const int32_t misses = s_misses.fetch_add(1, std::memory_order_relaxed) + 1;
    if (crLog_ShouldReportRepeat(crLog_LevelWarning, misses))
        crLog_WarningRepeated(misses, "The string <%s> was not localised.\n", key);
    return crString();
}

crLanguage coLocalisedStrings_GetLanguage()
{
    const crLanguage decided = s_language.load(std::memory_order_acquire);
    if (decided != crLanguage_System)
        return decided;
    const crString system = LanguageName(crLanguage_System);
    crLanguage language;
    if (HasStringTables(system))
    {
        language = coLocalisedStrings_CheckLanguageEnabled(crLocalisation_GetSystemLanguage());
    }
    else
    {
        crLog_Warning("%s is an unsupported language, reverting to english", system.c_str());
        language = crLanguage_English;
    }
    // Stored even after a fallback, so later calls skip the file check and its warning; enabling a
    // language afterwards changes nothing until a reset.
    s_language.store(language, std::memory_order_release);
    return language;
}

crLanguage coLocalisedStrings_CheckLanguageEnabled(crLanguage language)
{
    if (IsFlagged(language) && s_enabled[language])
        return language;
    crLog_Warning("%s is not an enabled language, reverting to english", LanguageName(language).c_str());
    return crLanguage_English;
}

crLanguage coLocalisedStrings_EnableLanguage(crLanguage language)
{
    if (!IsFlagged(language))
    {
        crLog_Error("coLocalisedStrings_EnableLanguage - language %d has no enabled flag (only 0 to %d)\n",
                    int(language), coLocalisedStrings_FlaggedLanguages - 1);
        // The argument comes back on both paths, so the result does not tell whether the flag was
        // set.
        return language;
    }
    s_enabled[language] = true;
    return language;
}

void coLocalisedStrings_DisableLanguage(crLanguage language)
{
    if (IsFlagged(language))
        s_enabled[language] = false;
}

crString coLocalisedStrings_GetLanguageName()
{
    // The override replaces only the name; the language itself is neither asked for nor decided on
    // this path.
    if (s_folderOverride[0] != '\0' && !enEnvironment_IsForceCD() && !enEnvironment_IsRetail())
        return crString(s_folderOverride);
    return LanguageName(coLocalisedStrings_GetLanguage());
}

void coLocalisedStrings_SetLanguageFolderOverride(const char* folder)
{
    // Null becomes an empty string, which switches the override off.
    crCStr_Copy(s_folderOverride, folder != nullptr ? folder : "", sizeof(s_folderOverride));
}

void coLocalisedStrings_Reset()
{
    s_language.store(crLanguage_System, std::memory_order_release);
    for (bool& enabled : s_enabled)
        enabled = false;
    s_misses.store(0, std::memory_order_relaxed);
    s_folderOverride[0] = '\0';
}

bool coLocalisedStrings_LoadLanguageTable()
{
    crStringTableManager* manager = crStringTableManager::GetInstance();
    if (manager == nullptr)
        return false;
    char path[256];
    crCStr_Format(path, sizeof(path), coLocalisedStrings_SystemTablePath, coLocalisedStrings_GetLanguageName().c_str());
    crStringTable* table = crStringTable_Load("quillane_system", path);
    if (table != nullptr && manager->AddTable(table))
        return true;
    // Reached when loading failed or the manager refused the table, which is then still owned
    // here; deleting null does nothing.
    delete table;
    return false;
}
