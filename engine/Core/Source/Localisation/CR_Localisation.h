// The user's language and region.
//
// Languages are named by a small id and a lower-case name. The user's locale
// comes from the environment (LC_ALL, then LC_MESSAGES, then LANG; the first
// that is set and not empty), e.g. "de_AT.UTF-8"; it is mapped by a table to a
// locale identifier (the numbering the game's data uses, 1033 for en_US) and
// from that to a language. The process's C locale is never changed.
#pragma once

#include "String/CR_String.h"

#include <cstdint>

typedef int32_t crLanguage;

enum : crLanguage
{
    crLanguage_English = 0,
    crLanguage_German = 1,
    crLanguage_French = 2,
    crLanguage_Spanish = 3,
    crLanguage_Italian = 4,
    crLanguage_Portugese = 5,
    crLanguage_Dutch = 6,
    crLanguage_Danish = 7,
    crLanguage_Russian = 8,
    crLanguage_Polish = 9,
    crLanguage_Swedish = 10,
    crLanguage_Finnish = 11,
    crLanguage_Norwegian = 12,
    crLanguage_Japanese = 13,
    crLanguage_ChineseTraditional = 14,
    crLanguage_ChineseSimplified = 15,
    crLanguage_Korean = 16,
    crLanguage_System = 17, // resolved to the user's language
};

// The language of the user's locale.
crLanguage crLocalisation_GetSystemLanguage();

// Fills out with the name of the language ("english", "german", ...) and
// answers it; crLanguage_System is first resolved. Unknown ids log an error
// and give "english".
crString& crLocalisation_GetLanguageName(crString& out, crLanguage language);

// True when the user's locale is US or Canadian English. Decided on the first
// call and remembered.
bool crLocalisation_IsNorthAmericanEnglish();
// The same test, made again on every call.
bool crLocalisation_IsNorthAmericanEnglishNow();
// The test on one locale identifier (1033 or 4105).
bool crLocalisation_IsNorthAmericanLocaleId(uint32_t id);
// True for US, Canadian, Jamaican, Caribbean and Trinidad English.
bool crLocalisation_IsAmericasEnglish();

// --- The tables behind the functions above -------------------------------

// The locale identifier of the user's locale (0 when none can be told).
uint32_t crLocalisation_GetUserLocaleId();
// The locale identifier of a POSIX locale name ("fr_CA.UTF-8@euro" gives
// 3084); a known language with an unknown territory gives that language's
// main identifier; "C", "POSIX", empty or unknown names give 0.
uint32_t crLocalisation_LocaleIdFromName(const char* localeName);
// The language selected by a locale identifier (english for any identifier
// that is not in the table).
crLanguage crLocalisation_LanguageFromLocaleId(uint32_t localeId);
