// The speech codec's tables: filters, quantiser levels, delays, gains and the ternary codebook.
// The levels of the inner line-spectral pairs, the middle of the codebook and the sub-multiple
// rows are this coder's own; they are fixed here once and both ends must hold the same.

#include "Network/Voice/NG_SpeechCodecTables.h"

namespace ngSpeech
{
const float kHighPassZeros[3] = {0.946f, -1.892f, 0.946f};
const float kHighPassPoles[3] = {1.0f, -1.889033f, 0.8948743f};

const int32_t kLspLevelCount[kOrder] = {8, 16, 16, 16, 16, 8, 8, 8, 8, 8};
const int32_t kLspBits[kOrder] = {3, 4, 4, 4, 4, 3, 3, 3, 3, 3};

// In Hz, each row rising strictly; every row starts above the row before it.
const float kLspLevels[kOrder][16] = {
    {100, 170, 225, 250, 280, 340, 420, 500},
    {210, 235, 265, 295, 325, 360, 400, 440, 480, 520, 560, 610, 670, 740, 810, 880},
    {420, 460, 500, 540, 585, 640, 705, 775, 850, 950, 1050, 1150, 1250, 1350, 1450, 1550},
    {620, 660, 720, 795, 880, 970, 1080, 1170, 1270, 1370, 1470, 1570, 1670, 1770, 1870, 1950},
    {1000, 1050, 1130, 1210, 1285, 1350, 1430, 1510, 1590, 1670, 1750, 1850, 1950, 2050, 2150, 2250},
    {1470, 1570, 1690, 1830, 2000, 2200, 2400, 2600},
    {1800, 1880, 1960, 2100, 2300, 2480, 2700, 2900},
    {2225, 2400, 2525, 2650, 2800, 2950, 3150, 3350},
    {2760, 2880, 3000, 3100, 3200, 3310, 3430, 3550},
    {3190, 3270, 3350, 3420, 3490, 3590, 3710, 3830},
};

const float kInitialLsps[kOrder] = {0.03f, 0.05f, 0.09f, 0.13f, 0.19f, 0.23f, 0.29f, 0.33f, 0.39f, 0.44f};
const float kPreviousWeights[kSubframes] = {0.875f, 0.625f, 0.375f, 0.125f};
const float kCurrentWeights[kSubframes] = {0.125f, 0.375f, 0.625f, 0.875f};

const float kPitchGains[32] = {
    -0.993f, -0.831f, -0.693f, -0.555f, -0.414f, -0.229f, 0.0f,   0.139f, 0.255f, 0.368f, 0.457f,
    0.531f,  0.601f,  0.653f,  0.702f,  0.745f,  0.780f,  0.816f, 0.850f, 0.881f, 0.915f, 0.948f,
    0.983f,  1.020f,  1.062f,  1.117f,  1.193f,  1.289f,  1.394f, 1.540f, 1.765f, 1.991f,
};

const float kStochasticGains[32] = {
    -1330, -870, -660, -520, -418, -340, -278, -224, -178, -136, -98, -64, -35, -13, -3, -1,
    1,     3,    13,   35,   64,   98,   136,  178,  224,  278,  340, 418, 520, 660, 870, 1330,
};

const float kStochasticDecisions[31] = {
    -1100, -765, -590, -469, -379, -309, -251, -201, -157, -117, -81, -49.5f, -24, -8, -2, 0,
    2,     8,    24,   49.5f, 81,  117,  157,  201,  251,  309,  379, 469,    590, 765, 1100,
};

const int8_t kCodebook[kCodebookLength] = {
     0,  0,  1,  0,  0,  1,  0, -1, -1,  1,  0,  0,  0,  1,  0,  1,  0,  1,  0,  0, -1,  0,  0,  0,  0,  0,  0,  0,  0, -1,
     0, -1,  0,  0,  0, -1,  0,  0, -1,  0,  0,  0,  0,  0,  1,  0,  0, -1,  0,  0,  0,  0,  1,  0,  1,  0,  1,  0,  0,  0,
     0,  0,  0,  1,  0,  0, -1, -1,  0,  0,  0,  0,  0, -1, -1,  0, -1,  0,  1,  0,  0,  0,  1,  0,  1, -1,  0, -1,  0,  0,
     0,  0,  0,  0,  1,  0,  1,  0,  0, -1,  0, -1, -1,  0,  0,  0,  0,  0, -1, -1,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  1,  0,  0,  1,  0,  0, -1, -1, -1,  0,  0,  0,  0,  0,  0,  0,  0,  1, -1,  0, -1,  0,  0,  0,  0,  0,  0,
     0,  1,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1, -1,  0,  0,  0,  0,  0, -1, -1,  0,  1,  0,  1,  0, -1,  0,
     1,  0,  0,  0,  0,  0, -1,  0, -1, -1,  0, -1,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1, -1, -1, -1,  0,  0, -1,  0,  1,  0,  0,  0,  0,  0,  0,  0,  0,  1,
     0,  0, -1,  0,  0,  0, -1,  1,  1,  0,  0,  0, -1,  0,  0,  0,  0,  0,  0,  1,  0,  0,  0,  0,  1, -1,  0,  0,  1,  1,
     0,  0,  0,  1,  0,  0,  0,  0,  0,  0,  0, -1,  0,  0,  0,  0,  0,  0,  0,  1,  0,  1,  0, -1,  0, -1,  0, -1,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  1,  1,  0,  0, -1,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  1,  1,  1,  0,  1, -1,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0, -1,  0, -1,  1,  0,  0,  0,  0, -1,  0,  0,  0,  0,  0,  0,  1,  0,  0,  1,  0,  0,  0, -1,  0,  0,  1,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  1,  0,  0,  0,  0,  1,  0,  0,  0,  0,  0,  0,  0, -1,  0,  0,  0,  0,  0, -1,  0,  0,  0,  0, -1,  0,  0,  1,  0,
     0,  0,  0,  0,  0,  1,  0,  0,  0,  0,  0,  0,  0,  1,  0,  0,  0,  0,  0,  0,  0,  0,  1,  1,  0,  1,  0,  0,  0,  0,
     0,  0,  0,  0, -1,  0, -1,  0, -1,  1,  0, -1,  0,  0,  1,  0,  0,  0,  1,  0, -1, -1,  0,  1,  0,  0,  0,  0,  0,  0,
     0,  1,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1, -1,  0,  0, -1,  0, -1,  0, -1,  0,  1,  0, -1,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0, -1,  1,  0,  0,  1,  0,  0,  0,  0, -1,  0,  0, -1,  0,  0,  0,  0,  0,  0,  1,  0,  0,

};

namespace
{
// Delays in twelfths of a sample: 20 to 25 2/3 in thirds, 26 to 33 3/4 in quarters, 34 to 79 2/3
// in thirds, 80 to 147 in whole samples.
struct DelayTwelfths
{
    int32_t value[kDelays] = {};
    constexpr DelayTwelfths()
    {
        int32_t n = 0;
        for (int32_t t = 20 * 12; t < 26 * 12; t += 4)
            value[n++] = t;
        for (int32_t t = 26 * 12; t < 34 * 12; t += 3)
            value[n++] = t;
        for (int32_t t = 34 * 12; t < 80 * 12; t += 4)
            value[n++] = t;
        for (int32_t t = 80 * 12; t <= 147 * 12; t += 12)
            value[n++] = t;
    }
};
constexpr DelayTwelfths kTwelfths;
static_assert(kTwelfths.value[0] == 240 && kTwelfths.value[100] == 608 && kTwelfths.value[240] == 1584 &&
              kTwelfths.value[255] == 1764);

struct DelayTable
{
    float value[kDelays] = {};
    constexpr DelayTable()
    {
        for (int32_t i = 0; i < kDelays; ++i)
            value[i] = float(kTwelfths.value[i]) / 12.0f;
    }
};

// For a delay of 40 samples or more: the table delays closest to its half, third and quarter,
// while the part is 20 or more; a part halfway between two table delays takes the lower one.
struct SubMultipleTable
{
    ngSpeechSubMultiples value[kDelays] = {};
    constexpr SubMultipleTable()
    {
        for (int32_t row = 0; row < kDelays; ++row)
        {
            const int32_t delay = kTwelfths.value[row];
            if (delay < 40 * 12)
                continue;
            for (int32_t part = 2; part <= 4 && delay >= 20 * 12 * part; ++part)
            {
                int32_t best = 0;
                int32_t bestDistance = -1;
                for (int32_t i = 0; i < kDelays; ++i)
                {
                    const int32_t d = kTwelfths.value[i] * part - delay;
                    const int32_t distance = d < 0 ? -d : d;
                    if (bestDistance < 0 || distance < bestDistance)
                    {
                        best = i;
                        bestDistance = distance;
                    }
                }
                value[row].index[value[row].count++] = uint8_t(best);
            }
        }
    }
};
}  // namespace

constexpr DelayTable kDelayValues;
constexpr SubMultipleTable kSubMultipleRows;
const float* const kDelayTable = kDelayValues.value;
const ngSpeechSubMultiples* const kSubMultiples = kSubMultipleRows.value;
}  // namespace ngSpeech
