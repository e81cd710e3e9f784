// The sell screens' sequence over a moved clock: states, skips, time-outs and exit signals; the
// image and title greys; the nodes of the root that show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Core/CO_GameMemoryPools.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "GameFlow/FW_FlowNode.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "Memory/MEM_Memory.h"
#include "Memory/MEM_TestSupport.h"
#include "Metagame/ME_GameFlowNode.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/ME_GreenScreen.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "Core/CO_TimeManager.h"
#include "Metagame/Simulation/ME_MetagameRecords.h"
#include "Metagame/InGame/ME_SellScreen.h"
#include "PM_RenderControl.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "Utility/CR_Time.h"

namespace
{
// Nanoseconds, shared by SellTestClock and SellAdvance. It sits at file level because the counter
// source is a plain function that carries no state of its own.
uint64_t s_sellTicks = 0;
uint64_t SellTestClock()
{
    return s_sellTicks;
}
void SellAdvance(float seconds)
{
    // The count is in nanoseconds, so 2.25 s adds 2250000000. The steps of 500 s add 5e11, far
    // past 32 bits, which is why the sum is done in 64 bits. The cast cuts any fraction of a
    // nanosecond.
    s_sellTicks += uint64_t(double(seconds) * 1e9);
}

class SellRecordingNode : public fwFlowNode
{
public:
    void OnReceiveSignal(const crString& signal, const crString& parameter) override
    {
        // The strings are copied, so the record does not depend on how long the signal's arguments
        // live.
        received.emplace_back(signal.c_str(), parameter.c_str());
    }
    std::vector<std::pair<std::string, std::string>> received;
};

meSellScreen SellEntry(const char* file, float timeout, bool skippable)
{
    meSellScreen entry;
    entry.TextureFile = crString(file);
    // A time-out of 0 means none: the entry built with 0.0f and not skippable is still shown after
    // two steps of 500 s.
    entry.TimeoutTime = timeout;
    entry.IsSkippable = skippable;
    return entry;
}

// One frame of a script: seconds the clock moves first, whether "Next" goes up before the
// step, then the state and index the step leaves and the signals posted so far.
struct SellStep
{
    // Zero is a useful value: UpdateInput still takes one step, which is how the scripts move from
    // Choose to FadeIn or Done without any time passing.
    float advance;
    bool next;
    int32_t state;
    // The index goes up when a fade out ends, so Choose already reports the next entry. Done
    // leaves it at the number of entries: 0 for the empty collection, 1 after one screen, 2 after
    // two.
    int32_t index;
    // A running total since the start of the case, not the number for this step. The empty
    // collection posts again in each frame, so its two steps read 1 and then 2.
    size_t posted;
};

struct SellCase
{
    const char* name;
    std::vector<meSellScreen> screens;
    const char* exitSignal;
    const char* exitParameter;
    std::vector<SellStep> steps;
};

class meSellScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The time base starts at the test clock's 1000 ns: state times are then exact.
        s_sellTicks = 1000;
        // The source is set before crTime_Init so that the time base is taken from the test clock.
        // The other way round, it would come from whatever counter was set before.
        crTime_SetCounterSource(&SellTestClock);
        crTime_Init();
        fwFlowNode_CreateSignalQueue();
    }
    void TearDown() override
    {
        fwFlowNode_DestroySignalQueue();
        // Without this the next test in the program would still read SellTestClock. The second
        // crTime_Init then takes the time base again from the restored source, in the same order
        // as in SetUp.
        crTime_SetCounterSource(nullptr);
        crTime_Init();
    }
    void Dispatch() { fwFlowNode_DispatchSignals(); }

    pmTestFiles m_files;
    pmTestControl m_control{pmBackEnd_Null, 64, 64};
    // As a fixture member it is built before SetUp and destroyed after TearDown, so it outlives
    // each focus object that a test body creates with its address.
    SellRecordingNode m_node;
};

// A value of 1 with a change of 1 is the moment a button goes down. The tests hand it straight to
// OnSkip, without a signal manager or a binding.
ctlInputData SellPress()
{
    ctlInputData input;
    input.value = 1.0f;
    input.change = 1.0f;
    return input;
}
} // namespace

TEST_F(meSellScreenTest, SequencesWalkTheirStatesAndPostTheirExit)
{
    // With a transition of 2 s, a step of 2.25 s ends a fade. In the last case the first entry has
    // a time-out of 3 s: 2.5 s after it is shown it still stands, and 0.75 s later, at 3.25 s, it
    // fades out. The second entry has 1 s: it stands at 0.75 s and fades at 1.25 s. Each state is
    // entered on its own step, so a long step does not run through several states at once.
    const SellCase cases[] = {
        {"empty collection exits in the first frame and every frame after",
         {},
         "",
         "",
         {{0.0f, false, meSellScreenState_Done, 0, 1}, {0.1f, false, meSellScreenState_Done, 0, 2}}},
        {"own exit signal",
         {},
         "goto",
         "FrontEnd",
         {{0.0f, false, meSellScreenState_Done, 0, 1}}},
        {"no time-out and not skippable stays shown",
         {SellEntry("sellscreens/publisher", 0.0f, false)},
         "",
         "",
         {{0.0f, false, meSellScreenState_FadeIn, 0, 0},
          {2.25f, false, meSellScreenState_Shown, 0, 0},
          {500.0f, true, meSellScreenState_Shown, 0, 0},
          {500.0f, false, meSellScreenState_Shown, 0, 0}}},
        {"next during the fade in is ignored, while shown it starts the fade out",
         {SellEntry("sellscreens/title", 0.0f, true)},
         "",
         "",
         {{0.0f, false, meSellScreenState_FadeIn, 0, 0},
          {0.5f, true, meSellScreenState_FadeIn, 0, 0},
          {1.75f, false, meSellScreenState_Shown, 0, 0},
          {0.1f, true, meSellScreenState_FadeOut, 0, 0},
          {1.75f, false, meSellScreenState_FadeOut, 0, 0},
          {0.5f, false, meSellScreenState_Choose, 1, 0},
          {0.0f, false, meSellScreenState_Done, 1, 1}}},
        {"time-outs move on to the next entry",
         {SellEntry("sellscreens/publisher", 3.0f, false), SellEntry("sellscreens/title", 1.0f, false)},
         "",
         "",
         {{0.0f, false, meSellScreenState_FadeIn, 0, 0},
          {2.25f, false, meSellScreenState_Shown, 0, 0},
          {2.5f, false, meSellScreenState_Shown, 0, 0},
          {0.75f, false, meSellScreenState_FadeOut, 0, 0},
          {2.25f, false, meSellScreenState_Choose, 1, 0},
          {0.0f, false, meSellScreenState_FadeIn, 1, 0},
          {2.25f, false, meSellScreenState_Shown, 1, 0},
          {0.75f, false, meSellScreenState_Shown, 1, 0},
          {0.5f, false, meSellScreenState_FadeOut, 1, 0},
          {2.25f, false, meSellScreenState_Choose, 2, 0},
          {0.0f, false, meSellScreenState_Done, 2, 1}}},
    };
    for (const SellCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        meSellScreenCollection collection;
        for (const meSellScreen& entry : c.screens)
            collection.Screens.push_back(entry);
        collection.TransitionTime = 2.0f;
        collection.OnExitSignal = crString(c.exitSignal);
        collection.OnExitSignalParameter = crString(c.exitParameter);
        // The node is shared by all cases, while the expected totals start from zero in each.
        m_node.received.clear();
        {
            // The focus object is given the collection's address. The collection is declared
            // outside this block, so it is still there when the focus object is destroyed.
            meSellScreenFocusObject focus(&collection, &m_node, crString("SellScreen"));
            focus.SetInputEnabled(false);
            for (size_t step = 0; step < c.steps.size(); ++step)
            {
                SCOPED_TRACE(step);
                const SellStep& s = c.steps[step];
                SellAdvance(s.advance);
                if (s.next)
                {
                    // The press counts as handled even when it has no effect, as with the entry
                    // that is not skippable or during a fade in. The state check below shows
                    // whether it did anything.
                    EXPECT_TRUE(focus.OnSkip(SellPress()));
                }
                EXPECT_TRUE(focus.UpdateInput());
                // Posted signals reach the node through this call, so it has to come after the
                // step and before the count is compared.
                Dispatch();
                EXPECT_EQ(focus.GetState(), s.state);
                EXPECT_EQ(focus.GetIndex(), s.index);
                // An image is held from the first choice to the end of the sequence.
                EXPECT_EQ(focus.GetImage() != nullptr, s.state != meSellScreenState_Done);
                ASSERT_EQ(m_node.received.size(), s.posted);
            }
            const std::string signal = c.exitSignal[0] != '\0' ? c.exitSignal : "ExitGame";
            // The parameter is chosen by the exit signal, not by the parameter itself. A
            // collection with its own signal, such as "goto", sends its own parameter "FrontEnd";
            // otherwise the default pair is expected together.
            const std::string parameter = c.exitSignal[0] != '\0' ? c.exitParameter : "SellScreensDone";
            for (const auto& received : m_node.received)
            {
                EXPECT_EQ(received.first, signal);
                EXPECT_EQ(received.second, parameter);
            }
        }
    }
}

TEST_F(meSellScreenTest, TitleEntriesAreNamedByTheirFile)
{
    meSellScreenCollection collection;
    // The two entries differ in their file alone, so a different answer from IsTitleImage can only
    // come from the file name.
    collection.Screens.push_back(SellEntry("sellscreens/publisher", 1.0f, true));
    collection.Screens.push_back(SellEntry("sellscreens/gametitle", 1.0f, true));
    collection.TransitionTime = 0.5f;
    meSellScreenFocusObject focus(&collection, &m_node, crString("SellScreen"));
    focus.SetInputEnabled(false);
    focus.UpdateInput();
    EXPECT_FALSE(focus.IsTitleImage());
    // Each 1.25 s step is longer than both the 0.5 s transition and the 1 s time-out, so three
    // steps lead through Shown and FadeOut to Choose with index 1. The limit of four makes a stuck
    // sequence fail the checks below instead of looping forever.
    for (int frame = 0; frame < 4 && focus.GetIndex() == 0; ++frame)
    {
        SellAdvance(1.25f);
        focus.UpdateInput();
    }
    // The loop stops in Choose, where the index has moved on but the second image has not been
    // picked yet. This step picks it.
    focus.UpdateInput();
    EXPECT_EQ(focus.GetIndex(), 1);
    EXPECT_TRUE(focus.IsTitleImage());
    EXPECT_NE(std::string(pmTexture_GetName(focus.GetImage())).find("gametitle"), std::string::npos);
}

TEST_F(meSellScreenTest, MissingCollectionDrawsAndPostsNothing)
{
    meSellScreenFocusObject focus(crString("nosuchcollection"), &m_node, crString("SellScreen"));
    focus.SetInputEnabled(false);
    EXPECT_EQ(focus.GetCollection(), nullptr);
    for (int frame = 0; frame < 5; ++frame)
    {
        SellAdvance(10.0f);
        // This differs from an empty collection, which returns true and posts its exit in each
        // frame. Here the state stays at Choose however much time passes.
        EXPECT_FALSE(focus.UpdateInput());
        EXPECT_TRUE(focus.OnSkip(SellPress()));
        focus.Render();
        Dispatch();
    }
    EXPECT_EQ(focus.GetImage(), nullptr);
    EXPECT_EQ(focus.GetState(), meSellScreenState_Choose);
    EXPECT_TRUE(m_node.received.empty());
}

TEST(meSellScreenBrightness, ImageAndTitleGreys)
{
    struct Case
    {
        int32_t state;
        float seconds;
        // The fades are linear and cut to whole numbers: 1 s of 2 s gives 255 * 0.5 = 127.5, so
        // 127. Times past the transition are held at the end value, 255 after a fade in and 0
        // after a fade out.
        uint32_t image;
        // While shown, the title's grey swings from 255 down to 184 and back in 2 s. Odd seconds
        // are therefore the low point, and 41 s gives the same 184 as 1 s.
        uint32_t title;
    };
    // Transition time 2 s.
    const Case cases[] = {
        {meSellScreenState_Choose, 1.0f, 0, 0},
        {meSellScreenState_FadeIn, 0.0f, 0, 0},
        {meSellScreenState_FadeIn, 1.0f, 127, 127},
        {meSellScreenState_FadeIn, 5.0f, 255, 255},
        {meSellScreenState_Shown, 0.0f, 255, 255},
        {meSellScreenState_Shown, 0.5f, 255, 220},
        {meSellScreenState_Shown, 1.0f, 255, 184},
        {meSellScreenState_Shown, 1.5f, 255, 220},
        {meSellScreenState_Shown, 2.0f, 255, 255},
        {meSellScreenState_Shown, 3.0f, 255, 184},
        {meSellScreenState_Shown, 41.0f, 255, 184},
        {meSellScreenState_FadeOut, 0.0f, 255, 255},
        {meSellScreenState_FadeOut, 1.0f, 127, 127},
        {meSellScreenState_FadeOut, 2.5f, 0, 0},
        {meSellScreenState_Done, 0.0f, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " at " << c.seconds << " s");
        EXPECT_EQ(meSellScreen_ImageBrightness(c.state, c.seconds, 2.0f), c.image);
        EXPECT_EQ(meSellScreen_TitleBrightness(c.state, c.seconds, 2.0f), c.title);
    }
    // The grey over a whole period stays within 184..255 and reaches both ends.
    uint32_t lowest = 255;
    uint32_t highest = 0;
    // The 401 samples lie 0.01 s apart and cover 0 to 4 s, two full swings, so they meet the high
    // point near 0 s and the low point near 1 s.
    for (int step = 0; step <= 400; ++step)
    {
        const uint32_t grey = meSellScreen_TitleBrightness(meSellScreenState_Shown, float(step) * 0.01f, 2.0f);
        lowest = std::min(lowest, grey);
        highest = std::max(highest, grey);
    }
    EXPECT_EQ(lowest, 184u);
    EXPECT_EQ(highest, 255u);
    EXPECT_EQ(meSellScreen_Colour(0), 0x000000ffu);
    // The grey is repeated in the three upper bytes, 184 being 0xb8, and the lowest byte stays
    // 0xff. Grey 0 is thus opaque black, not a clear colour.
    EXPECT_EQ(meSellScreen_Colour(184), 0xb8b8b8ffu);
    EXPECT_EQ(meSellScreen_Colour(255), 0xffffffffu);
}

TEST(meSellScreenNodes, RootHoldsTheSellScreensAndTheAttractMode)
{
    meGameFlowNode root;
    // The cast gives null both when the child is missing and when it has another type, so one
    // check covers both. It must stop the test, as the next check uses the pointer.
    const auto* sell = dynamic_cast<const meSellScreenFlowNode*>(root.FindChild(crString("PreGameSellScreens")));
    ASSERT_NE(sell, nullptr);
    EXPECT_STREQ(sell->GetCollectionName().c_str(), "frontend");
    EXPECT_NE(dynamic_cast<const meAttractFlowNode*>(root.FindChild(crString("AttractMode"))), nullptr);
}

// The green-screen and sell-screen nodes push pool "FrontEnd" while they are entered and pop it
// when they leave: entered more often than the thread's pool stack holds (64), the current pool
// is the same after each visit, "FrontEnd" while inside.
TEST(meFrontEndPoolNodes, EachVisitPopsThePoolItPushed)
{
    // Declared first and so destroyed last, after the files and the render control.
    memTestRealPools realPools;
    pmTestFiles files;
    pmTestControl control{pmBackEnd_Null, 64, 64};
    dbFolder* root = dbObjectManager::Instance()->GetRootFolder();
    for (coMemoryPoolType kind : {coMemoryPoolType_FrontEndCommon, coMemoryPoolType_FrontEnd})
    {
        auto* settings = new coMemoryPoolSettings(coMemoryPoolType_GetName(kind));
        settings->Type = kind;
        settings->MainWin32 = settings->MainPS3 = settings->MainXbox = 0.25f;
        root->CreateFolderPath("system/memorypools/game/default")->AddObject(settings, false);
    }
    // "FrontEnd" and the configurations every database holds.
    for (const char* name : {"FrontEnd", "InLevel", "NetworkInLevel", "StartScreen", "MissionSelect"})
    {
        auto* configuration = new coInGamePoolConfiguration();
        configuration->SetName(name);
        configuration->FrontEndPoolStack.assign({coMemoryPoolType_FrontEndCommon, coMemoryPoolType_FrontEnd});
        root->CreateFolderPath("system/memorypools/configurations")->AddObject(configuration, false);
    }
    // The settings and configurations must be in the database before LoadConfigurations, and the
    // configuration is applied after that. The pool can be asked for its index only once it
    // exists.
    coMemoryPools* pools = coMemoryPools::CreateInstance();
    pools->LoadConfigurations();
    pools->ApplyInGameConfiguration("FrontEnd", static_cast<const char*>(nullptr), true);
    ASSERT_NE(pools->GetPool(coMemoryPoolType_FrontEnd), nullptr);
    const int32_t frontEnd = pools->GetPool(coMemoryPoolType_FrontEnd)->GetIndex();
    fwFlowNode_CreateSignalQueue();
    {
        meGreenScreenFlowNode green;
        // A collection that does not exist is enough here: the node must push and pop its pool
        // whether or not it has screens to show.
        meSellScreenFlowNode sell(crString("nosuchcollection"));
        // The casts give both entries one type, which the braced list needs in a range loop.
        for (fwFlowNode* node : {static_cast<fwFlowNode*>(&green), static_cast<fwFlowNode*>(&sell)})
        {
            const int32_t outside = mem_GetCurrentPool();
            // If the pool were already "FrontEnd" outside, the checks in the loop would pass
            // without any push or pop.
            ASSERT_NE(outside, frontEnd);
            // If each visit left one entry behind, 64 visits would fill the stack and the last six
            // would find no room.
            for (int visit = 0; visit < 70; ++visit)
            {
                node->Activate();
                node->Start();
                ASSERT_EQ(mem_GetCurrentPool(), frontEnd) << visit;
                node->Stop();
                node->Deactivate();
                ASSERT_EQ(mem_GetCurrentPool(), outside) << visit;
            }
        }
    }
    // The in-game screens' caching step requests its files in the pool it is given and gives the
    // pool back: a mission load runs it once per load (and restart).
    meGameState::CreateInstance();
    coTimeManager::CreateInstance();
    {
        // This node serves as the owner and is never activated, so it pushes no pool of its own
        // and a change of pool would come from CacheScreens.
        meGreenScreenFlowNode owner;
        meInGameFocusObject game(&owner, "InGame");
        const int32_t outside = mem_GetCurrentPool();
        ASSERT_NE(outside, frontEnd);
        for (int load = 0; load < 70; ++load)
        {
            game.CacheScreens(coMemoryPoolType_FrontEnd);
            // The pool is compared after the call has returned, so this checks the balance of push
            // and pop and not which pool the files went to.
            ASSERT_EQ(mem_GetCurrentPool(), outside) << load;
        }
    }
    // The instances go in the reverse order of their creation, after the block above has destroyed
    // the focus object. The database, which the pools were set up from, is cleared last so that
    // later tests do not find these objects.
    coTimeManager::DestroyInstance();
    meGameState::DestroyInstance();
    fwFlowNode_DestroySignalQueue();
    coMemoryPools::DestroyInstance();
    dbObjectManager::Instance()->Clear();
}
