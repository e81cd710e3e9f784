/*
 * Checks that the load screen repeats its draw callback up to a count or time limit and then runs
 * the load callback once, with a shared record noting calls and their order.
 */
#include "Metagame/ME_LoadScreenFocusObject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TW_CrashDirectory.h"
#include "TW_TestSupport.h"

using ::testing::HasSubstr;

namespace
{
struct LoadRecord
{
    int draws = 0;
    int loads = 0;
    // Takes the draw count at the moment of loading; -1 means that the load never ran.
    int drawsBeforeLoad = -1;
};

void Draw(void* user)
{
    ++static_cast<LoadRecord*>(user)->draws;
}

void Load(void* user)
{
    LoadRecord* record = static_cast<LoadRecord*>(user);
    record->drawsBeforeLoad = record->draws;
    ++record->loads;
}
}  // namespace

TEST(meLoadScreenFocusObject, DrawsAtMostTenTimesThenLoadsOnceAndLogsTheBlockingTime)
{
    twLogCapture capture;
    LoadRecord record;
    // The constructor does all the work, so the record is complete on the next line.
    const meLoadScreenFocusObject screen(&Load, &Draw, &record, 1000.0f);
    EXPECT_EQ(record.draws, meLoadScreenFocusObject::kMaxDraws);
    EXPECT_EQ(record.drawsBeforeLoad, meLoadScreenFocusObject::kMaxDraws);
    EXPECT_EQ(record.loads, 1);
    EXPECT_EQ(screen.GetDrawCount(), meLoadScreenFocusObject::kMaxDraws);
    EXPECT_THAT(capture.Text(), HasSubstr("#### Blocking time in load screen is "));

    // A time limit already spent draws nothing; the load still runs.
    LoadRecord late;
    const meLoadScreenFocusObject none(&Load, &Draw, &late, 0.0f);
    EXPECT_EQ(late.draws, 0);
    EXPECT_EQ(late.loads, 1);
}
