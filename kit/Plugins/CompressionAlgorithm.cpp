#include "kit/Plugins/CompressionAlgorithm.h"

#include "kit/Core/Data/Buffer.h"

namespace Ostrel
{
CompressionAlgorithm::CompressionAlgorithm() : m_compression("Compression", 0), m_decompression("Decompression", 0) {}

CompressionAlgorithm::~CompressionAlgorithm() = default;

int CompressionAlgorithm::CompressBuffer(const Buffer& in, Buffer& out)
{
    ScopedCS hold(m_lock);
    int result;
    {
        ProfilingScope timing(&m_compression);
        result = Compress(in, out);
    }
    m_bytesIn += in.GetLength();
    m_bytesOut += out.GetLength();
    return result;
}

int CompressionAlgorithm::CompressInPlace(Buffer& buffer)
{
    Buffer work(buffer.GetCapacity());
    const int result = CompressBuffer(buffer, work);
    buffer.Assign(work);
    return result;
}

int CompressionAlgorithm::DecompressBuffer(const Buffer& in, Buffer& out)
{
    ScopedCS hold(m_lock);
    ProfilingScope timing(&m_decompression);
    return Decompress(in, out);
}

int CompressionAlgorithm::DecompressInPlace(Buffer& buffer)
{
    Buffer work(1024);
    ScopedCS hold(m_lock);
    int result;
    {
        ProfilingScope timing(&m_decompression);
        result = Decompress(buffer, work);
    }
    buffer.Assign(work);
    return result;
}

float CompressionAlgorithm::GetCompressionRatio()
{
    ScopedCS hold(m_lock);
    if (m_bytesIn == 0)
        return 0.0f;
    return float(m_bytesOut) / float(m_bytesIn);
}

void CompressionAlgorithm::AddToTotals(const Buffer& in, const Buffer& out)
{
    ScopedCS hold(m_lock);
    m_bytesIn += in.GetLength();
    m_bytesOut += out.GetLength();
}
}  // namespace Ostrel
