// The speech manager's subtitles: the playing line's text goes once to the main or banter element
// while the profile's option is on, and is ended when the line stops or the option goes off.
#include <gtest/gtest.h>

#include <string>

#include "Database/DB_Folder.h"
#include "Graphics/HUD/GFX_HUDElements.h"
#include "Graphics/HUD/GFX_HUDManager.h"
#include "Localisation/CR_StringTable.h"
#include "Metagame/ME_PlayerProfileManager.h"
#include "Sound/SO_SpeechManager.h"

namespace
{
class SpeechSubtitlesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
        m_main = hud->AddElementOf<gfxVOMessager>("VOSubtitles");
        m_banter = hud->AddElementOf<gfxVOBanterMessager>("VOBanterSubtitles");
        crStringTableManager::CreateInstance();
        crStringTableManager::GetInstance()->SetFolder(&m_strings);
        crStringTable* table = new crStringTable();
        table->SetName("speech");
        table->AddEntry("VO_bandits", "Bandits, two o'clock high");
        table->AddEntry("VO_bridge", "The bridge is down");
        table->AddEntry("BAN_shooting", "Nice shooting");
        ASSERT_TRUE(crStringTableManager::GetInstance()->AddTable(table));
        mePlayerProfileManager::CreateInstance(0)->GetProfile()->Subtitles = 1;
        m_speech = soSpeechManager::CreateInstance();
    }
    void TearDown() override
    {
        soSpeechManager::DestroyInstance();
        mePlayerProfileManager::DestroyInstance();
        crStringTableManager::DestroyInstance();
        gfxHUDManager::DestroyInstance();
    }
    static std::string Text(const gfxVOMessager* element, size_t index)
    {
        return index < element->GetQueue().size() ? std::string(element->GetQueue()[index].text.c_str()) : std::string();
    }
    static bool Holds(const gfxVOMessager* element, const char* text)
    {
        for (const gfxHUDMessage& message : element->GetQueue())
            if (std::string(message.text.c_str()) == text)
                return true;
        return false;
    }

    dbFolder m_strings{"strings"};
    gfxVOMessager* m_main = nullptr;
    gfxVOBanterMessager* m_banter = nullptr;
    soSpeechManager* m_speech = nullptr;
};
} // namespace

TEST_F(SpeechSubtitlesTest, ThePlayingLineIsSubtitledOnceAndEndedWhenItStops)
{
    ASSERT_TRUE(m_speech->QueueLine("VO_bandits", soSpeech_VoiceOver));
    ASSERT_TRUE(m_speech->QueueLine("VO_bridge", soSpeech_VoiceOver));
    m_speech->UpdateSubtitles();
    m_speech->UpdateSubtitles();
    // Only the playing line, once, with the table's text and the subtitle's place.
    ASSERT_EQ(m_main->GetQueue().size(), 1u);
    EXPECT_EQ(Text(m_main, 0), "Bandits, two o'clock high");
    EXPECT_FLOAT_EQ(m_main->GetQueue()[0].duration, 30.0f);
    EXPECT_FLOAT_EQ(m_main->GetQueue()[0].x, 0.5f);
    EXPECT_FLOAT_EQ(m_main->GetQueue()[0].maxWidth, 0.6f);
    EXPECT_TRUE(m_banter->GetQueue().empty());
    m_main->Update(0.05f);
    EXPECT_EQ(m_main->GetState(), 1);

    // The line ends: its subtitle fades out, and the next line's follows it.
    ASSERT_TRUE(m_speech->FinishCurrentLine());
    m_speech->UpdateSubtitles();
    EXPECT_EQ(m_main->GetState(), 3);
    ASSERT_EQ(m_main->GetQueue().size(), 2u);
    EXPECT_TRUE(Holds(m_main, "The bridge is down"));

    // A line whose key the tables lack shows nothing, and its end ends nothing: a message that
    // came from elsewhere meanwhile keeps showing.
    for (int32_t i = 0; i < 6; ++i)
        m_main->Update(0.05f);
    ASSERT_EQ(m_main->GetQueue().size(), 1u);
    ASSERT_TRUE(m_speech->FinishCurrentLine());
    ASSERT_TRUE(m_speech->QueueLine("VO_unknown", soSpeech_VoiceOver));
    m_speech->UpdateSubtitles();
    for (int32_t i = 0; i < 20 && !m_main->GetQueue().empty(); ++i)
        m_main->Update(0.05f);
    ASSERT_TRUE(m_main->GetQueue().empty());
    ASSERT_TRUE(m_main->AddMessage("other", 30.0f, 0.5f, 0.95f, 0.6f));
    m_main->Update(0.05f);
    ASSERT_EQ(m_main->GetState(), 1);
    ASSERT_TRUE(m_speech->FinishCurrentLine());
    m_speech->UpdateSubtitles();
    EXPECT_EQ(m_main->GetState(), 1);
    EXPECT_EQ(Text(m_main, 0), "other");
}

TEST_F(SpeechSubtitlesTest, BanterGoesToItsOwnElementAndAQueuedLineIsSubtitledAgain)
{
    ASSERT_TRUE(m_speech->QueueLine("BAN_shooting", soSpeech_Banter));
    ASSERT_TRUE(m_speech->QueueLine("VO_bandits", soSpeech_VoiceOver));
    ASSERT_TRUE(m_speech->QueueLine("VO_bandits", soSpeech_VoiceOver));
    m_speech->UpdateSubtitles();
    ASSERT_EQ(m_banter->GetQueue().size(), 1u);
    EXPECT_EQ(Text(m_banter, 0), "Nice shooting");
    EXPECT_TRUE(m_main->GetQueue().empty());
    // The main line plays: the banter goes, the main subtitle shows.
    ASSERT_TRUE(m_speech->FinishCurrentLine());
    m_speech->UpdateSubtitles();
    EXPECT_TRUE(m_banter->GetQueue().empty());
    ASSERT_EQ(m_main->GetQueue().size(), 1u);
    m_main->Update(0.05f);
    // The same name queued again is another line: subtitled again once the first stops.
    ASSERT_TRUE(m_speech->FinishCurrentLine());
    m_speech->UpdateSubtitles();
    EXPECT_EQ(m_main->GetState(), 3);
    ASSERT_EQ(m_main->GetQueue().size(), 2u);
    EXPECT_EQ(Text(m_main, 0), "Bandits, two o'clock high");
    EXPECT_EQ(Text(m_main, 1), "Bandits, two o'clock high");
}

TEST_F(SpeechSubtitlesTest, TheOptionOffShowsNothingAndEndsWhatShows)
{
    mePlayerProfileManager::GetInstance()->GetProfile()->Subtitles = 0;
    ASSERT_TRUE(m_speech->QueueLine("VO_bandits", soSpeech_VoiceOver));
    m_speech->UpdateSubtitles();
    EXPECT_TRUE(m_main->GetQueue().empty());
    // Switched on during the line: it is subtitled; off again: ended.
    mePlayerProfileManager::GetInstance()->GetProfile()->Subtitles = 1;
    m_speech->UpdateSubtitles();
    ASSERT_EQ(m_main->GetQueue().size(), 1u);
    m_main->Update(0.05f);
    mePlayerProfileManager::GetInstance()->GetProfile()->Subtitles = 0;
    m_speech->UpdateSubtitles();
    EXPECT_EQ(m_main->GetState(), 3);
    // Without a HUD nothing is shown and nothing breaks.
    gfxHUDManager::DestroyInstance();
    mePlayerProfileManager::GetInstance()->GetProfile()->Subtitles = 1;
    m_speech->UpdateSubtitles();
    ASSERT_TRUE(m_speech->FinishCurrentLine());
    m_speech->UpdateSubtitles();
}
