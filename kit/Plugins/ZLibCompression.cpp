#include "kit/Plugins/ZLibCompression.h"

#include <zlib.h>

#include <cstring>

#include "kit/Core/Data/Buffer.h"

namespace Ostrel
{
namespace
{
voidpf ZLibAllocate(voidpf, uInt items, uInt size)
{
    // Counted blocks refuse a product above 32 bits.
    return MemoryManager::AllocateCountedArray(items, size);
}

void ZLibFree(voidpf, voidpf block)
{
    MemoryManager::FreeCounted(block);
}

z_stream* ZLibInflateRecord(void* streams)
{
    return static_cast<z_stream*>(streams);
}

z_stream* ZLibDeflateRecord(void* streams)
{
    return static_cast<z_stream*>(streams) + 1;
}
}  // namespace

SystemSetting ZLibCompression::DecompressedPayloadLimit("DecompressedPayloadLimit", 65536);

ZLibCompression::ZLibCompression()
{
    m_streams = KitAllocate(2 * sizeof(z_stream));
    if (m_streams == nullptr)
        return;
    z_stream* records = static_cast<z_stream*>(m_streams);
    for (int i = 0; i < 2; ++i)
    {
        memset(&records[i], 0, sizeof(z_stream));
        records[i].zalloc = ZLibAllocate;
        records[i].zfree = ZLibFree;
        records[i].opaque = nullptr;
    }
    m_inflateReady = inflateInit(ZLibInflateRecord(m_streams)) == Z_OK;
    m_deflateReady = deflateInit(ZLibDeflateRecord(m_streams), Z_DEFAULT_COMPRESSION) == Z_OK;
}

ZLibCompression::~ZLibCompression()
{
    if (m_streams == nullptr)
        return;
    if (m_inflateReady)
        inflateEnd(ZLibInflateRecord(m_streams));
    if (m_deflateReady)
        deflateEnd(ZLibDeflateRecord(m_streams));
    KitFree(m_streams);
}

int ZLibCompression::Compress(const Buffer& in, Buffer& out)
{
    const uint32_t length = in.GetLength();
    // Room for zlib's worst case, so that deflate finishes in one call.
    const double needed = double(length) * double(1.001f) + 12.0;
    if (needed > double(out.GetCapacity()))
    {
        // The capacity is a 32-bit count.
        if (needed >= double(0xFFFFFFFFu) || !out.Resize(uint32_t(needed) + 1))
            return 1;
    }
    z_stream* stream = m_deflateReady ? ZLibDeflateRecord(m_streams) : nullptr;
    uLong produced = uLong(length);
    if (stream != nullptr && deflateReset(stream) == Z_OK)
    {
        stream->next_in = const_cast<Bytef*>(in.GetContent());
        stream->avail_in = uInt(length);
        stream->next_out = out.GetContent() + 1;
        stream->avail_out = uInt(out.GetCapacity() - 1);
        if (deflate(stream, Z_FINISH) == Z_STREAM_END)
            produced = stream->total_out;
        stream->next_in = nullptr;
        stream->next_out = nullptr;
    }
    if (produced < length)
    {
        const float ratio = float(double(length) / double(produced) + 1.0);
        out.GetContent()[0] = ratio > 255.0f ? uint8_t(255) : uint8_t(ratio);
        out.SetLength(uint32_t(produced) + 1);
        return 0;
    }
    out.GetContent()[0] = 0;
    if (length > 0)
        memcpy(out.GetContent() + 1, in.GetContent(), length);
    out.SetLength(length + 1);
    return 0;
}

int ZLibCompression::Decompress(const Buffer& in, Buffer& out)
{
    const uint32_t length = in.GetLength();
    if (length == 0)
        return 1;
    const uint8_t marker = in.GetContent()[0];
    if (marker == 0)
    {
        if (out.GetCapacity() < length - 1 && !out.Resize(length - 1))
            return 1;
        if (length > 1)
            memcpy(out.GetContent(), in.GetContent() + 1, length - 1);
        out.SetLength(length - 1);
        return 0;
    }
    if (!m_inflateReady)
        return 1;
    const int32_t setting = DecompressedPayloadLimit.GetValue();
    const uint64_t limit = setting > 0 ? uint64_t(setting) : 1;
    // The ratio byte sizes the output so that the first inflate normally fits.
    uint64_t hint = uint64_t(marker) * length;
    if (hint > limit)
        hint = limit;
    if (out.GetCapacity() < hint && !out.Resize(uint32_t(hint)))
        return 1;
    z_stream* stream = ZLibInflateRecord(m_streams);
    for (;;)
    {
        const uint64_t space = out.GetCapacity() < limit ? out.GetCapacity() : limit;
        if (inflateReset(stream) != Z_OK)
            return 1;
        stream->next_in = const_cast<Bytef*>(in.GetContent() + 1);
        stream->avail_in = uInt(length - 1);
        stream->next_out = out.GetContent();
        stream->avail_out = uInt(space);
        const int result = inflate(stream, Z_FINISH);
        const uLong produced = stream->total_out;
        const bool full = stream->avail_out == 0;
        stream->next_in = nullptr;
        stream->next_out = nullptr;
        if (result == Z_STREAM_END)
        {
            out.SetLength(uint32_t(produced));
            return 0;
        }
        if (!((result == Z_OK && full) || result == Z_BUF_ERROR))
            return 1;
        // More room, up to the limit: the whole body is inflated again from its start.
        if (space >= limit)
            return 1;
        const uint64_t doubled = out.GetCapacity() > 0 ? 2 * uint64_t(out.GetCapacity()) : 1024;
        if (!out.Resize(uint32_t(doubled < limit ? doubled : limit)))
            return 1;
    }
}
}  // namespace Ostrel
