// Feeds each input to one speech decoder as a run of 17-byte frames (a short tail is padded
// with zeros), as the mix bin's shared decoder takes the frames of every talker in turn. Every
// frame must decode to 240 samples, and the decoder's state must stay sound: a frame of
// silence after the run decodes too.

#include "Network/Voice/NG_SpeechCodec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ngSpeechDecoder* decoder = [] {
        ngSpeechDecoder* d = ngSpeechDecoder::Create();
        d->Setup(240);
        return d;
    }();
    int16_t samples[ngSpeech::kFrameLength];
    for (size_t offset = 0; offset < size; offset += ngSpeech::kCodedBytes)
    {
        uint8_t frame[ngSpeech::kCodedBytes] = {};
        const size_t length = size - offset < size_t(ngSpeech::kCodedBytes) ? size - offset : size_t(ngSpeech::kCodedBytes);
        std::memcpy(frame, data + offset, length);
        if (decoder->Decode(frame, samples) != ngSpeech::kFrameLength)
            abort();
    }
    const uint8_t silence[ngSpeech::kCodedBytes] = {};
    if (decoder->Decode(silence, samples) != ngSpeech::kFrameLength)
        abort();
    return 0;
}
