/*
 * Finds the user's language and region by turning the locale name in the environment into a
 * numeric locale identifier, and that identifier into a crLanguage. An identifier of 0 stands for
 * an unknown locale and ends up as English. The environment is read again on each query, except
 * that crLocalisation_IsNorthAmericanEnglish settles its answer once and keeps it for the whole
 * process.
 */
#include "Localisation/CR_Localisation.h"

#include "Tracing/CR_Log.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{
// Indexed directly by crLanguage, so the order has to follow the enum's values.
const char* const kLanguageNames[] = {
    "english", "german", "french", "spanish", "italian", "portugese", "dutch", "danish", "russian",
    "polish", "swedish", "finnish", "norwegian", "japanese", "chinese_t", "chinese_s", "korean",
};

struct LanguageLocales
{
    crLanguage language;
    // Unused places are zero and end the scan. Spanish fills all 21, so a longer list needs a
    // larger array.
    uint32_t ids[21];
};

// Locale identifiers of each language; every other identifier is english.
const LanguageLocales kLanguageLocales[] = {
    {crLanguage_German, {1031, 2055, 3079, 4103, 5127}},
    {crLanguage_French, {1036, 2060, 3084, 4108, 5132, 6156}},
    {crLanguage_Spanish, {1034, 2058, 3082, 4106, 5130, 6154, 7178, 8202, 9226, 10250, 11274, 12298, 13322, 14346,
                          15370, 16394, 17418, 18442, 19466, 20490, 21514}},
    {crLanguage_Italian, {1040, 2064}},
    {crLanguage_Portugese, {1046, 2070}},
    {crLanguage_Dutch, {1043, 2067}},
    {crLanguage_Danish, {1030}},
    {crLanguage_Russian, {1049}},
    {crLanguage_Polish, {1045}},
    {crLanguage_Swedish, {1053, 2077}},
    {crLanguage_Finnish, {1035}},
    {crLanguage_Norwegian, {1044, 2068}},
    {crLanguage_Japanese, {1041}},
    {crLanguage_ChineseTraditional, {1028, 3076, 4100, 5124}},
    {crLanguage_ChineseSimplified, {2052}},
    {crLanguage_Korean, {1042}},
};

struct LocaleName
{
    const char* name; // "ll_CC", or "ll" for the language's main identifier
    // Names may share an identifier: en_AG, en_BS and five others all give 9225.
    uint32_t id;
};

// POSIX locale names and their locale identifiers. A name of the language
// alone stands for every territory not listed.
const LocaleName kLocaleNames[] = {
    {"en_US", 1033}, {"en_GB", 2057}, {"en_AU", 3081}, {"en_CA", 4105}, {"en_NZ", 5129}, {"en_IE", 6153},
    {"en_ZA", 7177}, {"en_JM", 8201}, {"en_AG", 9225}, {"en_BS", 9225}, {"en_DM", 9225}, {"en_GD", 9225},
    {"en_KN", 9225}, {"en_LC", 9225}, {"en_VC", 9225}, {"en_BZ", 10249}, {"en_TT", 11273}, {"en_ZW", 12297},
    {"en_PH", 13321}, {"en_IN", 16393}, {"en_MY", 17417}, {"en_SG", 18441}, {"en", 2057},

    {"de_DE", 1031}, {"de_CH", 2055}, {"de_AT", 3079}, {"de_LU", 4103}, {"de_LI", 5127}, {"de", 1031},

    {"fr_FR", 1036}, {"fr_BE", 2060}, {"fr_CA", 3084}, {"fr_CH", 4108}, {"fr_LU", 5132}, {"fr_MC", 6156},
    {"fr", 1036},

    {"es_ES", 3082}, {"es_MX", 2058}, {"es_GT", 4106}, {"es_CR", 5130}, {"es_PA", 6154}, {"es_DO", 7178},
    {"es_VE", 8202}, {"es_CO", 9226}, {"es_PE", 10250}, {"es_AR", 11274}, {"es_EC", 12298}, {"es_CL", 13322},
    {"es_UY", 14346}, {"es_PY", 15370}, {"es_BO", 16394}, {"es_SV", 17418}, {"es_HN", 18442}, {"es_NI", 19466},
    {"es_PR", 20490}, {"es_US", 21514}, {"es", 3082},

    {"it_IT", 1040}, {"it_CH", 2064}, {"it", 1040},
    {"pt_BR", 1046}, {"pt_PT", 2070}, {"pt", 2070},
    {"nl_NL", 1043}, {"nl_BE", 2067}, {"nl", 1043},
    {"da_DK", 1030}, {"da", 1030},
    {"ru_RU", 1049}, {"ru", 1049},
    {"pl_PL", 1045}, {"pl", 1045},
    {"sv_SE", 1053}, {"sv_FI", 2077}, {"sv", 1053},
    {"fi_FI", 1035}, {"fi", 1035},
    {"nb_NO", 1044}, {"nb", 1044}, {"no_NO", 1044}, {"no", 1044}, {"nn_NO", 2068}, {"nn", 2068},
    {"ja_JP", 1041}, {"ja", 1041},
    {"zh_TW", 1028}, {"zh_HK", 3076}, {"zh_SG", 4100}, {"zh_MO", 5124}, {"zh_CN", 2052}, {"zh", 2052},
    {"ko_KR", 1042}, {"ko", 1042},
};

// The text belongs to the environment, so it should be used before anything changes the variables.
// Null when none is set.
const char* GetUserLocaleName()
{
    // In POSIX order of precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG. A variable
    // set to empty text counts as unset.
    static const char* const kVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* variable : kVariables)
    {
        const char* value = std::getenv(variable);
        if (value && value[0] != 0)
            return value;
    }
    return nullptr;
}

// 0 undecided, 1 no, 2 yes.
std::atomic<int> g_northAmericanEnglish{0};
} // namespace

// "de_AT.UTF-8" splits into "de" and "AT" and gives 3079 through "de_AT"; "de_BE" is not listed
// and falls back to "de", 1031. "C" matches nothing and gives 0.
uint32_t crLocalisation_LocaleIdFromName(const char* localeName)
{
    if (!localeName)
        return 0;
    // "language[_territory][.codeset][@modifier]"
    char language[8] = {};
    char territory[8] = {};
    size_t i = 0;
    size_t n = 0;
    while (localeName[i] && localeName[i] != '_' && localeName[i] != '.' && localeName[i] != '@')
    {
        // Leaves room for the terminator, so seven characters fit. A longer name is refused rather
        // than cut, since a shortened one could match the wrong entry.
        if (n + 1 >= sizeof(language))
            return 0;
        language[n++] = localeName[i++];
    }
    if (localeName[i] == '_')
    {
        ++i;
        n = 0;
        while (localeName[i] && localeName[i] != '.' && localeName[i] != '@')
        {
            if (n + 1 >= sizeof(territory))
                return 0;
            territory[n++] = localeName[i++];
        }
    }
    // Reached by empty text and by names such as "_US" that have a territory but no language.
    if (language[0] == 0)
        return 0;

    // Sized for the longest case: 7 characters, the underscore, 7 more and the terminator make
    // exactly 16. It has to grow with the two buffers above.
    char full[16];
    std::strcpy(full, language);
    // Empty for "de" and "de.UTF-8", and also for "de_", which is treated like "de".
    if (territory[0])
    {
        std::strcat(full, "_");
        std::strcat(full, territory);
        for (const LocaleName& entry : kLocaleNames)
        {
            if (std::strcmp(entry.name, full) == 0)
                return entry.id;
        }
    }
    // The comparison is case-sensitive, so "en_us" misses "en_US" and lands here as plain "en",
    // 2057, which does not count as North American.
    for (const LocaleName& entry : kLocaleNames)
    {
        if (std::strcmp(entry.name, language) == 0)
            return entry.id;
    }
    return 0;
}

crLanguage crLocalisation_LanguageFromLocaleId(uint32_t localeId)
{
    for (const LanguageLocales& entry : kLanguageLocales)
    {
        for (uint32_t id : entry.ids)
        {
            // Tested before the comparison, so a localeId of 0 cannot match the padding and comes
            // out as English.
            if (id == 0)
                break;
            if (id == localeId)
                return entry.language;
        }
    }
    // English has no row in the table, so 1033 and the other English identifiers arrive here like
    // unknown ones.
    return crLanguage_English;
}

uint32_t crLocalisation_GetUserLocaleId()
{
    return crLocalisation_LocaleIdFromName(GetUserLocaleName());
}

crLanguage crLocalisation_GetSystemLanguage()
{
    return crLocalisation_LanguageFromLocaleId(crLocalisation_GetUserLocaleId());
}

crString& crLocalisation_GetLanguageName(crString& out, crLanguage language)
{
    // Resolved before the range check, which would otherwise reject crLanguage_System as unknown.
    if (language == crLanguage_System)
        language = crLocalisation_GetSystemLanguage();
    // crLanguage_System doubles as the upper bound, so kLanguageNames needs an entry for each
    // value below it. A bad value is logged and out still receives a valid name.
    if (language < 0 || language >= crLanguage_System)
    {
        crLog_Error("Unknown Language %i - defaulting to english", static_cast<int>(language));
        language = crLanguage_English;
    }
    // The names are literals: the string borrows them.
    out = crString(kLanguageNames[language], false);
    return out;
}

bool crLocalisation_IsNorthAmericanLocaleId(uint32_t id)
{
    // These are en_US and en_CA; French Canada, 3084, is not included.
    return id == 1033 || id == 4105;
}

bool crLocalisation_IsNorthAmericanEnglishNow()
{
    return crLocalisation_IsNorthAmericanLocaleId(crLocalisation_GetUserLocaleId());
}

bool crLocalisation_IsNorthAmericanEnglish()
{
    int state = g_northAmericanEnglish.load(std::memory_order_acquire);
    if (state == 0)
    {
        const int decided = crLocalisation_IsNorthAmericanEnglishNow() ? 2 : 1;
        int expected = 0;
        // Several threads may get here at once. The first exchange wins, and the reload makes the
        // others return its answer even if they decided differently.
        g_northAmericanEnglish.compare_exchange_strong(expected, decided, std::memory_order_acq_rel);
        state = g_northAmericanEnglish.load(std::memory_order_acquire);
    }
    return state == 2;
}

bool crLocalisation_IsAmericasEnglish()
{
    const uint32_t id = crLocalisation_GetUserLocaleId();
    // Wider than the North American test: it adds en_JM, the group sharing 9225, and en_TT. en_BZ,
    // 10249, is not among them. The answer is not cached.
    return id == 1033 || id == 4105 || id == 8201 || id == 9225 || id == 11273;
}
