#pragma once
// Payload compression with zlib. A frame is one marker byte and a body: marker 0 and the input
// unchanged ("stored"), or a ratio byte (1 to 255, a size hint for the receiver) and a complete
// zlib stream of the input, used only when it is shorter than the input.
//
// The zlib records are made once and reset per call, so frames are independent of each other.
// Decompression never produces more than the kit setting "DecompressedPayloadLimit" (64 KiB by
// default) from a compressed body: a larger one fails like a damaged body.

#include <cstdint>

#include "kit/Core/SystemSetting.h"
#include "kit/Plugins/CompressionAlgorithm.h"

namespace Ostrel
{
class ZLibCompression : public CompressionAlgorithm
{
public:
    ZLibCompression();
    ~ZLibCompression() override;

    // Always 0 (a failed allocation of the output gives 1).
    int Compress(const Buffer& in, Buffer& out) override;
    // 0, or 1 for an empty, damaged, foreign or oversized body.
    int Decompress(const Buffer& in, Buffer& out) override;

    // The largest output in bytes that a compressed body may inflate to.
    static SystemSetting DecompressedPayloadLimit;

private:
    // The inflate record, then the deflate record.
    void* m_streams = nullptr;
    bool m_inflateReady = false;
    bool m_deflateReady = false;
};
}  // namespace Ostrel
