// The objective health bars: placement and stacking, the three kinds' updates, flashes at steps
// and warnings, the time text, containers, and the checkpoint record with its bad inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveHealthBars.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveTimer.h"
#include "PM_RenderControl.h"
#include "UTL_Serializer.h"
#include "TW_TestSupport.h"

namespace
{
// Five pixels as a fraction of the requested height, the unit the bars' y uses; at 720 lines it is
// 5 / 720, about 0.0069. It is worked out on each call, so it follows the current height.
float Gap() { return 5.0f / float(pmRenderControl_GetRequestedHeight()); }

// The list health the entity side would give: one list (7) whose health the test sets.
float s_listHealth = 0.0f;
float s_listMaximum = 0.0f;
// Stands in for the entity side. For a list other than 7 it returns false and leaves both outputs
// unwritten, so the caller must not rely on them then.
bool ListHealth(int32_t list, float* health, float* maximum)
{
    if (list != 7)
        return false;
    *health = s_listHealth;
    *maximum = s_listMaximum;
    return true;
}

// Runs Save twice: the sizer counts the bytes, then the saver fills a buffer of just that size.
// Matching totals show that both passes walk the same fields.
std::vector<uint8_t> Write(gfxObjectiveHealthBars& bars)
{
    utlSerialSizer sizer;
    bars.Save(sizer);
    std::vector<uint8_t> bytes(sizer.GetSize());
    utlSerialSaver saver(bytes.data(), uint32_t(bytes.size()));
    EXPECT_TRUE(bars.Save(saver));
    EXPECT_EQ(saver.GetUsed(), bytes.size());
    return bytes;
}

// The same Save reads when given a loader, so this changes the bars. The result tells whether the
// record was accepted.
bool Read(gfxObjectiveHealthBars& bars, const std::vector<uint8_t>& bytes)
{
    utlSerialLoader loader(bytes.data(), uint32_t(bytes.size()));
    return bars.Save(loader);
}

// Gives the newest report, or an empty string when there is none, so it has to be checked right
// after the call that reports.
std::string LastReport()
{
    const std::vector<crString>& lines = dsDebugMessage::GetInstance()->GetMessages();
    return lines.empty() ? std::string() : std::string(lines.back().c_str());
}

// Copies the bytes because the offset need not be aligned. The caller must leave four bytes from
// the offset on; the value comes out in the host's byte order.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, &bytes[offset], 4);
    return value;
}

class HealthBarsTest : public ::testing::Test
{
protected:
    // The fixture's members are built before this runs and destroyed after TearDown, so the bars
    // are created and destroyed while no message store made here exists.
    void SetUp() override { dsDebugMessage::CreateInstance(); }
    void TearDown() override
    {
        // The hook is not part of the bars and would outlive the test, so it is cleared here.
        gfxObjectiveHealthBars_SetListHealthHook(nullptr);
        dsDebugMessage::DestroyInstance();
    }
    // Reports show outside retail runs.
    twScopedEnvironment m_environment{{"tests", "-serve"}};
    // Declared after the environment, so the environment is already set when the bars are built.
    gfxObjectiveHealthBars m_bars{"ObjectiveHealthBars"};
};
} // namespace

TEST_F(HealthBarsTest, ThreeBarsStackFromTheTopRightFivePixelsApart)
{
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(m_bars.AllocateBar(gfxObjectiveHealthBar::kValue, 100.0f, 100.0f, true), i);
    const gfxObjectiveHealthBar& first = *m_bars.GetBar(0);
    // x is the left edge, so taking off the box width puts the right edge at 0.925.
    EXPECT_FLOAT_EQ(first.x, 0.925f - first.boxWidth);
    EXPECT_FLOAT_EQ(first.y, 0.075f);
    for (int32_t i = 1; i < 3; ++i)
    {
        const gfxObjectiveHealthBar& above = *m_bars.GetBar(i - 1);
        const gfxObjectiveHealthBar& bar = *m_bars.GetBar(i);
        EXPECT_FLOAT_EQ(bar.x, above.x) << i;
        // Each bar starts where the one above ends plus the gap, so its place depends on that
        // bar's box height.
        EXPECT_FLOAT_EQ(bar.y, above.y + above.boxHeight + Gap()) << i;
        EXPECT_GT(bar.y, above.y) << i;
    }
    // Defaults of a new bar.
    EXPECT_EQ(first.barColor, 0xFF0000FFu);
    EXPECT_EQ(first.targetColor, 0x00FF00FFu);
    // The step is in percent of full health: 12.5 gives steps at 87.5, 75 and so on.
    EXPECT_FLOAT_EQ(first.healthStep, 12.5f);
    EXPECT_EQ(first.entityList, -1);
    // A new bar is in use but does not run until Activate is called.
    EXPECT_FALSE(first.active);
    // A bar not in use cannot be placed.
    m_bars.AdjustHealthBarToCorrectScreenPosition(5);
    EXPECT_EQ(LastReport(),
              "<script> AdjustHealthBarToCorrectScreenPosition() called using an Invalid HealthBar id: 5\n\n");
}

// All ten in use: -1 with the report, never another script's bar 0.
TEST_F(HealthBarsTest, NoFreeBarOrContainerReportsAndGivesMinusOne)
{
    for (int32_t i = 0; i < gfxObjectiveHealthBars::kBarCount; ++i)
        ASSERT_EQ(m_bars.AllocateBar(gfxObjectiveHealthBar::kValue, 1.0f, 1.0f, true), i);
    // Marks bar 0 with a value no allocation here would give it, so an eleventh request that
    // reused it would show.
    m_bars.GetBar(0)->current = 0.25f;
    EXPECT_EQ(m_bars.AllocateBar(gfxObjectiveHealthBar::kTimer, 9.0f, 9.0f, true), -1);
    EXPECT_EQ(LastReport(), "<script> Too many Health bars in use\n");
    EXPECT_FLOAT_EQ(m_bars.GetBar(0)->current, 0.25f);
    EXPECT_EQ(m_bars.GetBar(0)->kind, gfxObjectiveHealthBar::kValue);
    // There are two containers, so the third request is the one that fails.
    EXPECT_EQ(m_bars.AllocateContainer(), 0);
    EXPECT_EQ(m_bars.AllocateContainer(), 1);
    EXPECT_EQ(m_bars.AllocateContainer(), -1);
    EXPECT_EQ(LastReport(), "<script> Too many health bars containers in use\n");
    // A reset frees them all.
    m_bars.Reset();
    EXPECT_EQ(m_bars.GetBarsInUse(), 0);
    // The first container index is handed out again, so the reset released the containers as well
    // as the bars.
    EXPECT_EQ(m_bars.AllocateContainer(), 0);
}

TEST_F(HealthBarsTest, ATimerBarRunsDownAndShowsItsTime)
{
    // The maximum comes before the current value: 30 of 60 gives the fraction 0.5 below.
    const int32_t id = m_bars.AllocateBar(gfxObjectiveHealthBar::kTimer, 60.0f, 30.0f, true);
    gfxObjectiveHealthBar& bar = *m_bars.GetBar(id);
    bar.showTime = 1;
    m_bars.Activate(bar);
    // A zero time step works out the fraction without running the timer down.
    m_bars.Update(0.0f);
    EXPECT_FLOAT_EQ(bar.fraction, 0.5f);
    EXPECT_STREQ(gfxObjectiveHealthBars::FormatTime(bar).c_str(), "0:30");
    // 300 steps of 0.1 s are the 30 s left. Float rounding adds up over the steps, hence the
    // tolerances below.
    for (int32_t i = 0; i < 300; ++i)
        m_bars.Update(0.1f);
    EXPECT_NEAR(bar.current, 0.0f, 1e-3f);
    EXPECT_NEAR(bar.fraction, 0.0f, 1e-4f);
    // A full second more than is left must stop at exactly zero, not go negative.
    m_bars.Update(1.0f);
    EXPECT_FLOAT_EQ(bar.current, 0.0f);
    EXPECT_STREQ(gfxObjectiveHealthBars::FormatTime(bar).c_str(), "0:00");
    // Not filling up, the time gone is shown; minutes and seconds.
    const struct
    {
        // Fractions of a second are dropped: 75.5 s shows as 1:15. With fillsUp off, 200 - 75.5 =
        // 124.5 s shows as 2:04, and an expired 600 s timer shows 10:00.
        float maximum, current;
        uint8_t fillsUp;
        const char* text;
    } cases[] = {
        {60.0f, 30.0f, 1, "0:30"}, {200.0f, 75.5f, 1, "1:15"}, {200.0f, 75.5f, 0, "2:04"}, {600.0f, 0.0f, 0, "10:00"},
    };
    for (const auto& c : cases)
    {
        bar.maximum = c.maximum;
        bar.current = c.current;
        bar.fillsUp = c.fillsUp;
        EXPECT_STREQ(gfxObjectiveHealthBars::FormatTime(bar).c_str(), c.text) << c.maximum << " " << c.current;
    }
    // An inactive bar does not run.
    const int32_t idle = m_bars.AllocateBar(gfxObjectiveHealthBar::kTimer, 60.0f, 30.0f, true);
    m_bars.Update(5.0f);
    EXPECT_FLOAT_EQ(m_bars.GetBar(idle)->current, 30.0f);
}

// Damaged by 10 of 100: one flash of two periods; 0.9 shown when filling up, 0.1 otherwise.
TEST_F(HealthBarsTest, ADamagedValueBarFlashesOnce)
{
    constexpr float kPeriod = 0.25f;
    for (const bool fillsUp : {true, false})
    {
        // UpdateBar and Damage are static and work on the bar they are given, so a bar on the
        // stack will do without a slot.
        gfxObjectiveHealthBar bar;
        bar.inUse = bar.active = 1;
        bar.maximum = bar.current = 100.0f;
        bar.fillsUp = fillsUp;
        bar.warning = -1.0f; // never reached
        gfxObjectiveHealthBars::UpdateBar(bar, 0.1f, kPeriod);
        EXPECT_FALSE(bar.flashing);
        // 90 of 100 is still above the 0.875 step at which an entity-list bar would flash. A value
        // bar flashes for the damage itself.
        gfxObjectiveHealthBars::Damage(bar, 10.0f);
        EXPECT_FLOAT_EQ(gfxObjectiveHealthBars::ShownFraction(bar), fillsUp ? 0.9f : 0.1f);
        int32_t flashingFrames = 0;
        bool restarted = false;
        // Starts as true so that the flash caused by the damage is not counted as a restart; only
        // a flash that begins after an ended one is.
        bool wasFlashing = true;
        // 100 frames of 0.02 s make 2 s, four times the flash length, which leaves time for an
        // unwanted second flash to appear.
        for (int32_t i = 0; i < 100; ++i)
        {
            gfxObjectiveHealthBars::UpdateBar(bar, 0.02f, kPeriod);
            flashingFrames += bar.flashTime > 0.0f ? 1 : 0;
            restarted = restarted || (!wasFlashing && bar.flashing);
            wasFlashing = bar.flashing;
        }
        EXPECT_FALSE(restarted);
        EXPECT_FALSE(bar.flashing);
        // 2 × 0.25 s at 0.02 s a frame.
        EXPECT_NEAR(flashingFrames, 25, 1);
        EXPECT_NEAR(bar.fraction, fillsUp ? 0.9f : 0.1f, 1e-6f);
    }
}

// A bar at or beyond its warning level flashes without end; without a flash period nothing
// flashes; zero maxima read empty; a zero step never loops.
TEST_F(HealthBarsTest, WarningsAndUnguardedValues)
{
    gfxObjectiveHealthBar bar;
    bar.inUse = bar.active = 1;
    bar.maximum = 100.0f;
    bar.current = 20.0f;
    bar.fillsUp = 1;
    // The bar stands at 20 / 100 = 0.2, already under this level, so every update finds the
    // warning met.
    bar.warning = 0.25f;
    int32_t restarts = 0;
    for (int32_t i = 0; i < 200; ++i)
    {
        const float before = bar.flashTime;
        gfxObjectiveHealthBars::UpdateBar(bar, 0.02f, 0.1f);
        // The flash time grows while a flash runs, so a drop from the previous frame marks the
        // start of a new flash.
        restarts += bar.flashTime < before ? 1 : 0;
    }
    // The loop covers 4 s and a flash lasts 2 × 0.1 s, so about 20 restarts would fit. Ten leaves
    // room for frames spent between flashes.
    EXPECT_GE(restarts, 10);

    // The copy is still under its warning level, so only the zero flash period keeps it from
    // flashing.
    gfxObjectiveHealthBar still = bar;
    still.flashTime = 0.0f;
    for (int32_t i = 0; i < 10; ++i)
    {
        gfxObjectiveHealthBars::UpdateBar(still, 0.02f, 0.0f);
        EXPECT_FLOAT_EQ(still.flashTime, 0.0f);
        EXPECT_FALSE(still.flashing);
    }

    gfxObjectiveHealthBar empty;
    empty.kind = gfxObjectiveHealthBar::kTimer;
    empty.current = 5.0f;
    empty.healthStep = 0.0f;
    empty.fillsUp = 1;
    gfxObjectiveHealthBars::UpdateBar(empty, 0.1f, 0.1f);
    EXPECT_FLOAT_EQ(empty.fraction, 0.0f);
    // Running down by 0.1 s alone would leave 4.9; with nothing as its maximum the bar must end at
    // 0 instead.
    EXPECT_FLOAT_EQ(empty.current, 0.0f);
    empty.kind = gfxObjectiveHealthBar::kEntityList;
    empty.entityList = 7;
    // A negative step would move away from the end of a search through the steps, so it must be
    // refused just as zero is. The test would hang otherwise.
    empty.healthStep = -5.0f;
    gfxObjectiveHealthBars_SetListHealthHook(&ListHealth);
    s_listHealth = 0.0f;
    s_listMaximum = 0.0f;
    gfxObjectiveHealthBars::UpdateBar(empty, 0.1f, 0.1f);
    EXPECT_FLOAT_EQ(empty.fraction, 0.0f);
    // A list the entity side does not know reads empty too.
    empty.entityList = 8;
    // The maximum is now above zero, so the empty reading comes from the hook's refusal of list 8
    // and not from a zero maximum.
    s_listMaximum = 10.0f;
    EXPECT_FLOAT_EQ(gfxObjectiveHealthBars::ValueFraction(empty), 0.0f);
}

// The group's summed health falling past each multiple of 12.5 % starts a flash.
TEST_F(HealthBarsTest, AnEntityListBarFlashesAtEachStep)
{
    gfxObjectiveHealthBars_SetListHealthHook(&ListHealth);
    s_listMaximum = 200.0f;
    s_listHealth = 200.0f;
    // Both values are zero because an entity-list bar takes its health and maximum from the hook.
    const int32_t id = m_bars.AllocateBar(gfxObjectiveHealthBar::kEntityList, 0.0f, 0.0f, true);
    gfxObjectiveHealthBar& bar = *m_bars.GetBar(id);
    bar.entityList = 7;
    m_bars.Activate(bar);
    // The first update reads 200 of 200, so the first row below counts as a fall from 1.0.
    m_bars.Update(0.01f);
    const struct
    {
        // The rows build on each other, since a flash depends on the steps between the previous
        // fraction and the new one. From 148 to 30 the fraction goes from 0.74 to 0.15, past
        // 0.625, 0.5, 0.375 and 0.25, and that still makes one flash.
        float health;
        bool flashes;
    } steps[] = {
        {180.0f, false}, // 0.9: above 0.875
        {160.0f, true},  // past 0.875
        {152.0f, false}, // 0.76
        {148.0f, true},  // past 0.75
        {148.0f, false}, // unchanged
        {30.0f, true},   // past several at once
        {0.0f, true},    // past 0.125
    };
    for (const auto& step : steps)
    {
        // The previous flash has ended (no flash period here: it ends in the same update).
        bar.flashing = 0;
        // Cleared by hand so that a flash seen after the update belongs to this row and not to the
        // one before.
        bar.flashTime = 0.0f;
        s_listHealth = step.health;
        gfxObjectiveHealthBars::UpdateBar(bar, 0.01f, 1.0f);
        EXPECT_EQ(bar.flashing != 0, step.flashes) << step.health;
        EXPECT_FLOAT_EQ(bar.fraction, step.health / 200.0f) << step.health;
    }
}

TEST_F(HealthBarsTest, ContainersPlaceTheirBarsAndDropRecycledOnes)
{
    const int32_t c = m_bars.AllocateContainer();
    gfxObjectiveHealthBarContainer& container = *m_bars.GetContainer(c);
    // A new container waits at the first bar's place.
    EXPECT_FLOAT_EQ(container.x, m_bars.GetBarSlot(0)->x);
    container.x = 0.3f;
    container.y = 0.4f;
    for (int32_t i = 0; i < 3; ++i)
        m_bars.AllocateBar(gfxObjectiveHealthBar::kValue, 1.0f, 1.0f, true);
    // The order of adding sets the stacking, so bar 2 is placed above bar 0. The repeated 2, the
    // unused bar 9 and the unused container 1 are ignored.
    m_bars.AddToContainer(c, 2);
    m_bars.AddToContainer(c, 0);
    m_bars.AddToContainer(c, 2);
    m_bars.AddToContainer(c, 9); // not in use
    m_bars.AddToContainer(1, 1); // container not in use
    EXPECT_EQ(container.bars, (std::vector<int32_t>{2, 0}));
    EXPECT_FLOAT_EQ(m_bars.GetBar(2)->y, 0.4f);
    EXPECT_FLOAT_EQ(m_bars.GetBar(0)->y, 0.4f + m_bars.GetBar(2)->boxHeight + Gap());
    EXPECT_FLOAT_EQ(m_bars.GetBar(0)->x, 0.3f);
    // Recycling takes the bar out of its container and places the rest again, so bar 0 moves up to
    // the container's own y of 0.4.
    m_bars.Recycle(*m_bars.GetBar(2));
    EXPECT_EQ(container.bars, (std::vector<int32_t>{0}));
    EXPECT_FLOAT_EQ(m_bars.GetBarSlot(0)->y, 0.4f);
    // A reset empties the container's list.
    m_bars.Reset();
    EXPECT_TRUE(m_bars.GetContainerSlot(c)->bars.empty());
    // GetContainer gives null for a container not in use, while GetContainerSlot still reaches it.
    EXPECT_EQ(m_bars.GetContainer(c), nullptr);
}

// Little-endian fields in their order; a write and a read give equal bars and containers.
TEST_F(HealthBarsTest, CheckpointRecordRoundTrips)
{
    const int32_t id = m_bars.AllocateBar(gfxObjectiveHealthBar::kTimer, 90.0f, 45.0f, false);
    gfxObjectiveHealthBar& bar = *m_bars.GetBar(id);
    bar.label = crString("Bridge");
    bar.showTime = 1;
    bar.warning = 0.4f;
    bar.targetValue = 3.0f;
    bar.barColor = 0x11223344u;
    bar.flashColor = 0x55667788u;
    m_bars.Activate(bar);
    m_bars.AllocateBar(gfxObjectiveHealthBar::kValue, 10.0f, 10.0f, true);
    const int32_t c = m_bars.AllocateContainer();
    m_bars.GetContainer(c)->x = 0.25f;
    // Added in the order 1, 0, so a reader that sorted the list or rebuilt it by index would not
    // match.
    m_bars.AddToContainer(c, 1);
    m_bars.AddToContainer(c, 0);

    const std::vector<uint8_t> bytes = Write(m_bars);
    // The fixed part of one bar is 81 bytes. The first eight terms, 39 bytes, come before the
    // label's length, which is the ninth; the label's own characters are extra.
    const size_t barBytes = 3 + 4 + 4 + 8 + 8 + 4 + 4 + 4 + 4 + 2 + 9 * 4;
    // The bar count, ten bars and the six letters of "Bridge", then the container count, two
    // containers of 13 bytes each and four bytes for each of the two bar indexes: 858 bytes in
    // all.
    EXPECT_EQ(bytes.size(), 4 + 10 * barBytes + 6 + 4 + 2 * (1 + 8 + 4) + 2 * 4);
    EXPECT_EQ(U32At(bytes, 0), 10u);
    EXPECT_EQ(bytes[4], 1u);                       // inUse
    EXPECT_EQ(bytes[5], 1u);                       // active
    EXPECT_EQ(U32At(bytes, 7), 2u);                // kind
    EXPECT_EQ(U32At(bytes, 4 + 39), 6u);           // label length
    EXPECT_EQ(std::memcmp(&bytes[4 + 43], "Bridge", 6), 0);
    // The first bar starts at 4 and its label ends 49 bytes later. Two single-byte fields and the
    // two floats come before the colour.
    EXPECT_EQ(U32At(bytes, 4 + 49 + 2 + 8), 0x11223344u); // barColor, after warning and target

    gfxObjectiveHealthBars restored("ObjectiveHealthBars");
    ASSERT_TRUE(Read(restored, bytes));
    for (int32_t i = 0; i < gfxObjectiveHealthBars::kBarCount; ++i)
    {
        // Reads by slot because all ten bars are in the record, and eight of them are not in use.
        const gfxObjectiveHealthBar& a = *m_bars.GetBarSlot(i);
        const gfxObjectiveHealthBar& b = *restored.GetBarSlot(i);
        EXPECT_EQ(a.inUse, b.inUse) << i;
        EXPECT_EQ(a.active, b.active) << i;
        EXPECT_EQ(a.kind, b.kind) << i;
        EXPECT_FLOAT_EQ(a.x, b.x) << i;
        EXPECT_FLOAT_EQ(a.y, b.y) << i;
        EXPECT_FLOAT_EQ(a.current, b.current) << i;
        EXPECT_STREQ(a.label.c_str(), b.label.c_str()) << i;
        EXPECT_EQ(a.showTime, b.showTime) << i;
        EXPECT_EQ(a.barColor, b.barColor) << i;
        EXPECT_EQ(a.flashColor, b.flashColor) << i;
        EXPECT_FLOAT_EQ(a.warning, b.warning) << i;
    }
    EXPECT_EQ(restored.GetContainerSlot(0)->bars, (std::vector<int32_t>{1, 0}));
    EXPECT_FLOAT_EQ(restored.GetContainerSlot(0)->x, 0.25f);
    // Writing the restored bars again also covers the saved fields that the loop does not compare.
    EXPECT_EQ(Write(restored), bytes);
}

// Short records, wrong counts and bar indexes out of range are refused and change nothing.
TEST_F(HealthBarsTest, BadCheckpointRecordsChangeNothing)
{
    m_bars.AllocateBar(gfxObjectiveHealthBar::kValue, 10.0f, 10.0f, true);
    m_bars.AddToContainer(m_bars.AllocateContainer(), 0);
    const std::vector<uint8_t> good = Write(m_bars);
    gfxObjectiveHealthBars fresh("ObjectiveHealthBars");
    // What a fresh set of bars writes is the baseline: after each refusal it must still write just
    // this.
    const std::vector<uint8_t> untouched = Write(fresh);

    std::vector<std::vector<uint8_t>> bad;
    bad.push_back({});
    // Three bytes are too few even for the leading bar count.
    bad.emplace_back(good.begin(), good.begin() + 3);
    // All fields but the last byte read well, so the bars may only be changed once the whole
    // record has been accepted.
    bad.emplace_back(good.begin(), good.end() - 1);
    std::vector<uint8_t> wrongCount = good;
    // The low byte of the bar count: 11 where only 10 is accepted.
    wrongCount[0] = 11;
    bad.push_back(wrongCount);
    std::vector<uint8_t> hugeLabel = good;
    // The top byte of the first label's length, which makes it 0x7F000000, far more than the
    // record holds.
    hugeLabel[4 + 39 + 3] = 0x7F;
    bad.push_back(hugeLabel);
    std::vector<uint8_t> badIndex = good;
    // Counted from the end: the empty second container takes 13 bytes and the index before it 4.
    // Bars run from 0 to 9, so 12 is out of range.
    badIndex[badIndex.size() - 17] = 12; // the first container's single index
    ASSERT_EQ(U32At(good, good.size() - 17), 0u);
    bad.push_back(badIndex);
    std::vector<uint8_t> manyContainers = good;
    // No bar here has a label, so ten bars take 10 * 81 bytes and the container count follows at
    // once. It has to be 2.
    manyContainers[4 + 10 * 81] = 3;
    bad.push_back(manyContainers);
    for (size_t i = 0; i < bad.size(); ++i)
    {
        // The same bars take every bad record in turn, so a change left by one would also show in
        // the rounds after it.
        EXPECT_FALSE(Read(fresh, bad[i])) << i;
        EXPECT_EQ(Write(fresh), untouched) << i;
    }
    // The refusals must leave the bars able to load a good record.
    EXPECT_TRUE(Read(fresh, good));
    EXPECT_EQ(Write(fresh), good);
}

namespace
{
// The three checkpointed elements of a HUD made in code.
void MakeCheckpointHud()
{
    gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
    hud->AddElementOf<gfxObjectiveHealthBars>("ObjectiveHealthBars");
    hud->AddElementOf<gfxObjectiveMarkers>("ObjectiveMarkers");
    hud->AddElementOf<gfxHUDObjectiveTimer>("ObjectiveTimer");
}

// Sizes and then writes, as Write does, but for the whole HUD's checkpoint through the current HUD
// manager.
std::vector<uint8_t> WriteCheckpoint()
{
    utlSerialSizer sizer;
    gfxHUD_SerialiseCheckpoint(sizer);
    std::vector<uint8_t> bytes(sizer.GetSize());
    utlSerialSaver saver(bytes.data(), uint32_t(bytes.size()));
    EXPECT_TRUE(gfxHUD_SerialiseCheckpoint(saver));
    return bytes;
}
} // namespace

// Bars, then markers, then the timer; written and read back into a fresh HUD they are equal.
TEST_F(HealthBarsTest, TheHudCheckpointHoldsBarsMarkersAndTimerInOrder)
{
    MakeCheckpointHud();
    gfxHUDManager& hud = *gfxHUDManager::GetInstance();
    gfxObjectiveHealthBars& bars = *hud.FindElementOf<gfxObjectiveHealthBars>("ObjectiveHealthBars");
    bars.AllocateBar(gfxObjectiveHealthBar::kTimer, 60.0f, 30.0f, true);
    hud.FindElementOf<gfxObjectiveMarkers>("ObjectiveMarkers")->AddMarker(12, 1);
    gfxHUDObjectiveTimer& timer = *hud.FindElementOf<gfxHUDObjectiveTimer>("ObjectiveTimer");
    timer.SetRemaining(125.0f);
    timer.SetTimerEnabled(true);
    const std::vector<uint8_t> bytes = WriteCheckpoint();
    // The bars written alone give the length of their part, from which the offsets of the markers
    // and the timer follow.
    const std::vector<uint8_t> barBytes = Write(bars);
    // The marker part is 17 bytes: the count, then 13 for the single marker.
    ASSERT_EQ(bytes.size(), barBytes.size() + (4 + 8 + 4 + 1) + gfxHUDObjectiveTimer::kSavedBytes);
    EXPECT_TRUE(std::equal(barBytes.begin(), barBytes.end(), bytes.begin()));
    EXPECT_EQ(U32At(bytes, barBytes.size()), 1u);      // one marker
    EXPECT_EQ(U32At(bytes, barBytes.size() + 4), 12u); // its entity
    EXPECT_EQ(bytes[bytes.size() - gfxHUDObjectiveTimer::kSavedBytes], 1u); // the timer's enabled flag
    // The references to the HUD, its bars and its timer end here; the checks below look the
    // elements up again.
    gfxHUDManager::DestroyInstance();

    // The second HUD starts without the bar, the marker or the set timer, so what is found
    // afterwards came from the bytes.
    MakeCheckpointHud();
    utlSerialLoader loader(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(gfxHUD_SerialiseCheckpoint(loader));
    // The loader has to use up the whole record; bytes left over would mean that reading and
    // writing differ.
    EXPECT_EQ(loader.GetUsed(), bytes.size());
    EXPECT_EQ(WriteCheckpoint(), bytes);
    EXPECT_EQ(gfxHUDManager::GetInstance()->FindElementOf<gfxObjectiveMarkers>("ObjectiveMarkers")->GetMarkerKind(12), 1);
    EXPECT_FLOAT_EQ(gfxHUDManager::GetInstance()->FindElementOf<gfxHUDObjectiveTimer>("ObjectiveTimer")->GetRemaining(),
                    125.0f);
    gfxHUDManager::DestroyInstance();
}
