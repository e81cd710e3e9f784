// The zlib plug-in's receive path on hostile frames: the result is 0 or 1; a stored frame gives
// its body; an accepted compressed body never exceeds the receive cap and compresses and reads
// back the same; the in-place form agrees; and a failure leaves nothing behind for the next frame.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/Core/Data/Buffer.h"
#include "kit/Plugins/ZLibCompression.h"

namespace
{
void fzInflateCheck(bool condition)
{
    if (!condition)
        abort();
}

std::vector<uint8_t> fzInflateBytes(const Ostrel::Buffer& buffer)
{
    return std::vector<uint8_t>(buffer.GetContent(), buffer.GetContent() + buffer.GetLength());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    static Ostrel::ZLibCompression* zlib = new Ostrel::ZLibCompression();
    const uint32_t limit = uint32_t(Ostrel::ZLibCompression::DecompressedPayloadLimit.GetValue());
    Ostrel::Buffer frame;
    if (size > 0)
        frame.WriteAt(data, uint32_t(size), -1);
    Ostrel::Buffer out;
    const int result = zlib->Decompress(frame, out);
    fzInflateCheck(result == 0 || result == 1);
    fzInflateCheck(size > 0 || result == 1);
    if (size > 0 && data[0] == 0)
    {
        fzInflateCheck(result == 0 && out.GetLength() == size - 1);
        fzInflateCheck(size == 1 || memcmp(out.GetContent(), data + 1, size - 1) == 0);
    }
    if (result == 0 && size > 0 && data[0] != 0)
    {
        fzInflateCheck(out.GetLength() <= limit);
        Ostrel::Buffer again, back;
        fzInflateCheck(zlib->Compress(out, again) == 0);
        fzInflateCheck(zlib->Decompress(again, back) == 0);
        fzInflateCheck(fzInflateBytes(back) == fzInflateBytes(out));
    }
    Ostrel::Buffer inPlace;
    inPlace.Assign(frame);
    fzInflateCheck(zlib->DecompressInPlace(inPlace) == result);
    if (result == 0)
        fzInflateCheck(fzInflateBytes(inPlace) == fzInflateBytes(out));

    // The next frame starts clean.
    static const uint8_t known[] = {'k', 'n', 'o', 'w', 'n', ' ', 'k', 'n', 'o', 'w', 'n', ' ', 'k', 'n', 'o', 'w', 'n'};
    Ostrel::Buffer plain, compressed, back;
    plain.WriteAt(known, sizeof(known), -1);
    fzInflateCheck(zlib->Compress(plain, compressed) == 0);
    fzInflateCheck(zlib->Decompress(compressed, back) == 0 && fzInflateBytes(back) == fzInflateBytes(plain));
    return 0;
}
