#pragma once
// The interface of payload compression plug-ins. The packet layer calls the wrappers, which
// serialise the shared plug-in under its lock (skipped in the kit's single-threaded mode), time
// each call into the "Compression" or "Decompression" profiling unit and keep the byte totals
// behind the compression ratio.

#include <cstdint>

#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Diagnostics/ProfilingUnit.h"
#include "kit/Plugins/PluginObject.h"

namespace Ostrel
{
class Buffer;

class CompressionAlgorithm : public PluginObject
{
public:
    CompressionAlgorithm();
    ~CompressionAlgorithm() override;

    // 0 success, non-zero failure.
    virtual int Compress(const Buffer& in, Buffer& out) = 0;
    virtual int Decompress(const Buffer& in, Buffer& out) = 0;

    int CompressBuffer(const Buffer& in, Buffer& out);
    // Compresses into a work buffer of the buffer's capacity, which the buffer then receives.
    int CompressInPlace(Buffer& buffer);
    // The totals are not touched.
    int DecompressBuffer(const Buffer& in, Buffer& out);
    // Decompresses into a work buffer of capacity 1024 and copies it back, also on failure.
    int DecompressInPlace(Buffer& buffer);
    // Bytes out / bytes in; 0 before anything was counted.
    float GetCompressionRatio();
    void AddToTotals(const Buffer& in, const Buffer& out);

    uint32_t GetBytesIn() const { return m_bytesIn; }
    uint32_t GetBytesOut() const { return m_bytesOut; }
    ProfilingUnit& GetCompressionUnit() { return m_compression; }
    ProfilingUnit& GetDecompressionUnit() { return m_decompression; }

private:
    uint32_t m_bytesIn = 0;
    uint32_t m_bytesOut = 0;
    CriticalSection m_lock;
    ProfilingUnit m_compression;
    ProfilingUnit m_decompression;
};
}  // namespace Ostrel
