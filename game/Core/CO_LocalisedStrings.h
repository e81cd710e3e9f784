#pragma once
// The game's look-up of localised texts by key in the loaded string tables, and its choice
// of language: the system language when its string tables are present and it is enabled,
// else english; decided once per run.

#include "Localisation/CR_Localisation.h"
#include "String/CR_String.h"

#include <cstdint>

// Languages with an enabled flag: ids 0 (english) to 4 (italian).
constexpr int32_t coLocalisedStrings_FlaggedLanguages = 5;
// The string table whose presence tells that a language is installed.
constexpr const char* coLocalisedStrings_SystemTablePath = "gdata/stringtables/%s/quillane_system.csv";

// The text of the first loaded table that has the key; the empty text for an empty key, and
// for a key no table has (with a warning thinned out by the log's repeat filter).
crString coLocalisedStrings_GetString(const char* key);

// The game language, decided on the first call.
crLanguage coLocalisedStrings_GetLanguage();
// The id when its language is enabled, else 0 (english). Ids without a flag (5 and above)
// count as not enabled.
crLanguage coLocalisedStrings_CheckLanguageEnabled(crLanguage language);
// Sets the enabled flag of a flagged language; other ids are refused with an error.
crLanguage coLocalisedStrings_EnableLanguage(crLanguage language);
// Clears the flag (the game enables all five at start-up).
void coLocalisedStrings_DisableLanguage(crLanguage language);
// The folder name used in string-table paths: the development override when one is set
// (never in disc or retail mode), else the game language's name.
crString coLocalisedStrings_GetLanguageName();
// The development override of the language folder (empty text: none).
void coLocalisedStrings_SetLanguageFolderOverride(const char* folder);

// Back to the state at start: language undecided, no flag set, no override, miss count 0.
void coLocalisedStrings_Reset();

// Loads the game language's system string table ("quillane_system") into the string-table
// manager; false when there is no manager or the table is already loaded.
bool coLocalisedStrings_LoadLanguageTable();
