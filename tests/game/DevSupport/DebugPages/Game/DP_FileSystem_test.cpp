// The file system and difficulty pages: per-second differences (negative once after a reset),
// the active count kept while the graph is off, at most 10 time samples a line a frame, and the
// difficulty buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DevSupport/DebugPages/Entities/DP_Difficulty.h"
#include "DevSupport/DebugPages/Game/DP_FileSystem.h"
#include "DevSupport/TW_DebugControls.h"
#include "FileIO/FI_AccessStats.h"
#include "FileIO/FI_FileSystem.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Utility/CR_Time.h"

namespace
{
class FileSystemPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_operations = fiPlatformOps{};
        fiAccessStats_Install(&m_operations, 32);
    }
    void TearDown() override { fiAccessStats_Remove(); }

    // A request that goes through every stage (the id's low 8 bits are its slot, 1 and up).
    static void Request(uint32_t id)
    {
        fiAccessStats_Queued(id);
        fiAccessStats_Started(id);
        fiAccessStats_Finished(id);
        fiAccessStats_Retired(id);
    }
    static uint64_t Seconds(float s) { return uint64_t(double(s) * double(crTime_GetFrequency())); }

    fiPlatformOps m_operations;
};

std::string Line(const dpFileSystem& page, size_t index) { return page.BuildLines()[index]; }
}  // namespace

TEST_F(FileSystemPageTest, SecondsDifferencesAndTheResetsNegativeOnce)
{
    dpFileSystem page;
    const uint64_t start = crTime_GetTicks();
    for (uint32_t id = 1; id <= 3; ++id)
        Request(id);
    page.Sample(start + Seconds(1.5f));
    EXPECT_EQ(Line(page, 0), " - total number of requests: 3");
    EXPECT_EQ(Line(page, 1), "      - number of requests started: 3");
    page.GetControls()[1]->Activate();  // "Reset Statistics"
    page.Sample(start + Seconds(3.0f));
    EXPECT_EQ(Line(page, 1), "      - number of requests started: -3");
    Request(7);
    page.Sample(start + Seconds(4.5f));
    EXPECT_EQ(Line(page, 1), "      - number of requests started: 1");
}

TEST_F(FileSystemPageTest, TheGraphSamplesOnlyWhileOnAndTakesTenTimesAFrame)
{
    dpFileSystem page;
    const uint64_t now = crTime_GetTicks();
    page.GetGraphSwitch()->Activate();
    fiAccessStats_Queued(1);
    fiAccessStats_Queued(2);
    page.Sample(now);
    EXPECT_EQ(page.GetActiveRequests(), 2);
    EXPECT_EQ(Line(page, 2), "      - number of active requests: 2");
    page.GetGraphSwitch()->Activate();  // off: the count keeps its value
    for (uint32_t id : {1u, 2u})
    {
        fiAccessStats_Started(id);
        fiAccessStats_Finished(id);
        fiAccessStats_Retired(id);
    }
    page.Sample(now);
    EXPECT_EQ(page.GetActiveRequests(), 2);
    EXPECT_EQ(page.GetCountGraph().GetAddedCount(0), 1u);
    // Twelve requests retire in one frame: at most ten of their times a line.
    page.GetGraphSwitch()->Activate();
    for (uint32_t id = 10; id < 22; ++id)
        Request(id);
    page.GetTimeGraph().ClearAddedCounts();
    page.Sample(now);
    for (uint32_t line = 0; line < 5; ++line)
        EXPECT_LE(page.GetTimeGraph().GetAddedCount(line), 10u) << line;
    EXPECT_GT(page.GetTimeGraph().GetAddedCount(0), 0u);
    // Samples beyond the lines are ignored; each line stays its ring's size.
    page.GetTimeGraph().AddSample(9, 1.0f);
    EXPECT_EQ(page.GetTimeGraph().GetLines()[0].samples.size(), 40u);
    EXPECT_EQ(page.GetCountGraph().GetLines()[2].samples.size(), 60u);
}

namespace
{
int s_selected = 0;
void CountSelect() { ++s_selected; }
}  // namespace

TEST(DifficultyPage, ButtonsSetTheProfileAndSelectItsSettings)
{
    mePlayerProfileManager::CreateInstance(0);
    meGameState::CreateInstance();
    dpDifficulty::SetSelectHook(&CountSelect);
    dpDifficulty page;
    ASSERT_EQ(page.GetControls().size(), 4u);
    const char* const labels[] = {"Normal", "Intermediate", "Hard", "Multiplayer"};
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(page.GetControls()[size_t(i)]->GetText(), labels[i]);
        page.GetControls()[size_t(i)]->Activate();
        EXPECT_EQ(mePlayerProfileManager::GetInstance()->GetProfile()->GetDifficulty(), i);
        EXPECT_STREQ(dpDifficulty::CurrentName(), labels[i]);
    }
    EXPECT_EQ(s_selected, 4);
    page.Choose(7);
    EXPECT_EQ(s_selected, 4);
    dpDifficulty::SetSelectHook(nullptr);
    meGameState::DestroyInstance();
    mePlayerProfileManager::DestroyInstance();
}
