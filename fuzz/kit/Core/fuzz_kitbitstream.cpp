// The kit's bit-stream readers on hostile bytes: the input names a list of reads
// (tools/kitseeds/KS_StreamOps.h) and the bytes they read. Reads never pass the bit count, a
// refused read leaves its destination and sets the flag, and the Buffer form reserves nothing
// beyond what remains. The payload's bits, written again in the chunks the reads used, read back
// the same.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "KS_StreamOps.h"
#include "kit/Core/Data/BitStream.h"
#include "kit/Core/Data/Buffer.h"

namespace
{
void fzBitCheck(bool condition)
{
    if (!condition)
        abort();
}

void fzBitRead(Ostrel::BitStream& stream, uint8_t op, int depth)
{
    const uint64_t readable = stream.GetReadableBits();
    switch (op % ksBitOp_Kinds)
    {
    case ksBitOp_Bit:
    {
        bool bit = false;
        fzBitCheck(stream.ReadBit(bit) == (readable >= 1));
        break;
    }
    case ksBitOp_Byte:
    {
        uint8_t byte = 0x5A;
        const bool read = stream.ReadByte(byte);
        fzBitCheck(read == (readable >= 8));
        fzBitCheck(read || byte == 0x5A);
        break;
    }
    case ksBitOp_U32:
    {
        uint32_t value = 0;
        stream.Read(value);
        break;
    }
    case ksBitOp_Bits13:
    {
        uint8_t bits[2] = {0xEE, 0xEE};
        const bool read = stream.ReadBits(bits, 13);
        fzBitCheck(read == (readable >= 13));
        fzBitCheck(read ? (bits[1] & 0x07) == 0 : bits[0] == 0xEE && bits[1] == 0xEE);
        break;
    }
    case ksBitOp_Buffer:
    {
        Ostrel::Buffer target(3);
        const bool read = stream.ReadBuffer(target);
        fzBitCheck(uint64_t(target.GetLength()) * 8 <= readable);
        fzBitCheck(read || target.GetCapacity() == 3);
        break;
    }
    case ksBitOp_Nested:
        if (depth < 4)
        {
            Ostrel::BitStream nested;
            if (stream.ReadBitStream(nested))
            {
                fzBitCheck(nested.GetBitCount() == nested.GetBuffer()->GetLength() * 8);
                fzBitRead(nested, ksBitOp_U32, depth + 1);
            }
        }
        break;
    default:
        break;
    }
    fzBitCheck(stream.GetReadableBits() <= readable);
    fzBitCheck(stream.GetBitPosition() <= stream.GetBitCount() || stream.HasError());
}

// Writes the payload's bits in chunks of the sizes the ops give (1 to 33 bits), then reads them
// back in the same chunks.
void fzBitRoundTrip(const uint8_t* ops, size_t opCount, const uint8_t* payload, uint32_t size)
{
    const uint32_t totalBits = size * 8;
    Ostrel::Buffer source(size);
    source.WriteAt(payload, size, -1);
    Ostrel::BitStream in(&source);
    Ostrel::BitStream out;
    std::vector<uint32_t> chunks;
    uint32_t bits = 0;
    for (size_t i = 0; bits < totalBits && chunks.size() < 256; ++i)
    {
        uint32_t n = opCount > 0 ? ops[i % opCount] % 33 + 1 : 8;
        if (n > totalBits - bits)
            n = totalBits - bits;
        uint8_t chunk[5] = {};
        fzBitCheck(in.ReadBits(chunk, n));
        fzBitCheck(out.WriteBits(chunk, n));
        chunks.push_back(n);
        bits += n;
    }
    fzBitCheck(out.GetBitCount() == bits);
    Ostrel::BitStream back(out.GetBuffer());
    fzBitCheck(back.GetBitCount() >= bits);
    in.SetBitPosition(0);
    for (uint32_t n : chunks)
    {
        uint8_t a[5] = {};
        uint8_t b[5] = {};
        fzBitCheck(in.ReadBits(a, n));
        fzBitCheck(back.ReadBits(b, n));
        fzBitCheck(memcmp(a, b, sizeof(a)) == 0);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    const size_t opCount = data[0];
    if (size < 1 + opCount)
        return 0;
    const uint8_t* ops = data + 1;
    const uint8_t* payload = ops + opCount;
    const uint32_t payloadSize = uint32_t(size - 1 - opCount);
    Ostrel::Buffer* buffer = new Ostrel::Buffer(payloadSize);
    fzBitCheck(buffer != nullptr);
    buffer->WriteAt(payload, payloadSize, -1);
    {
        Ostrel::BitStream stream(buffer);
        for (size_t i = 0; i < opCount; ++i)
            fzBitRead(stream, ops[i], 0);
    }
    buffer->Release();
    fzBitRoundTrip(ops, opCount, payload, payloadSize);
    return 0;
}
