/*
 * Checks how a language is chosen from locale settings: numeric identifiers and POSIX locale names
 * are mapped first on their own, then through the process environment. Tests that use the
 * environment put a twScopedLocale on the stack, which sets the three variables, lets the lookup
 * read them and puts the old values back at the end of its block. The environment is shared by the
 * whole process, so a value left behind would change the answers of later tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Localisation/CR_Localisation.h"
#include "TW_TestSupport.h"

namespace
{
// Sets the three locale variables for the life of the object.
class twScopedLocale
{
public:
    // A null argument removes the variable, while "" sets it to an empty string, so a test can
    // tell the two states apart. All three old values are saved before the first one is changed.
    twScopedLocale(const char* all, const char* messages, const char* lang)
    {
        for (int i = 0; i < 3; ++i)
        {
            const char* old = std::getenv(kNames[i]);
            // Kept apart from the text because an empty m_old alone could mean either unset or set
            // to "".
            m_had[i] = old != nullptr;
            // Copied into a string because the pointer from getenv may no longer be valid after
            // the setenv calls below.
            if (old)
                m_old[i] = old;
        }
        Set(0, all);
        Set(1, messages);
        Set(2, lang);
    }
    // A variable that did not exist before is removed again rather than left empty.
    ~twScopedLocale()
    {
        for (int i = 0; i < 3; ++i)
            Set(i, m_had[i] ? m_old[i].c_str() : nullptr);
    }

private:
    static void Set(int i, const char* value)
    {
        // The 1 makes setenv replace an existing value; with 0 the old one would stay.
        if (value)
            setenv(kNames[i], value, 1);
        else
            unsetenv(kNames[i]);
    }
    // The index ties a name to its saved value, and the constructor's arguments follow the same
    // order.
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    bool m_had[3] = {};
    std::string m_old[3];
};
} // namespace

TEST(crLocalisationTest, LocaleIdentifiersSelectLanguages)
{
    // The low ten bits of an identifier hold the language and the rest the region: 1034, 3082 and
    // 21514 all leave 10, Spanish. Chinese needs the region too, as 4100 and 2052 both leave 4 but
    // give different languages. 0 and 1048 show the fallback to English.
    const struct
    {
        uint32_t id;
        crLanguage language;
    } cases[] = {{3082, crLanguage_Spanish}, {1034, crLanguage_Spanish}, {21514, crLanguage_Spanish},
                 {2070, crLanguage_Portugese}, {1046, crLanguage_Portugese}, {4100, crLanguage_ChineseTraditional},
                 {2052, crLanguage_ChineseSimplified}, {1033, crLanguage_English}, {1048, crLanguage_English},
                 {0, crLanguage_English}, {1031, crLanguage_German}, {5127, crLanguage_German},
                 {6156, crLanguage_French}, {2064, crLanguage_Italian}, {2067, crLanguage_Dutch},
                 {1030, crLanguage_Danish}, {1049, crLanguage_Russian}, {1045, crLanguage_Polish},
                 {2077, crLanguage_Swedish}, {1035, crLanguage_Finnish}, {2068, crLanguage_Norwegian},
                 {1041, crLanguage_Japanese}, {1042, crLanguage_Korean}};
    for (const auto& c : cases)
        EXPECT_EQ(c.language, crLocalisation_LanguageFromLocaleId(c.id)) << c.id;
}

TEST(crLocalisationTest, LocaleNamesMapToIdentifiers)
{
    // The codeset and modifier do not count: "de_AT.UTF-8@euro" gives 3079. An unknown country
    // falls back to a default for its language, so "en_XX" gives 2057 just as "en" does. An
    // unknown language, "C", "POSIX" and "" give 0.
    const struct
    {
        const char* name;
        uint32_t id;
    } cases[] = {{"en_US.UTF-8", 1033}, {"en_CA", 4105}, {"en_GB.UTF-8", 2057}, {"en_IN", 16393},
                 {"en_XX", 2057},       {"en", 2057},    {"de_AT.UTF-8@euro", 3079}, {"de_BE", 1031},
                 {"fr_CA.utf8", 3084},  {"es_ES", 3082}, {"es_MX", 2058}, {"pt_BR", 1046}, {"pt_PT", 2070},
                 {"zh_TW.UTF-8", 1028}, {"zh_CN", 2052}, {"nb_NO", 1044}, {"nn_NO", 2068}, {"ja_JP.eucJP", 1041},
                 {"ro_RO", 0},          {"C", 0},        {"C.UTF-8", 0},  {"POSIX", 0},    {"", 0},
                 {"thisisnotalocale_atall", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.id, crLocalisation_LocaleIdFromName(c.name)) << c.name;
    EXPECT_EQ(0u, crLocalisation_LocaleIdFromName(nullptr));
}

TEST(crLocalisationTest, VariablesAreReadInPosixOrder)
{
    {
        twScopedLocale locale("de_DE.UTF-8", "fr_FR.UTF-8", "it_IT.UTF-8");
        EXPECT_EQ(crLanguage_German, crLocalisation_GetSystemLanguage());
    }
    {
        twScopedLocale locale("", "fr_FR.UTF-8", "it_IT.UTF-8"); // empty counts as unset
        EXPECT_EQ(crLanguage_French, crLocalisation_GetSystemLanguage());
    }
    {
        twScopedLocale locale(nullptr, nullptr, "it_IT.UTF-8");
        EXPECT_EQ(crLanguage_Italian, crLocalisation_GetSystemLanguage());
    }
    {
        // With nothing set the identifier is 0, which the language lookup turns into English.
        twScopedLocale locale(nullptr, nullptr, nullptr);
        EXPECT_EQ(crLanguage_English, crLocalisation_GetSystemLanguage());
        EXPECT_EQ(0u, crLocalisation_GetUserLocaleId());
    }
}

TEST(crLocalisationTest, LanguageNames)
{
    // Fixes the system language, so that the crLanguage_System lookup below has a known answer.
    twScopedLocale locale("fr_FR.UTF-8", nullptr, nullptr);
    // The position in this list is the language number passed to the call, so the order matters.
    const char* const names[] = {"english", "german",    "french",    "spanish",   "italian", "portugese",
                                 "dutch",   "danish",    "russian",   "polish",    "swedish", "finnish",
                                 "norwegian", "japanese", "chinese_t", "chinese_s", "korean"};
    for (int i = 0; i < 17; ++i)
    {
        crString name;
        EXPECT_STREQ(names[i], crLocalisation_GetLanguageName(name, i).c_str());
    }
    crString system;
    EXPECT_STREQ("french", crLocalisation_GetLanguageName(system, crLanguage_System).c_str());

    twLogCapture log;
    // Starts with text in it, so a match shows that the fallback replaced the old content.
    crString unknown("previous", true);
    EXPECT_STREQ("english", crLocalisation_GetLanguageName(unknown, 18).c_str());
    EXPECT_NE(std::string::npos, log.Text().find("Unknown Language 18 - defaulting to english"));
    crString negative;
    EXPECT_STREQ("english", crLocalisation_GetLanguageName(negative, -1).c_str());
}

TEST(crLocalisationTest, NorthAmericanEnglish)
{
    // Jamaica, Trinidad and the Bahamas count as Americas but not as North American. fr_CA fails
    // both tests because the language must be English as well.
    const struct
    {
        const char* locale;
        bool northAmerican, americas;
    } cases[] = {{"en_US.UTF-8", true, true}, {"en_CA.UTF-8", true, true},  {"en_JM", false, true},
                 {"en_TT", false, true},      {"en_BS", false, true},       {"en_GB.UTF-8", false, false},
                 {"fr_CA.UTF-8", false, false}, {"C.UTF-8", false, false}};
    for (const auto& c : cases)
    {
        twScopedLocale locale(c.locale, nullptr, nullptr);
        EXPECT_EQ(c.northAmerican, crLocalisation_IsNorthAmericanEnglishNow()) << c.locale;
        EXPECT_EQ(c.americas, crLocalisation_IsAmericasEnglish()) << c.locale;
    }

    // The remembered answer does not follow later changes of the locale.
    bool first;
    {
        twScopedLocale locale("en_US.UTF-8", nullptr, nullptr);
        // Stored rather than expected to be true: an earlier call in the same process may already
        // have fixed the answer under another locale.
        first = crLocalisation_IsNorthAmericanEnglish();
    }
    twScopedLocale locale("de_DE.UTF-8", nullptr, nullptr);
    // Shows that the locale really changed, so the equal answers below come from the remembered
    // value.
    EXPECT_FALSE(crLocalisation_IsNorthAmericanEnglishNow());
    EXPECT_EQ(first, crLocalisation_IsNorthAmericanEnglish());
}
