/*
 * Exercises how the game's language is chosen, how its string table is loaded and how missing
 * strings are reported. The fixture provides a temporary data folder into which tests write small
 * CSV tables; the language then comes from LC_ALL, limited by the enabled flags, and decides which
 * table answers a key. The choice and the flags outlive a single call, so the fixture and each
 * locale case begin with a reset and then enable the flagged languages.
 */
#include "Core/CO_LocalisedStrings.h"

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "FI_TestSupport.h"
#include "Localisation/CR_StringTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

using ::testing::HasSubstr;

namespace
{
// Sets LC_ALL for one test and puts the previous value back.
class ScopedLocale
{
public:
    explicit ScopedLocale(const char* locale)
    {
        if (const char* old = getenv("LC_ALL"))
        {
            m_had = true;
            // Copied because the pointer from getenv may no longer be valid once setenv changes
            // the variable.
            m_old = old;
        }
        setenv("LC_ALL", locale, 1);
    }
    ~ScopedLocale()
    {
        if (m_had)
            setenv("LC_ALL", m_old.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    // Tells an unset variable from one set to an empty string, so the destructor can unset LC_ALL
    // rather than leave it empty.
    bool m_had = false;
    std::string m_old;
};

// A data folder in a temporary working directory, the file system over it and a string-table
// manager; the language choice starts undecided with all five flags set.
class CoLanguage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        coLocalisedStrings_Reset();
        for (crLanguage language = 0; language < coLocalisedStrings_FlaggedLanguages; ++language)
            coLocalisedStrings_EnableLanguage(language);
        dbTypeManager* types = dbTypeManager::Instance();
        m_objects = dbObjectManager::Instance();
        types->SetObjectManager(m_objects);
        types->ResolveAll();
        m_objects->Clear();
        crStringTableManager::CreateInstance()->SetFolder(
            m_objects->GetRootFolder()->CreateFolderPath("global/stringtables"));
    }
    void TearDown() override
    {
        // The manager goes before the objects are cleared, since the folder it was given came from
        // m_objects.
        crStringTableManager::DestroyInstance();
        m_objects->Clear();
        coLocalisedStrings_Reset();
    }

    // Paths are relative, so this relies on the temporary working directory. The mkdir results are
    // ignored because a second table finds the outer folders already there. A failed ASSERT_NE
    // leaves only this helper, and the calling test carries on.
    void WriteTable(const char* language, const char* text)
    {
        const std::string folder = std::string("gdata/stringtables/") + language;
        mkdir("gdata", 0755);
        mkdir("gdata/stringtables", 0755);
        mkdir(folder.c_str(), 0755);
        FILE* file = fopen((folder + "/quillane_system.csv").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fputs(text, file);
        fclose(file);
    }

    // Declared before m_files, so the directory exists when the file system is built and outlasts
    // it on destruction.
    twScopedTempDir m_directory;
    fiTestSystem m_files;
    dbObjectManager* m_objects = nullptr;
};
}  // namespace

TEST_F(CoLanguage, TheLanguageComesFromTheEnvironmentAndItsTables)
{
    WriteTable("english", "\"key\",\"text\"\n\"GREETING\",\"Good morning\"\n");
    WriteTable("german", "\"key\",\"text\"\n\"GREETING\",\"Guten Morgen\"\n");
    WriteTable("portugese", "\"key\",\"text\"\n\"GREETING\",\"Bom dia\"\n");
    struct Case
    {
        const char* locale;
        bool germanEnabled;
        crLanguage language;
        const char* greeting;
        const char* warning; // null: none
    };
    const Case cases[] = {
        {"de_DE.UTF-8", true, crLanguage_German, "Guten Morgen", nullptr},
        {"de_AT.UTF-8", false, crLanguage_English, "Good morning", "german is not an enabled language, reverting to english"},
        {"en_GB.UTF-8", true, crLanguage_English, "Good morning", nullptr},
        {"nl_NL.UTF-8", true, crLanguage_English, "Good morning", "dutch is an unsupported language, reverting to english"},
        // Installed, but past the five flagged languages: not enabled, and no read past the flags.
        {"pt_PT.UTF-8", true, crLanguage_English, "Good morning",
         "portugese is not an enabled language, reverting to english"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.locale);
        ScopedLocale locale(c.locale);
        // The choice is kept once made, so without a reset the de_AT case would still see the
        // German chosen by the first. The loop below also sets the German flag again after de_AT
        // has cleared it.
        coLocalisedStrings_Reset();
        for (crLanguage language = 0; language < coLocalisedStrings_FlaggedLanguages; ++language)
            coLocalisedStrings_EnableLanguage(language);
        if (!c.germanEnabled)
            coLocalisedStrings_DisableLanguage(crLanguage_German);
        twLogCapture log;
        EXPECT_EQ(coLocalisedStrings_GetLanguage(), c.language);
        EXPECT_EQ(coLocalisedStrings_GetLanguage(), c.language) << "decided once";
        if (c.warning != nullptr)
        {
            // Exactly one occurrence after two calls shows that the second call reuses the choice
            // instead of deciding, and warning, again.
            EXPECT_EQ(twCountOf(log.Text(), c.warning), 1) << log.Text();
        }
        else
        {
            EXPECT_EQ(log.Text().find("WARN"), std::string::npos) << log.Text();
        }
        // The cases share one table name, so the previous case's table is dropped first; otherwise
        // its greeting could answer for the new language.
        crStringTableManager::GetInstance()->RemoveTable("quillane_system");
        ASSERT_TRUE(coLocalisedStrings_LoadLanguageTable());
        EXPECT_STREQ(coLocalisedStrings_GetString("GREETING").c_str(), c.greeting);
    }
}

TEST_F(CoLanguage, TheFolderOverrideServesOnlyDevelopmentRuns)
{
    ScopedLocale locale("fr_FR.UTF-8");
    // A header row is enough, as this test reads the language name and no string.
    WriteTable("french", "\"key\",\"text\"\n");
    coLocalisedStrings_SetLanguageFolderOverride("pirate");
    {
        twScopedEnvironment development({"tarnwing", "-serve", "127.0.0.1"});
        EXPECT_STREQ(coLocalisedStrings_GetLanguageName().c_str(), "pirate");
    }
    {
        twScopedEnvironment retail({"tarnwing", "-forceretail"});
        EXPECT_STREQ(coLocalisedStrings_GetLanguageName().c_str(), "french");
    }
    coLocalisedStrings_SetLanguageFolderOverride("");
    EXPECT_STREQ(coLocalisedStrings_GetLanguageName().c_str(), "french");
}

TEST_F(CoLanguage, MissingKeysAreReportedAtTheRepeatCounts)
{
    twLogCapture log;
    EXPECT_STREQ(coLocalisedStrings_GetString("").c_str(), "");
    EXPECT_STREQ(coLocalisedStrings_GetString(nullptr).c_str(), "");
    EXPECT_EQ(log.Text(), "") << "an empty key is no miss";
    // Each key is new, so the limit applies to the running number of misses, not to repeats of one
    // key. The two empty lookups above must not count: if they did, the tenth miss would be
    // MISSING_8 and the report expected for MISSING_10 would be absent.
    for (int i = 1; i <= 26; ++i)
        EXPECT_STREQ(coLocalisedStrings_GetString(("MISSING_" + std::to_string(i)).c_str()).c_str(), "");
    const std::string text = log.Text();
    for (int i = 1; i <= 26; ++i)
    {
        const bool reported = i <= 5 || i == 10 || i == 25;
        // The closing bracket is part of the search, so MISSING_2 is not found inside MISSING_25.
        EXPECT_EQ(text.find("The string <MISSING_" + std::to_string(i) + "> was not localised.") != std::string::npos,
                  reported)
            << i;
    }
}

TEST_F(CoLanguage, OnlyTheFiveFlaggedLanguagesCanBeEnabled)
{
    twLogCapture log;
    // The return value is Dutch even though no flag is set, so the check that follows is what
    // proves it stayed disabled.
    EXPECT_EQ(coLocalisedStrings_EnableLanguage(crLanguage_Dutch), crLanguage_Dutch);
    EXPECT_THAT(log.Text(), HasSubstr("language 6 has no enabled flag"));
    EXPECT_EQ(coLocalisedStrings_CheckLanguageEnabled(crLanguage_Dutch), crLanguage_English);
    EXPECT_EQ(coLocalisedStrings_CheckLanguageEnabled(-1), crLanguage_English);
    EXPECT_EQ(coLocalisedStrings_CheckLanguageEnabled(crLanguage_Italian), crLanguage_Italian);
    coLocalisedStrings_DisableLanguage(crLanguage_Italian);
    EXPECT_EQ(coLocalisedStrings_CheckLanguageEnabled(crLanguage_Italian), crLanguage_English);
}
