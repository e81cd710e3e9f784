// The scratch pad: entry points reach it only while it is open, text is cut at 1024 characters
// with "%" in arguments kept, a simulation step empties the lists, the per-step bound drops and
// counts, "Switch Mode" by key, and the priority listing of complex AI aircraft only.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AI/Decisions/AI_Knowledge.h"
#include "AI/World/AI_EntityManager.h"
#include "DS_TestPages.h"
#include "DevSupport/DebugPages/Game/DP_ScratchPad.h"
#include "DevSupport/Messages/DS_ScratchPad.h"
#include "DevSupport/TW_DebugControls.h"

namespace
{
const maVector4D kRed(1.0f, 0.0f, 0.0f, 1.0f);

// One of every kind of entry.
void DrawOneOfEach()
{
    // AddText and Printf feed the same list, so one call adds six entries: two text lines, one
    // label, one line, one arrow and one box. The counts in the tests below rest on this.
    dpScratchPad_AddText("text");
    dpScratchPad_Printf("value %d", 7);
    dpScratchPad_PrintAt(maVector3D(1.0f, 2.0f, 3.0f), "label %s", "a");
    dpScratchPad_AddLine(maVector3D(0.0f, 0.0f, 0.0f), maVector3D(1.0f, 0.0f, 0.0f), kRed);
    dpScratchPad_AddArrow(maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 1.0f, 0.0f), kRed);
    dpScratchPad_AddBox(maVector3D(0.0f, 0.0f, 0.0f), 2.0f, kRed);
}

// Sums all five lists, so a result of 0 proves that each of them is empty. The dropped count is
// separate and not part of it.
size_t EntryCount(const dpScratchPad& pad)
{
    return pad.GetTextLines().size() + pad.GetLabels().size() + pad.GetLines().size() + pad.GetArrows().size() +
           pad.GetBoxes().size();
}

class ScratchPadTest : public dsPageTest
{
};

// One scripted run: the keys are played against a newly started pad, then the check looks at that
// same pad.
struct tKeyCase
{
    const char* name;
    const char* keys;
    std::function<void(dpScratchPad&)> check;
};
}  // namespace

TEST_F(ScratchPadTest, KeysOpenTheDrawingAndSwitchTheMode)
{
    // By these cases "t ." alone leaves the pad closed and the first "a ." opens it in mode 1.
    // Each further "a ." flips the mode, 1 to 0 to 1, and "c ." after opening closes it again.
    const tKeyCase cases[] = {
        {"closed: every entry point is ignored", "t .",
         [](dpScratchPad& pad) {
             EXPECT_FALSE(dpScratchPad_IsOpen());
             DrawOneOfEach();
             EXPECT_EQ(EntryCount(pad), 0u);
         }},
        {"open: every entry point lands", "t . a .",
         [](dpScratchPad& pad) {
             EXPECT_TRUE(dpScratchPad_IsOpen());
             DrawOneOfEach();
             // Two lines because Printf lands here as well; it is called second, so its text is at
             // index 1.
             EXPECT_EQ(pad.GetTextLines().size(), 2u);
             EXPECT_EQ(pad.GetTextLines()[1], "value 7");
             ASSERT_EQ(pad.GetLabels().size(), 1u);
             EXPECT_EQ(pad.GetLabels()[0].text, "label a");
             EXPECT_EQ(pad.GetLines().size(), 1u);
             EXPECT_EQ(pad.GetArrows().size(), 1u);
             ASSERT_EQ(pad.GetBoxes().size(), 1u);
             EXPECT_EQ(pad.GetBoxes()[0].halfSize, 2.0f);
             EXPECT_EQ(pad.GetMode(), 1);
         }},
        {"the first activate on the page switches to mode 0", "t . a . a .",
         [](dpScratchPad& pad) { EXPECT_EQ(pad.GetMode(), 0); }},
        {"a second switches back to 1", "t . a . a . a .", [](dpScratchPad& pad) { EXPECT_EQ(pad.GetMode(), 1); }},
        {"closing the page (cancel) stops the drawing", "t . a . c .",
         [](dpScratchPad& pad) {
             DrawOneOfEach();
             EXPECT_EQ(EntryCount(pad), 0u);
         }},
    };
    for (const tKeyCase& test : cases)
    {
        // The checks live in lambdas, so the trace is what names the failing case.
        SCOPED_TRACE(test.name);
        dpScratchPad& pad = Start<dpScratchPad>(test.keys);
        // Calls before the keys (the page closed) leave nothing behind.
        DrawOneOfEach();
        Run();
        // An ASSERT that fails inside the lambda leaves only the lambda, and the loop goes on with
        // the next case.
        test.check(pad);
    }
}

TEST_F(ScratchPadTest, TextIsCutAndTakenAsItStands)
{
    dpScratchPad& pad = Start<dpScratchPad>("t . a .");
    Run();
    // Well above the 1024 limit, so each of the three entry points below has to cut it.
    const std::string longText(3000, 'x');
    dpScratchPad_AddText(longText.c_str());
    dpScratchPad_Printf("%s", longText.c_str());
    // The "!" comes after 3000 characters, so it falls beyond the cut.
    dpScratchPad_PrintAt(maVector3D(0.0f, 0.0f, 0.0f), "%s!", longText.c_str());
    dpScratchPad_AddText("100% %s %d");
    // The "%n" arrives as an argument. Formatting the result a second time would make it a live
    // conversion with no matching argument, which is undefined behaviour.
    dpScratchPad_Printf("%s", "50% %n");
    // PrintAt goes to the labels, so the text list holds four entries, and the two percent texts
    // are at indices 2 and 3.
    ASSERT_EQ(pad.GetTextLines().size(), 4u);
    EXPECT_EQ(pad.GetTextLines()[0], longText.substr(0, dpScratchPad_MaxText));
    EXPECT_EQ(pad.GetTextLines()[1], longText.substr(0, dpScratchPad_MaxText));
    EXPECT_EQ(pad.GetLabels()[0].text.size(), size_t(dpScratchPad_MaxText));
    EXPECT_EQ(pad.GetTextLines()[2], "100% %s %d");
    EXPECT_EQ(pad.GetTextLines()[3], "50% %n");
}

TEST_F(ScratchPadTest, SimulationStepsEmptyTheListsAndTheBoundDropsAndCounts)
{
    dpScratchPad& pad = Start<dpScratchPad>("t . a .");
    Run();
    // The limit holds for each list on its own, not for the total. Five rounds offer ten texts but
    // only five of every other kind, and each list stops at 3.
    pad.SetListLimit(3);
    for (int32_t i = 0; i < 5; ++i)
        DrawOneOfEach();
    EXPECT_EQ(pad.GetTextLines().size(), 3u);
    EXPECT_EQ(pad.GetBoxes().size(), 3u);
    EXPECT_EQ(pad.GetDroppedCount(), 7u + 4u * 2u);  // text 7 of 10, the four other lists 2 of 5 each
    const std::vector<std::string> lines = pad.BuildLines();
    // The dropped notice is expected directly before the closing flak line.
    EXPECT_NE(lines[lines.size() - 2].find("dropped"), std::string::npos);
    EXPECT_EQ(lines.back(), "Active Flak Zone Effects: 0");

    pad.UpdateSimulation(false);  // paused: kept
    EXPECT_EQ(pad.GetTextLines().size(), 3u);
    // The lists are checked only after the second step, so this does not pin down which of the two
    // steps empties them.
    pad.UpdateSimulation(true);
    pad.UpdateSimulation(true);
    EXPECT_EQ(EntryCount(pad), 0u);
    EXPECT_EQ(pad.GetDroppedCount(), 0u);
    // With the dropped count back at 0 its notice disappears too, leaving the one line that is
    // present even on an empty pad.
    EXPECT_EQ(pad.BuildLines(), std::vector<std::string>{"Active Flak Zone Effects: 0"});
}

TEST_F(ScratchPadTest, PrioritiesOfComplexAircraftOnly)
{
    // The order of the Add calls matters: the complex aircraft becomes entity 0 and the simple one
    // entity 1, and the lookups and selections below use these numbers.
    Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(0.0f, 0.0f, 0.0f)});
    Add({aiEntityType_SimpleAIAircraft, 100.0f, true, maVector3D(50.0f, 0.0f, 0.0f)});
    aiEntityManager& manager = Build();
    manager.ActivateInitialEntities();
    // The cast is unchecked. It is valid only because entity 0 was added as a complex AI aircraft.
    aiKnowledgeComplex* knowledge = static_cast<aiKnowledgeComplex*>(manager.GetEntity(0)->GetKnowledgeData());
    ASSERT_NE(knowledge, nullptr);
    // Every slot is set to -1 first, so that slot 2, filled next, is the only one listed.
    for (aiPrioritySlot& slot : knowledge->prioritySlots)
        slot.priorityIndex = -1;
    knowledge->prioritySlots[2].priorityIndex = 5;  // no table: no record
    knowledge->prioritySlots[2].slotState = 2;

    dpScratchPad& pad = Start<dpScratchPad>("t . a .");
    Run();
    // Entity 1 is the simple aircraft: it gets the selection header but no priority lines.
    pad.Select(1);
    pad.UpdateSimulation(true);
    pad.Update(0.0f);
    EXPECT_EQ(pad.BuildLines(), (std::vector<std::string>{"[Selected: eID=1 pID=1]", "Active Flak Zone Effects: 0"}));

    pad.Select(0);
    pad.UpdateSimulation(true);
    pad.Update(0.0f);
    std::vector<std::string> lines = pad.BuildLines();
    // Header, current priority, two lines for slot 2 and the flak line. The ASSERT guards the
    // indexing that follows.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "[Selected: eID=0 pID=0]");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(lines[1].rfind("Current Priority: ", 0), 0u);
    EXPECT_EQ(lines[2], "PriorityLevel=2 Strategic=0 Validity=2 Type=0");
    EXPECT_EQ(lines[3], "EntityList[pID=-1] = <invalid list>");

    // Mode 0 lists nothing; a click on empty space (nothing under the mouse) clears the selection.
    pad.SetMode(0);
    pad.UpdateSimulation(true);
    pad.Update(0.0f);
    // The header and the flak line stay; the three priority lines are gone, although entity 0 is
    // still selected.
    EXPECT_EQ(pad.BuildLines().size(), 2u);
    twDebugInput::GetInstance()->SetButton(0, true);
    // The click is handled in Update, without a simulation step in between.
    pad.Update(0.0f);
    EXPECT_EQ(pad.GetSelected(), -1);
    EXPECT_EQ(pad.BuildLines(), std::vector<std::string>{"Active Flak Zone Effects: 0"});

    pad.SetCameraTarget(1);
    EXPECT_EQ(pad.GetCameraTarget(), 1);
    // Only entities 0 and 1 exist, so 99 is turned into -1 and does not keep the former target 1.
    pad.SetCameraTarget(99);
    EXPECT_EQ(pad.GetCameraTarget(), -1);
}

TEST_F(ScratchPadTest, TheListLimitOptionTakesWholeNumbersInItsRangeOnly)
{
    // The accepted range is 1 to 1000000, tested at both ends and just outside them. Everything
    // else gives the default 4096, including a leading space, trailing letters and a number too
    // large for 64 bits.
    const struct
    {
        const char* text;
        uint32_t limit;
    } cases[] = {{"10", 10u},       {"1000000", 1000000u}, {"0", 4096u},  {"1000001", 4096u}, {"-5", 4096u},
                 {"12abc", 4096u},  {"", 4096u},           {"abc", 4096u}, {" 7", 4096u},     {"99999999999999999999", 4096u}};
    for (const auto& test : cases)
        EXPECT_EQ(dpScratchPad::ParseListLimit(test.text), test.limit) << "[" << test.text << "]";
    // The option has to be in place before the pad is constructed, since the limit is read back
    // with no further call.
    twScopedEnvironment option{{"tarnwing", "-serve", "127.0.0.1", "-scratchpadlimit", "3"}};
    dpScratchPad pad;
    EXPECT_EQ(pad.GetListLimit(), 3u);
}
