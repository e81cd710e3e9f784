#pragma once
// The speech codec's sizes and tables (NG_SpeechCodecTables.cpp).

#include <cstdint>

struct ngSpeechSubMultiples
{
    uint8_t count = 0;
    uint8_t index[3] = {};
};

namespace ngSpeech
{
constexpr int32_t kFrameLength = 240;
constexpr int32_t kMaxFrameLength = 480;
constexpr int32_t kSubframes = 4;
constexpr int32_t kSubframeLength = 60;
constexpr int32_t kOrder = 10;
constexpr int32_t kDelays = 256;
constexpr int32_t kRelativeDelays = 32;
constexpr int32_t kWords = 256;
constexpr int32_t kCodebookLength = 570;
constexpr int32_t kTruncatedResponse = 30;
constexpr int32_t kPastLength = 149;
constexpr int32_t kExcitationLength = kPastLength + kSubframeLength;
constexpr int32_t kCodedBytes = 17;
constexpr int32_t kAbsoluteSubframeBits = 26;
constexpr int32_t kRelativeSubframeBits = 23;
constexpr float kSampleRate = 8000.0f;
constexpr float kBandwidthExpansion = 0.994127f;
constexpr float kWeighting = 0.8f;
constexpr float kPostNumerator = 0.5f;
constexpr float kPostDenominator = 0.8f;

extern const float kHighPassZeros[3];
extern const float kHighPassPoles[3];
extern const int32_t kLspLevelCount[kOrder];
extern const int32_t kLspBits[kOrder];
extern const float kLspLevels[kOrder][16];
extern const float kInitialLsps[kOrder];
extern const float kPreviousWeights[kSubframes];
extern const float kCurrentWeights[kSubframes];
extern const float kPitchGains[32];
extern const float kStochasticGains[32];
extern const float kStochasticDecisions[31];
extern const int8_t kCodebook[kCodebookLength];
extern const float* const kDelayTable;
extern const ngSpeechSubMultiples* const kSubMultiples;

// The pitch-gain index of level 0.
constexpr int32_t kZeroPitchGainIndex = 6;
}  // namespace ngSpeech
