#pragma once
// The speech codec: 240 samples of 8000 Hz speech (30 ms) into 17 bytes and back, a
// code-excited linear prediction coder (10 LPC coefficients coded as line-spectral pairs, four
// subframes of 60 samples with an adaptive and a stochastic codebook each). Encoder and decoder
// are independent states; both are pure single-precision computation, so every machine codes and
// decodes the same bytes and samples. Coded speech lags the input by 120 samples.

#include "Network/Voice/NG_SpeechCodecTables.h"

#include <cstdint>

// The fields of one coded frame.
struct ngSpeechFrameFields
{
    uint8_t lsp[ngSpeech::kOrder] = {};
    // Subframes 1 and 3 hold an absolute delay index (0..255), 2 and 4 a relative one (0..31).
    uint8_t delay[ngSpeech::kSubframes] = {};
    uint8_t pitchGain[ngSpeech::kSubframes] = {};
    // Codeword number - 1 (0..255).
    uint8_t codeword[ngSpeech::kSubframes] = {};
    uint8_t stochasticGain[ngSpeech::kSubframes] = {};
};

void ngSpeech_Pack(const ngSpeechFrameFields& fields, uint8_t* bytes);
void ngSpeech_Unpack(const uint8_t* bytes, ngSpeechFrameFields& fields);
// The first index of the 32-index window of a relative delay after delay index previous.
int32_t ngSpeech_RelativeBase(int32_t previous);

class ngSpeechEncoder
{
public:
    enum Option
    {
        Option_FastSearch = 1,
        Option_SearchSize = 2,
    };

    // A zeroed state from the general heap.
    static ngSpeechEncoder* Create();
    static void Free(ngSpeechEncoder* encoder);

    // A frame length outside 240..480 is taken as 240. Filter memories are kept.
    void Setup(int32_t frameLength);
    void SetOption(int32_t option, int32_t value);
    // 240 samples into 17 bytes; returns 17.
    int32_t Encode(const int16_t* samples, uint8_t* bytes);

    // The LPC coefficients of the last frame's analysis (a0 = 1).
    const float* GetFrameLpc() const { return m_frameLpc; }
    const ngSpeechFrameFields& GetLastFields() const { return m_fields; }
    int32_t GetSearchSize() const { return m_searchSize; }
    bool IsFastSearch() const { return m_fastSearch != 0; }

private:
    ngSpeechEncoder() = default;
    void EncodeSubframe(int32_t subframe, const float* speech, const float* lpc);

    int32_t m_frameLength;
    int32_t m_delayCount;
    int32_t m_relativeCount;
    int32_t m_searchSize;
    int32_t m_fastSearch;
    int32_t m_responseLength;
    int32_t m_previousDelayIndex;
    uint32_t m_subframeCounter;
    uint8_t m_adaptiveStarted;
    float m_weighting;
    float m_previousLsp[ngSpeech::kOrder];
    float m_window[ngSpeech::kFrameLength];
    float m_highPassZero[2];
    float m_highPassPole[2];
    float m_previousInput[ngSpeech::kFrameLength];
    float m_excitation[ngSpeech::kExcitationLength];
    float m_weightZero[ngSpeech::kOrder];
    float m_weightPole[ngSpeech::kOrder];
    float m_synthesis[ngSpeech::kOrder];
    float m_levelCosines[ngSpeech::kOrder][16];
    float m_frameLpc[ngSpeech::kOrder + 1];
    ngSpeechFrameFields m_fields;
};

class ngSpeechDecoder
{
public:
    static ngSpeechDecoder* Create();
    static void Free(ngSpeechDecoder* decoder);

    // A frame length outside 240..480 is taken as 240. Filter memories and powers are kept.
    void Setup(int32_t frameLength);
    // 17 bytes into 240 samples; returns 240. Every input decodes.
    int32_t Decode(const uint8_t* bytes, int16_t* samples);

    // How many times the clipping guard scaled each subframe of the last frame by 0.05.
    int32_t GetGuardScalings(int32_t subframe) const { return m_guardScalings[subframe & 3]; }

private:
    ngSpeechDecoder() = default;

    int32_t m_frameLength;
    int32_t m_delayCount;
    int32_t m_relativeCount;
    float m_previousLsp[ngSpeech::kOrder];
    float m_excitation[ngSpeech::kExcitationLength];
    float m_synthesis[ngSpeech::kOrder];
    float m_postZero[ngSpeech::kOrder];
    float m_postPole[ngSpeech::kOrder];
    float m_tilt;
    float m_inputPower;
    float m_outputPower;
    int32_t m_absoluteBits;
    int32_t m_relativeBits;
    int32_t m_previousDelayIndex;
    int32_t m_guardScalings[ngSpeech::kSubframes];
};
