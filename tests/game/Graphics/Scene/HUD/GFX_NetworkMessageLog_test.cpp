// The network message log: its four lines, duplicates, expiry and reset; its config record; the
// join and quit texts through the localised text filler.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AI_NetworkTestSupport.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Scene/HUD/GFX_NetworkMessageLogConfig.h"
#include "Localisation/CR_StringTable.h"
#include "Network/NG_PlayerManager.h"

namespace network_message_log_test
{
// Now and Trace are free functions handed to the HUD hooks, so the clock and the trace they use
// live at namespace scope. SetUp puts both back, or one test's time and trace lines would reach
// the next.
float s_now = 0.0f;
std::vector<std::string> s_trace;

float Now()
{
    return s_now;
}

void Trace(const char* line)
{
    s_trace.push_back(line);
}

// Allocates a new line that the caller must place: the tests either give it to AddMessage and do
// not use the pointer again, or hold it in a unique_ptr.
gfxNetworkMessage* Line(const char* text)
{
    auto* message = new gfxNetworkMessage_Generic(gfxNetworkMessage::kKindGeneric);
    message->SetText(text);
    return message;
}

// Copies the texts in index order, oldest first, so one comparison checks both the count and the
// order.
std::vector<std::string> Texts(const gfxNetworkMessageLog& log)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < log.GetMessageCount(); ++i)
        texts.emplace_back(log.GetMessage(i)->GetText().c_str());
    return texts;
}

class NetworkMessageLogTest : public ::testing::Test
{
protected:
    // Must run before a log is built. The config is destroyed here because a log makes its own
    // only when none exists, and several tests depend on which of the two happened.
    void SetUp() override
    {
        s_now = 0.0f;
        s_trace.clear();
        gfxHUDHooks hooks;
        hooks.missionTime = &Now;
        hooks.networkTrace = &Trace;
        gfxHUD_SetHooks(hooks);
        NetworkMessageLogConfig::DestroyInstance();
    }
    void TearDown() override
    {
        // Empty hooks replace the pointers to this file's functions, so later tests do not read
        // this clock or write to this trace.
        gfxHUD_SetHooks(gfxHUDHooks());
        // Needed for the tests that create a config directly, since no log takes that one away
        // with it.
        NetworkMessageLogConfig::DestroyInstance();
    }
};

TEST_F(NetworkMessageLogTest, AFifthLinePushesTheOldestOutEvenWhenItIsADuplicate)
{
    gfxNetworkMessageLog log("NetworkMessageLog");
    for (const char* text : {"a", "b", "c", "d"})
        log.AddMessage(Line(text));
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"a", "b", "c", "d"}));

    // Four lines are the limit, so the fifth pushes out "a", the oldest.
    log.AddMessage(Line("e"));
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"b", "c", "d", "e"}));

    // "c" is held: the oldest ("b") still goes, the duplicate is dropped.
    s_now = 3.0f;
    log.AddMessage(Line("c"));
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"c", "d", "e"}));
    // The held "c" keeps its place and takes the time of the repetition, 3 s. Making room happens
    // before the duplicate check, which is why three lines remain and not four.
    EXPECT_FLOAT_EQ(log.GetMessage(0)->GetTime(), 3.0f);
    ASSERT_EQ(s_trace.size(), 1u);
    EXPECT_EQ(s_trace[0], "Tried to add a duplicate message: c\n");
}

TEST_F(NetworkMessageLogTest, ARepeatedTextKeepsOneLineTimedFromTheLastRepetition)
{
    gfxNetworkMessageLog log("NetworkMessageLog");
    log.AddMessage(Line("x shot y"));
    log.AddMessage(Line("other"));
    // The repetitions come 4 s apart, under the 10 s life, so the line is renewed each time before
    // it can expire. Without the renewal its time would still be 0 and the Update at 12 s would
    // remove it.
    for (float t : {4.0f, 8.0f, 12.0f})
    {
        s_now = t;
        // Expiry runs before the repetition is added, so an expired line would be gone by then and
        // the new one would go in without a trace.
        log.Update(0.0f);
        log.AddMessage(Line("x shot y"));
    }
    // "other" (time 0) is older than 10 s at 12 s; the repeated line lives on.
    s_now = 12.0f;
    log.Update(0.0f);
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"x shot y"}));
    // One trace for each of the three repetitions shows that the line was still held every time.
    EXPECT_EQ(s_trace.size(), 3u);

    // The last repetition was at 12 s, so the age is 22 - 12 = 10 s here and 10.01 s in the next
    // step. Only an age above 10 s removes a line.
    s_now = 22.0f; // exactly 10 s: kept
    log.Update(0.0f);
    EXPECT_EQ(log.GetMessageCount(), 1u);
    s_now = 22.01f;
    log.Update(0.0f);
    EXPECT_EQ(log.GetMessageCount(), 0u);
}

TEST_F(NetworkMessageLogTest, ExpiryRemovesEveryOldLineInOneScan)
{
    gfxNetworkMessageLog log("NetworkMessageLog");
    for (float t : {0.0f, 1.0f, 5.0f, 6.0f})
    {
        s_now = t;
        // The time doubles as the text, which keeps the four lines distinct; equal texts would be
        // merged as duplicates.
        log.AddMessage(Line(std::to_string(t).c_str()));
    }
    // The ages are now 14.5, 13.5, 9.5 and 8.5 s. The two expired lines are neighbours, so
    // removing the first must not make the scan skip the second.
    s_now = 14.5f;
    log.Update(0.0f);
    ASSERT_EQ(log.GetMessageCount(), 2u);
    EXPECT_FLOAT_EQ(log.GetMessage(0)->GetTime(), 5.0f);
    EXPECT_FLOAT_EQ(log.GetMessage(1)->GetTime(), 6.0f);
}

TEST_F(NetworkMessageLogTest, ResetEmptiesAtOnce)
{
    gfxNetworkMessageLog log("NetworkMessageLog");
    log.AddMessage(Line("a"));
    log.AddMessage(Line("b"));
    log.Reset();
    EXPECT_EQ(log.GetMessageCount(), 0u);
    log.Render(); // nothing to draw, no font
    // The same text goes in again without a trace, so lines removed by a reset no longer count as
    // held.
    log.AddMessage(Line("a"));
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(s_trace.empty());
}

TEST_F(NetworkMessageLogTest, ALogWithoutAConfigMakesOneWithTheDefaults)
{
    // Checked first, since a config left from elsewhere would hide whether the log makes one.
    ASSERT_EQ(NetworkMessageLogConfig::GetInstance(), nullptr);
    gfxNetworkMessageLog log("NetworkMessageLog");
    const NetworkMessageLogConfig* config = NetworkMessageLogConfig::GetInstance();
    ASSERT_NE(config, nullptr);
    EXPECT_FLOAT_EQ(config->Scale1, 0.65f);
    EXPECT_FLOAT_EQ(config->Location.x, 0.1f);
    EXPECT_FLOAT_EQ(config->Location.y, 0.2f);
    EXPECT_FLOAT_EQ(config->WidenX, 5.0f);
    EXPECT_EQ(config->ColorBackgroundWeAreKiller, 0x11FF1166u);
    EXPECT_EQ(config->ColorBackgroundSomeoneKilled, 0xFFFF0066u);
    // A second log keeps the one config; the config goes with the log that made it.
    {
        // The second log finds a config and does not make one, so its end at the closing brace
        // must leave the config alone.
        gfxNetworkMessageLog second("NetworkMessageLog");
        EXPECT_EQ(NetworkMessageLogConfig::GetInstance(), config);
    }
    EXPECT_EQ(NetworkMessageLogConfig::GetInstance(), config);
    // Generic lines use the generic pair.
    std::unique_ptr<gfxNetworkMessage> line(Line("x"));
    EXPECT_EQ(line->GetForegroundColor(), 0x000000FFu);
    EXPECT_EQ(line->GetBackgroundColor(), 0xFFFFFFFFu);
}

TEST_F(NetworkMessageLogTest, AMadeConfigGoesWithItsLogALoadedOneStays)
{
    {
        gfxNetworkMessageLog log("NetworkMessageLog");
        EXPECT_NE(NetworkMessageLogConfig::GetInstance(), nullptr);
    }
    EXPECT_EQ(NetworkMessageLogConfig::GetInstance(), nullptr);
    // Creates the singleton without any log, as loading a record would. The log built next finds
    // it in place and so does not destroy it at its end.
    NetworkMessageLogConfig* loaded = static_cast<NetworkMessageLogConfig*>(
        NetworkMessageLogConfig::CreateFromDatabase(nullptr, nullptr, nullptr));
    {
        gfxNetworkMessageLog log("NetworkMessageLog");
    }
    EXPECT_EQ(NetworkMessageLogConfig::GetInstance(), loaded);
}

TEST_F(NetworkMessageLogTest, ASecondConfigCreationIsTheSingletonsFatalError)
{
    // Makes the first instance, so that the creation below is the second. EXPECT_DEATH runs its
    // statement in a child process, and the config here stays for TearDown to destroy.
    NetworkMessageLogConfig::Ensure();
    EXPECT_DEATH(NetworkMessageLogConfig::CreateFromDatabase(nullptr, nullptr, nullptr),
                 "Singleton initialised twice");
}

TEST_F(NetworkMessageLogTest, TheConfigTypeIsRegisteredWithItsAttributes)
{
    dbObjectType* type = dbTypeManager::Instance()->FindObjectType("NetworkMessageLogConfig");
    ASSERT_NE(type, nullptr);
    // The lookup by name has to give the very object the class returns, not merely a type of the
    // same name.
    EXPECT_EQ(type, NetworkMessageLogConfig::GetStaticObjectType());
}

// Adds a string table to the log fixture, so that localised texts can be looked up by key.
class NetworkMessageTextTest : public NetworkMessageLogTest
{
protected:
    void SetUp() override
    {
        NetworkMessageLogTest::SetUp();
        // The order matters: the types are resolved against this object manager before the folder
        // and the table are made.
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        crStringTableManager::CreateInstance();
        crStringTableManager::GetInstance()->SetFolder(
            dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("stringtables"));
        auto* table = new crStringTable();
        table->SetName("mp");
        table->AddEntry("mp_info_playerjoined", "{PLAYER} has joined the game");
        table->AddEntry("mp_info_playerleft", "{0} has left");
        table->AddEntry("two_tags", "{A} beat {B}!");
        table->AddEntry("open_tag", "{A} beat {B");
        table->AddEntry("stray_close", "x} and {B}.");
        table->AddEntry("nested", "{A{B} done");
        table->AddEntry("untranslated", "NOT LOCALISED!");
        table->AddEntry("accent", "{A} \xC3\xA9t\xC3\xA9");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // texts.
        ASSERT_TRUE(crStringTableManager::GetInstance()->AddTable(table));
    }
    // Undoes SetUp in reverse: string tables first, then the database objects, then the hooks and
    // the config.
    void TearDown() override
    {
        crStringTableManager::DestroyInstance();
        dbObjectManager::Instance()->Clear();
        NetworkMessageLogTest::TearDown();
    }
};

TEST_F(NetworkMessageTextTest, JoinAndQuitLinesFillTheirFormatsWithTheName)
{
    // The text uses the name passed in. The tag is {PLAYER} in one format and {0} in the other, so
    // what stands between the braces does not affect the filling.
    gfxNetworkMessage_PlayerJoin join(3, "Ace");
    EXPECT_STREQ(join.GetText().c_str(), "Ace has joined the game");
    EXPECT_EQ(join.GetKind(), gfxNetworkMessage::kKindJoin);
    // A null name fills the tag with nothing, which leaves the text starting with the space after
    // it.
    gfxNetworkMessage_PlayerQuit quit(3, nullptr);
    EXPECT_STREQ(quit.GetText().c_str(), " has left");
    EXPECT_EQ(quit.GetKind(), gfxNetworkMessage::kKindQuit);
    EXPECT_EQ(quit.GetBackgroundColor(), 0xFFFFFFFFu);
}

// Each tag (braces and name) takes the next replacement in order; a malformed tag is an error in
// the log and the text still shows; a key without text gives the empty text; the missing-text
// marker is copied as it stands.
TEST_F(NetworkMessageTextTest, TheFillerReplacesTagsInOrderAndLogsMalformedOnes)
{
    struct Case
    {
        const char* key;
        std::vector<const char*> replacements;
        const char* text;
        const char* logged; // "" when nothing is logged
    };
    // A tag without a replacement becomes empty and spare replacements are ignored. A stray "}" is
    // logged but still takes a replacement, so "x} and {B}." with 1 and 2 gives "x1 and 2.". In
    // "{A{B} done" the second "{" is logged and the whole stretch up to "}" counts as one tag. An
    // unclosed tag drops the rest of the text, so "y" is never used.
    const Case cases[] = {
        {"two_tags", {"x", "y"}, "x beat y!", ""},
        {"two_tags", {"x"}, "x beat !", ""},
        {"two_tags", {"x", "y", "z"}, "x beat y!", ""},
        {"two_tags", {nullptr, "y"}, " beat y!", ""},
        {"no_such_key", {"x"}, "", ""},
        {"untranslated", {"x"}, "NOT LOCALISED!", ""},
        {"stray_close", {"1", "2"}, "x1 and 2.",
         "Encountered end of tag in localised string stray_close while before start of tag"},
        {"nested", {"1", "2"}, "1 done", "Encountered start of tag in localised string nested while inside another tag"},
        {"open_tag", {"x", "y"}, "x beat ",
         "Encountered end of localised string open_tag while searching for closing brace"},
    };
    for (const Case& c : cases)
    {
        // Made anew for each case, so a message from one case cannot satisfy or fail the next.
        twLogCapture log;
        char text[64];
        const std::vector<const char*>& r = c.replacements;
        // The replacements are passed as a braced list, whose length is fixed in the source, so
        // each count needs its own call. The default reads r[2], so a row must hold one to three
        // replacements.
        switch (r.size())
        {
        case 1: aiNetwork_FormatLocalised(text, sizeof(text), c.key, {r[0]}); break;
        case 2: aiNetwork_FormatLocalised(text, sizeof(text), c.key, {r[0], r[1]}); break;
        default: aiNetwork_FormatLocalised(text, sizeof(text), c.key, {r[0], r[1], r[2]});
        }
        EXPECT_STREQ(text, c.text) << c.key << " " << r.size();
        const std::string logged = log.Text();
        // With nothing expected, only the "Encountered" messages are ruled out; other log text is
        // allowed.
        if (*c.logged != 0)
            EXPECT_NE(logged.find(c.logged), std::string::npos) << c.key << "\n" << logged;
        else
            EXPECT_EQ(logged.find("Encountered"), std::string::npos) << c.key << "\n" << logged;
    }
}

// The result never passes the capacity, replacements included, and is cut before a character
// that would not fit whole.
TEST_F(NetworkMessageTextTest, TheResultStaysWithinTheCapacity)
{
    struct Case
    {
        const char* key;
        const char* replacement;
        size_t capacity;
        const char* text;
    };
    // The capacity includes the terminating zero, so 4 leaves three bytes. In "accent" each
    // accented letter takes two bytes: after "z " a capacity of 4 has room for half of one and
    // stops before it, 5 fits it whole, and 6 adds the "t". A capacity of 1 holds the terminator
    // alone.
    const Case cases[] = {
        {"two_tags", "x", 4, "x b"},
        {"two_tags", "a long replacement", 8, "a long "},
        {"untranslated", "x", 4, "NOT"},
        {"accent", "z", 4, "z "},
        {"accent", "z", 5, "z \xC3\xA9"},
        {"accent", "z", 6, "z \xC3\xA9t"},
        {"accent", "z", 1, ""},
    };
    for (const Case& c : cases)
    {
        char text[32];
        // The fill makes a byte written at the capacity visible. Each capacity in the table must
        // stay below the 32 bytes of the buffer for that check to read inside it.
        std::memset(text, '#', sizeof(text));
        aiNetwork_FormatLocalised(text, c.capacity, c.key, {c.replacement, c.replacement});
        EXPECT_STREQ(text, c.text) << c.key << " " << c.capacity;
        EXPECT_EQ(text[c.capacity], '#') << "written past the capacity: " << c.key << " " << c.capacity;
    }
}

// Names are the network players' own: an index the player manager holds no player at reads
// "NoNamePlayer_%02d", an entity of no active slot the name printed for 16.
TEST(NetworkPlayerNames, NamesAreTheNetworkPlayersOwn)
{
    twNetworkSlots slots;
    // The string built for "P0" and "P1" lives until the end of the full expression, so its
    // pointer is valid throughout the call.
    for (int i = 0; i < 3; ++i)
        slots.Name(uint32_t(i), i == 2 ? "Red Baron" : ("P" + std::to_string(i)).c_str());
    // Ties entity 40 to player 2; entity 41 is left without a slot for the fallback below.
    slots.Set(40, uint32_t(2));
    EXPECT_EQ(aiNetwork_GetPlayerName(2), "Red Baron");
    EXPECT_EQ(aiNetwork_GetPlayerName(3), "NoNamePlayer_03");
    EXPECT_EQ(aiNetwork_GetPlayerName(5), "NoNamePlayer_05");
    EXPECT_EQ(aiNetwork_GetPlayerNameForEntity(40), "Red Baron");
    EXPECT_EQ(aiNetwork_GetPlayerNameForEntity(41), "NoNamePlayer_16");
    EXPECT_EQ(aiNetwork_GetPlayerNameForEntity(-1), "NoNamePlayer_16");
}
} // namespace network_message_log_test
