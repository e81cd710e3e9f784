// Formation slots as one table, the fatal slots, jitter bounds and the one formation-name parser.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Squads/AI_Formation.h"
#include "TW_TestSupport.h"
#include "Utility/UTL_Random.h"

namespace
{
// Compares component by component with a tolerance of 1e-4, because the expected offsets are
// decimal products such as 1.1 * 2 that floats do not hold exactly. The label is printed with a
// failing component, so a failure inside a table loop still names its row.
void ExpectNear(const maVector3D& actual, const maVector3D& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}
}  // namespace

// Pins slot positions in the leader's frame, where x is sideways, y is up and negative z lies
// behind. The rows use small spacings so that the factors can be read straight from the expected
// values.
TEST(aiFormation, SlotOffsetsOfEveryType)
{
    struct Case
    {
        const char* what;
        int32_t type;
        int32_t slot;
        float spacing;
        maVector3D offset;
    };
    // In a V, odd slots go left and even slots right, and a pair shares one rank, (slot + 1) / 2.
    // Slot 4 is therefore rank 2, and at spacing 2 it lies 3 * 2 * 2 = 12 to the right and 1.1 * 2
    // * 2 = 4.4 behind. The high and low bomber streams agree in slot 2 but mirror the height of
    // slot 3, 2.1 against -2.1. A type number outside the table, such as 12, gives a zero offset
    // instead of a fatal error.
    const Case cases[] = {
        {"slot 0 of V", aiFormationType_V, 0, 5.0f, {0.0f, 0.0f, 0.0f}},
        {"slot 0 of LuftwaffeBomber", aiFormationType_LuftwaffeBomber, 0, 5.0f, {0.0f, 0.0f, 0.0f}},
        {"V 1 (left)", aiFormationType_V, 1, 1.0f, {-3.0f, 0.0f, -1.1f}},
        {"V 2 (right)", aiFormationType_V, 2, 1.0f, {3.0f, 0.0f, -1.1f}},
        {"V 3", aiFormationType_V, 3, 1.0f, {-6.0f, 0.0f, -2.2f}},
        {"V 4 spacing 2", aiFormationType_V, 4, 2.0f, {12.0f, 0.0f, -4.4f}},
        {"FingerFour 4", aiFormationType_FingerFour, 4, 1.0f, {5.2f, 0.0f, -2.4f}},
        {"LineAbreast 5", aiFormationType_LineAbreast, 5, 1.0f, {-7.5f, 0.0f, 0.0f}},
        {"LineAstern 4", aiFormationType_LineAstern, 4, 1.0f, {0.0f, 0.0f, -15.0f}},
        {"BomberStreamHigh 1", aiFormationType_BomberStreamHigh, 1, 1.0f, {2.4f, -0.7f, -0.7f}},
        {"BomberStreamHigh 2", aiFormationType_BomberStreamHigh, 2, 1.0f, {-2.4f, 0.7f, -0.7f}},
        {"BomberStreamHigh 3", aiFormationType_BomberStreamHigh, 3, 1.0f, {1.2f, 2.1f, -1.75f}},
        {"BomberStreamHigh 4", aiFormationType_BomberStreamHigh, 4, 1.0f, {3.6f, 1.4f, -2.45f}},
        {"BomberStreamHigh 5", aiFormationType_BomberStreamHigh, 5, 1.0f, {-1.2f, 2.8f, -2.45f}},
        {"BomberStreamLow 2", aiFormationType_BomberStreamLow, 2, 1.0f, {-2.4f, 0.7f, -0.7f}},
        {"BomberStreamLow 3", aiFormationType_BomberStreamLow, 3, 1.0f, {1.2f, -2.1f, -1.75f}},
        {"Diamond 1", aiFormationType_Diamond, 1, 1.0f, {-6.0f, 0.0f, -6.0f}},
        {"Diamond 2", aiFormationType_Diamond, 2, 1.0f, {0.0f, 0.0f, -12.0f}},
        {"Diamond 3", aiFormationType_Diamond, 3, 1.0f, {6.0f, 0.0f, -6.0f}},
        {"LuftwaffeBomber 1", aiFormationType_LuftwaffeBomber, 1, 1.0f, {-3.0f, 0.0f, -2.0f}},
        {"LuftwaffeBomber 3", aiFormationType_LuftwaffeBomber, 3, 1.0f, {-10.5f, 0.0f, -7.0f}},
        {"LuftwaffeBomber 9", aiFormationType_LuftwaffeBomber, 9, 1.0f, {0.0f, 0.0f, -14.0f}},
        {"LuftwaffeBomber 12", aiFormationType_LuftwaffeBomber, 12, 1.0f, {31.5f, 0.0f, 0.0f}},
        {"LuftwaffeBomber 59", aiFormationType_LuftwaffeBomber, 59, 1.0f, {-60.0f, 0.0f, -16.0f}},
        {"none", aiFormationType_None, 7, 3.0f, {0.0f, 0.0f, 0.0f}},
        {"type 12 behaves as none", 12, 3, 3.0f, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        // Jitter is switched off here because a random shift would break the comparison with a
        // fixed offset.
        ExpectNear(aiFormation_GetSlotOffset(c.type, c.slot, c.spacing, false), c.offset, c.what);
        // Unjittered types ignore the jitter request.
        if (!aiFormation_IsJittered(c.type))
            ExpectNear(aiFormation_GetSlotOffset(c.type, c.slot, c.spacing, true), c.offset, c.what);
    }
}

// Fatal errors end the program: one death test per slot.
TEST(aiFormationDeathTest, SlotsBeyondAFormationAreFatal)
{
    struct Case
    {
        int32_t type;
        int32_t slot;
        const char* message;
    };
    // The messages are regular expressions, so the literal parentheses need a backslash, doubled
    // for the C++ string. Diamond slots 1 to 3 have offsets in the table test above, which makes 4
    // the first slot past the end.
    const Case cases[] = {
        {aiFormationType_Diamond, 4, "Illegal index in diamond formation \\(4\\)"},
        {aiFormationType_PoolSquadFormation, 1, "PoolSquadFormation is an invalid formation!  Cannot get a position!"},
        {aiFormationType_LuftwaffeBomber, 61, "Something strange going on with Luftwaffe Bomber Formation\\(diamond\\)"},
    };
    // EXPECT_DEATH runs the call in a child process, so the loop survives the fatal error and goes
    // on to the next row.
    for (const Case& c : cases)
        EXPECT_DEATH(aiFormation_GetSlotOffset(c.type, c.slot, 1.0f, false), c.message) << c.message;
}

// Compares the same slot with and without jitter, so the difference is the random shift alone. At
// spacing 4 the shift on an axis may be at most 2 either way.
TEST(aiFormation, JitterStaysWithinHalfTheSpacing)
{
    utlRandom generator;
    // A fixed seed makes the 200 samples the same on each run, so a failure can be reproduced.
    utlRandom_Seed(&generator, 1234);
    // The jitter draws from the current generator, which is shared state; the previous one is kept
    // so that it can be put back at the end.
    utlRandom* previous = utlRandom_SetCurrent(&generator);
    const float spacing = 4.0f;
    bool moved = false;
    for (int32_t i = 0; i < 200; ++i)
    {
        const maVector3D plain = aiFormation_GetSlotOffset(aiFormationType_V, 3, spacing, false);
        const maVector3D jittered = aiFormation_GetSlotOffset(aiFormationType_V, 3, spacing, true);
        for (float d : {jittered.x - plain.x, jittered.y - plain.y, jittered.z - plain.z})
        {
            EXPECT_GE(d, -0.5f * spacing);
            EXPECT_LE(d, 0.5f * spacing);
            // A shift of zero would satisfy both bounds, so at least one sample has to differ for
            // the test to show that jitter is applied.
            moved = moved || d != 0.0f;
        }
    }
    EXPECT_TRUE(moved);
    // The generator lives on this test's stack. Leaving it current would hand later tests a
    // dangling pointer. The checks above are EXPECT rather than ASSERT, so a failing one does not
    // skip this line.
    utlRandom_SetCurrent(previous);
}

TEST(aiFormation, RelativeOffsetIsLeaderSlotMinusMemberSlot)
{
    // Member 3 seen from leader slot 1 in a V: (-3, 0, -1.1) - (-6, 0, -2.2).
    ExpectNear(aiFormation_GetRelativeOffset(aiFormationType_V, 3, 1, 1.0f, false), {3.0f, 0.0f, 1.1f}, "V 3 from 1");
    // Slots in line astern are 3.75 apart at spacing 1, so leader slot 2 at spacing 2 lies 15
    // behind. Slot 0 has no offset, which leaves -15 after the subtraction.
    ExpectNear(aiFormation_GetRelativeOffset(aiFormationType_LineAstern, 0, 2, 2.0f, false), {0.0f, 0.0f, -15.0f},
               "leader behind slot 0");
}

TEST(aiFormation, OneParserForFormationNames)
{
    struct Case
    {
        const char* text;
        int32_t type;
        bool warned;
    };
    // Expected types are plain numbers, which ties the names to their values. Names are
    // case-sensitive: "fingerfour" is not recognised and falls back to 0 with a warning. A number
    // in text form is taken as it stands, so "12" gives 12 although no name has that value.
    const Case cases[] = {
        {"V", 0, false},
        {"FingerFour", 1, false},
        {"LineAstern", 2, false},
        {"LineAbreast", 3, false},
        {"BomberStreamHigh", 4, false},
        {"BomberStreamLow", 5, false},
        {"Diamond", 6, false},
        {"LuftwaffeBomber", 7, false},
        {"PoolSquadFormation", 8, false},
        {"fingerfour", 0, true},
        {"12", 12, true},
        {"", 0, true},
    };
    for (const Case& c : cases)
    {
        // A new capture for each row keeps a warning from an earlier name out of the text searched
        // here.
        twLogCapture log;
        EXPECT_EQ(aiFormation_ParseFormationType(c.text), c.type) << c.text;
        const std::string text = log.Text();
        // The search result is compared with the flag, so an unexpected warning fails a known name
        // just as a missing one fails an unknown name.
        EXPECT_EQ(text.find("Unknown FormationType '" + std::string(c.text) +
                            "'.  Using direct number, may not be desired result.  Will error eventually, you have "
                            "been warned.") != std::string::npos,
                  c.warned)
            << c.text << ": " << text;
    }
}
